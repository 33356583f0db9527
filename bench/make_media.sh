#!/usr/bin/env bash
# Generates a benchmark clip. Usage: make_media.sh OUTFILE [WIDTHxHEIGHT]
#
# 20 s, 1920x1080 (or the size given: bench/run.sh also makes a 320x240 one), 30 fps, H.264
# (keyframe every 60 frames = 2 s) + AAC stereo 48 kHz 440 Hz.
# Like the test fixtures (tests/fixtures/make_fixtures.sh), every frame carries its frame
# number as a 12-bit barcode on a black strip across the top: bit k is a white box at
# x = k*iw/16, y = 0, size iw/16 x ih/9. On top of that, boxes 13 and 15 are always white
# (12 and 14 stay black for these 600 frames): the black-white-black-white marker at the
# strip's right end by which bench/frameprobe.cpp recognises a frame of this clip on screen.
set -euo pipefail
out=${1:?usage: make_media.sh OUTFILE [WIDTHxHEIGHT]}
size=${2:-1920x1080}
[[ $size =~ ^[0-9]+x[0-9]+$ ]] || { echo "make_media.sh: size WIDTHxHEIGHT expected, not $size" >&2; exit 2; }
mkdir -p "$(dirname "$out")"

# drawbox chain: black strip, then one box per bit, each enabled only on frames whose
# number has that bit set.
barcode() {
    local chain="drawbox=x=0:y=0:w=iw:h=ih/9:color=black:t=fill"
    for k in $(seq 0 11); do
        chain+=",drawbox=x=${k}*iw/16:y=0:w=iw/16:h=ih/9:color=white:t=fill:enable='gte(mod(n\,$((2 ** (k + 1))))\,$((2 ** k)))'"
    done
    printf '%s' "$chain"
}

marker() {
    printf '%s' "drawbox=x=13*iw/16:y=0:w=iw/16:h=ih/9:color=white:t=fill"
    printf '%s' ",drawbox=x=15*iw/16:y=0:w=iw/16:h=ih/9:color=white:t=fill"
}

tmp="$out.part.mp4"
ffmpeg -hide_banner -loglevel error -y \
    -f lavfi -i "testsrc2=size=${size}:rate=30:duration=20" \
    -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=20" \
    -vf "$(barcode),$(marker)" -c:v libx264 -preset veryfast -g 60 -keyint_min 60 -sc_threshold 0 \
    -pix_fmt yuv420p -c:a aac -ac 2 -b:a 128k -shortest -movflags +faststart "$tmp"
mv "$tmp" "$out"

#!/usr/bin/env bash
# Generates a benchmark clip. Usage: make_media.sh OUTFILE [WIDTHxHEIGHT [FPS [CODEC [SECONDS]]]]
#
# By default 20 s, 1920x1080 (or the size given: bench/run.sh also makes a 320x240 one), 30 fps,
# H.264 (keyframe every 2 s) + AAC stereo 48 kHz 440 Hz. CODEC is h264 or hevc; bench/highres.sh
# makes 4K and 60 fps ones, 12 s each.
# Like the test fixtures (tests/fixtures/make_fixtures.sh), every frame carries its frame
# number as a 12-bit barcode on a black strip across the top: bit k is a white box at
# x = k*iw/16, y = 0, size iw/16 x ih/9. On top of that, boxes 13 and 15 are always white
# (12 and 14 stay black: numbers stay below 4096): the black-white-black-white marker at the
# strip's right end by which bench/frameprobe.cpp recognises a frame of this clip on screen.
# The sound is the tone at a fifth of full scale, four times louder for the first 60 ms of
# every whole second: the beep that frame FPS*k is shown with, by which the probe measures how
# far sound and picture are apart.
set -euo pipefail
usage="usage: make_media.sh OUTFILE [WIDTHxHEIGHT [FPS [h264|hevc [SECONDS]]]]"
out=${1:?$usage}
size=${2:-1920x1080}
fps=${3:-30}
codec=${4:-h264}
seconds=${5:-20}
[[ $size =~ ^[0-9]+x[0-9]+$ ]] || { echo "make_media.sh: size WIDTHxHEIGHT expected, not $size" >&2; exit 2; }
[[ $fps =~ ^[0-9]+$ && $seconds =~ ^[0-9]+$ ]] || { echo "$usage" >&2; exit 2; }
((fps * seconds < 4096)) || { echo "make_media.sh: more frames than the barcode counts" >&2; exit 2; }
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

# A keyframe every 2 s; fast presets (4K takes long enough on two cores).
case $codec in
    h264) video=(-c:v libx264 -preset veryfast -g $((2 * fps)) -keyint_min $((2 * fps)) -sc_threshold 0) ;;
    hevc) video=(-c:v libx265 -preset ultrafast -tag:v hvc1
                 -x265-params "keyint=$((2 * fps)):min-keyint=$((2 * fps)):scenecut=0:log-level=error") ;;
    *) echo "make_media.sh: codec h264 or hevc, not $codec" >&2; exit 2 ;;
esac

tmp="$out.part.mp4"
ffmpeg -hide_banner -loglevel error -y \
    -f lavfi -i "testsrc2=size=${size}:rate=${fps}:duration=${seconds}" \
    -f lavfi -i "aevalsrc=0.2*(1+3*lt(mod(t\,1)\,0.06))*sin(2*PI*440*t):s=48000:d=${seconds}" \
    -vf "$(barcode),$(marker)" "${video[@]}" -threads 2 \
    -pix_fmt yuv420p -c:a aac -ac 2 -b:a 128k -shortest -movflags +faststart "$tmp"
mv "$tmp" "$out"

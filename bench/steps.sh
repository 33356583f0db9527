#!/usr/bin/env bash
# Frame-step and seek latency of the Kinovue window on the 1920x1080 30 fps benchmark clip
# (a keyframe every 2 s), while paused. Usage: bench/steps.sh [-n TRIALS]
#        KINOVUE_BUILD=/path/to/build bench/steps.sh   uses that build tree, no build
#
# bench/stepbench.cpp (compiled here against the build's static libraries) opens the clip in
# the real main window and sends the player's own key and mouse events: a progress-bar click
# at a random place, then one-frame steps back and forward (Alt+Left / Alt+Right), each timed
# until the painted video panel shows the expected frame by its barcode. TRIALS (20) random
# places; the table gives medians and 90th percentiles. Runs on a private Xvfb and PulseAudio
# null sink (scripts/test-env.sh). Run it on an otherwise idle machine.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

trials=20
while getopts "n:h" opt; do
    case $opt in
        n) trials=$OPTARG ;;
        *) sed -n '2,3p' "$0" | sed 's/^# //'; exit 2 ;;
    esac
done

out=$root/build/bench
mkdir -p "$out"
note() { printf 'steps: %s\n' "$*" >&2; }

build=${KINOVUE_BUILD:-}
if [ -z "$build" ]; then
    build=$root/build
    scripts/build.sh >"$out/build.log" 2>&1 || { note "the build failed (log: $out/build.log)"; exit 1; }
fi

media=$out/bench1080.mp4
if [ ! -f "$media" ] || [ bench/make_media.sh -nt "$media" ]; then
    note "generating $media"
    bench/make_media.sh "$media"
fi

# The driver links the player's libraries like the tests do; they call one another, hence
# the group.
driver=$out/stepbench
libs=("$build"/src/*/libkinovue_*.a "$build"/src/platform/*/libkinovue_*.a)
if [ ! -x "$driver" ] || [ bench/stepbench.cpp -nt "$driver" ] || [ -n "$(find "${libs[@]}" -newer "$driver")" ]; then
    note "building $driver"
    # shellcheck disable=SC2046
    g++ -std=c++20 -O2 -fPIC -Wall -Wextra -DQT_NO_KEYWORDS -Isrc -Itests/common -Itests/app \
        $(pkg-config --cflags Qt6Widgets Qt6Test) -o "$driver" bench/stepbench.cpp \
        -Wl,--start-group "${libs[@]}" -Wl,--end-group \
        $(pkg-config --libs Qt6Widgets Qt6Test Qt6Network gstreamer-1.0 gstreamer-app-1.0 gstreamer-video-1.0 \
            gstreamer-audio-1.0 gstreamer-pbutils-1.0 libpulse)
fi

# shellcheck source=scripts/test-env.sh
source scripts/test-env.sh
trap kv_env_stop EXIT
kv_env_start
export QT_QPA_PLATFORM=xcb
"$driver" "$media" "$trials" | tee "$out/steps-$(date +%Y%m%d-%H%M%S).txt"

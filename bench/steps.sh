#!/usr/bin/env bash
# Frame-step and seek latency of the Kinovue window on the 1920x1080 30 fps benchmark clip
# (a keyframe every 2 s), while paused. Usage: bench/steps.sh [-n TRIALS] [-w REST_MS]
#        KINOVUE_BUILD=/path/to/build bench/steps.sh   uses that build tree, no build
#
# bench/stepbench.cpp (built as a target of the build tree) opens the clip in the real main
# window and sends the player's own key and mouse events. Each trial: a progress-bar click at a
# random place (frame F), 0.5 s of rest, Alt+Left (F-1, the first step back after a settled
# seek), Alt+Right twice (F, shown before; F+1, not), Right (F+11, a third of a second), 0.5 s
# of rest, thirty Alt+Left in a row; then Space (play), Space (pause at frame P), 0.5 s of rest,
# Alt+Left (P-1). Each step is timed until the painted video panel shows the expected frame by
# its barcode; a step that shows another frame on the way, or not the expected one within 5 s,
# fails. TRIALS (20) random places; the table gives medians, 90th percentiles, runs and
# failures, and the script exits non-zero when any step failed. Runs on a private Xvfb and
# PulseAudio null sink (scripts/test-env.sh). Run it on an otherwise idle machine. -w changes
# the rest (0.5 s) before the steps back, to see how long the player takes to settle; the goals
# are for 0.5 s.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

trials=20
rest=500
while getopts "n:w:h" opt; do
    case $opt in
        n) trials=$OPTARG ;;
        w) rest=$OPTARG ;;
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

# The driver is a target of the build tree (tests/app), linked like the tests.
cmake --build "$build" -j2 --target stepbench >"$out/stepbench-build.log" 2>&1 ||
    { note "building the driver failed (log: $out/stepbench-build.log)"; exit 1; }
driver=$build/tests/app/stepbench

# shellcheck source=scripts/test-env.sh
source scripts/test-env.sh
trap kv_env_stop EXIT
kv_env_start
export QT_QPA_PLATFORM=xcb
"$driver" "$media" "$trials" "$rest" | tee "$out/steps-$(date +%Y%m%d-%H%M%S).txt"

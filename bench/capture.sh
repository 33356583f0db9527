#!/usr/bin/env bash
# Still-frame grab and hover-preview latency on the 1080p bench clip (bench/make_media.sh:
# 20 s, 1920x1080, 30 fps H.264, keyframe every 2 s, a frame-number barcode on every frame).
# Usage: bench/capture.sh [BUILD_DIR]      (default ./build; the helper target is built there)
#
# (a) Capture: Kinovue's capture command (CaptureFrame, each capture mode) at 20 fixed
#     pseudo-random times, each grab timed inside the running program, beside a fresh
#     `ffmpeg -ss T -i FILE -frames:v 1` process per frame (wall time of the process).
# (b) Hover: the main window on the clip (paused), the pointer entering a 759-pixel progress
#     bar and moving one pixel per movement from x = 1 to 758, then 20 pseudo-random jumps;
#     each movement timed from the mouse event to the preview holding its frame.
# Every frame is checked against its barcode. Goals: capture median <= 0.7 x ffmpeg's, sweep
# median < 30 ms. Runs with a private PulseAudio null sink (scripts/test-env.sh), Qt offscreen.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
build=${1:-$root/build}
out=$root/build/bench
mkdir -p "$out"
note() { printf 'bench: %s\n' "$*" >&2; }

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" -j2 --target capturebench >"$out/capturebench-build.log" 2>&1 ||
    { note "building the helper failed (log: $out/capturebench-build.log)"; exit 1; }
helper=$build/tests/capture/capturebench

media=$out/bench1080.mp4
if [ ! -f "$media" ] || [ bench/make_media.sh -nt "$media" ]; then
    note "generating $media"
    bench/make_media.sh "$media"
fi

# shellcheck source=scripts/test-env.sh
source scripts/test-env.sh
tmp=$(mktemp -d "$out/capture-run.XXXXXX")
cleanup() {
    rm -rf "$tmp"
    kv_env_stop
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
kv_env_start
export QT_QPA_PLATFORM=offscreen

# 20 fixed pseudo-random times in [0.5, 19.5).
mapfile -t times < <(awk 'BEGIN { s = 2024; for (i = 0; i < 20; i++) {
    s = (s * 1103515245 + 12345) % 2147483648; printf "%.3f\n", 0.5 + 19 * s / 2147483648 } }')

results=$out/capture-$(date +%Y%m%d-%H%M%S).txt
: >"$results"
# Warm-up, not counted: the file in the page cache, the plugins loaded once.
"$helper" capture "$media" 0 1.0 >/dev/null 2>&1 || true
ffmpeg -hide_banner -loglevel error -ss 1.0 -i "$media" -frames:v 1 -y "$tmp/warm.bmp"

names=(VMR9 VMR7 VIDEO MEDIA)
for mode in 0 1 2 3; do
    note "capture, mode ${names[$mode]}"
    "$helper" capture "$media" "$mode" "${times[@]}" 2>/dev/null |
        awk -v m="${names[$mode]}" '{ print "capture", m, $0 }' >>"$results"
done
note "ffmpeg, one process per frame"
for t in "${times[@]}"; do
    # ffmpeg gives the first frame that starts at or after -ss: ask for the start of the frame
    # that contains T (truncated to the microsecond, so it is not after the frame's timestamp).
    ss=$(awk -v t="$t" 'BEGIN { n = int(t * 30 + 1e-9); printf "%.6f", int(n * 1000000 / 30) / 1000000 }')
    start=$(date +%s%N)
    ffmpeg -hide_banner -loglevel error -ss "$ss" -i "$media" -frames:v 1 -y "$tmp/frame.bmp"
    end=$(date +%s%N)
    frame=$("$helper" read "$tmp/frame.bmp" 2>/dev/null)
    awk -v t="$t" -v ms="$(((end - start) / 1000))" -v f="$frame" \
        'BEGIN { e = int(t * 30 + 1e-9); printf "capture ffmpeg %s %.2f %d %d\n", t, ms / 1000, f, e }' >>"$results"
done
note "hover"
"$helper" hover "$media" 2>/dev/null | awk '{ print "hover", $0 }' >>"$results"

awk '
function median(list,    v, m, i, j, t) {
    m = split(list, v, " ")
    for (i = 2; i <= m; i++)
        for (j = i; j > 1 && v[j - 1] + 0 > v[j] + 0; j--) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
    return m % 2 ? v[(m + 1) / 2] : (v[m / 2] + v[m / 2 + 1]) / 2
}
$1 == "capture" { key = $2; ms[key] = ms[key] " " $4; n[key]++; if ($5 == $6) ok[key]++ }
$1 == "hover"   { key = $2; ms[key] = ms[key] " " $5; n[key]++; if ($6 == $7) ok[key]++ }
END {
    ff = median(ms["ffmpeg"])
    printf "%-14s %10s %10s %8s\n", "what", "median ms", "x ffmpeg", "exact"
    split("ffmpeg VMR9 VMR7 VIDEO MEDIA", order, " ")
    for (i = 1; i <= 5; i++) { k = order[i]; med = median(ms[k])
        printf "%-14s %10.1f %10.2f %5d/%d\n", "capture " k, med, med / ff, ok[k], n[k] }
    printf "%-14s %10.1f %10s %5d/%d\n", "hover sweep", median(ms["sweep"]), "-", ok["sweep"], n["sweep"]
    printf "%-14s %10.1f %10s %5d/%d\n", "hover jump", median(ms["jump"]), "-", ok["jump"], n["jump"]
}' "$results" | tee "$results.table"

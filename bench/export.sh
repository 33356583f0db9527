#!/usr/bin/env bash
# The frame-range export (every frame of [A, B) as a PNG file) on the 1080p bench clip
# (bench/make_media.sh: 20 s, 1920x1080, 30 fps H.264, keyframe every 2 s, a frame-number barcode
# on every frame), beside `ffmpeg -ss A -to B -i FILE out%06d.png` in the same run.
# Usage: bench/export.sh [BUILD_DIR [A B [RUNS]]]   (default ./build, 5.5 to 9.5 s, 3 runs each)
#
# Both pinned to the same two processors (taskset -c 0,1), in turns, each run into an empty
# folder on the same disk, after one warm-up run each (the file in the page cache, the plug-ins
# loaded). Prints each run's wall time, the median of each and their ratio (ffmpeg's time over
# Kinovue's: the goal is >= 0.5), the files each wrote and how many carry the barcode of their
# number. A starts inside a keyframe's group, so that both decode from the keyframe before it.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
build=${1:-$root/build}
a=${2:-5.5}
b=${3:-9.5}
runs=${4:-3}
out=$root/build/bench
mkdir -p "$out"
note() { printf 'bench: %s\n' "$*" >&2; }
pin=(taskset -c 0,1)

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" -j2 --target exportbench >"$out/exportbench-build.log" 2>&1 ||
    { note "building the helper failed (log: $out/exportbench-build.log)"; exit 1; }
helper=$build/tests/capture/exportbench

media=$out/bench1080.mp4
if [ ! -f "$media" ] || [ bench/make_media.sh -nt "$media" ]; then
    note "generating $media"
    bench/make_media.sh "$media"
fi

tmp=$(mktemp -d "$out/export-run.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# ffmpeg numbers its files from 1, for the first frame at or after A.
first=$(awk -v a="$a" 'BEGIN { n = a * 30; printf "%d", (n == int(n)) ? n : int(n) + 1 }')
ms_now() { date +%s%N; }

run_kinovue() {
    rm -rf "$tmp/k" && mkdir "$tmp/k"
    "${pin[@]}" "$helper" export "$media" "$a" "$b" "$tmp/k" | awk '{ print $1 }'
}
run_ffmpeg() {
    rm -rf "$tmp/f" && mkdir "$tmp/f"
    local start end
    start=$(ms_now)
    "${pin[@]}" ffmpeg -hide_banner -loglevel error -ss "$a" -to "$b" -i "$media" "$tmp/f/out%06d.png"
    end=$(ms_now)
    awk -v ns="$((end - start))" 'BEGIN { printf "%.1f\n", ns / 1e6 }'
}

note "warm-up"
run_kinovue >/dev/null
run_ffmpeg >/dev/null

results=$out/export-$(date +%Y%m%d-%H%M%S).txt
: >"$results"
for ((i = 1; i <= runs; i++)); do
    note "run $i of $runs"
    echo "kinovue $(run_kinovue)" >>"$results"
    echo "ffmpeg $(run_ffmpeg)" >>"$results"
done
read -r kfiles kexact < <("$helper" check "$tmp/k" 0)
read -r ffiles fexact < <("$helper" check "$tmp/f" "$((first - 1))")

awk -v a="$a" -v b="$b" -v kf="$kfiles" -v ke="$kexact" -v ff="$ffiles" -v fe="$fexact" '
function median(list,    v, m, i, j, t) {
    m = split(list, v, " ")
    for (i = 2; i <= m; i++)
        for (j = i; j > 1 && v[j - 1] + 0 > v[j] + 0; j--) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
    return m % 2 ? v[(m + 1) / 2] : (v[m / 2] + v[m / 2 + 1]) / 2
}
{ ms[$1] = ms[$1] " " $2 }
END {
    k = median(ms["kinovue"]); f = median(ms["ffmpeg"])
    printf "range %s to %s s of the 1080p clip, taskset -c 0,1\n", a, b
    printf "%-8s %-24s %10s %8s %8s\n", "what", "runs ms", "median ms", "files", "exact"
    printf "%-8s %-24s %10.1f %8d %8d\n", "kinovue", ms["kinovue"], k, kf, ke
    printf "%-8s %-24s %10.1f %8d %8d\n", "ffmpeg", ms["ffmpeg"], f, ff, fe
    printf "speed against ffmpeg: %.2f x (goal >= 0.5)\n", f / k
}' "$results" | tee "$results.table"

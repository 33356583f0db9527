#!/usr/bin/env bash
# The sound side of Kinovue, measured on a private Xvfb and PulseAudio null sink:
#  1. the CPU cost of the level meter while idle: the player with nothing open, CPU time over
#     SECONDS (30) after a 5 s settling period (start-up is not counted), beside a build with the
#     meter switched off (-DKINOVUE_METER=OFF, build/bench-nometer); ROUNDS (3) interleaved
#     rounds, medians;
#  2. the pitch of a 440 Hz tone played at rates 0.5x, 2x and 5x (the rate dial set through the
#     settings file), from a recording of the null sink's monitor (sox's frequency estimate).
# Usage: bench/audio.sh [SECONDS [ROUNDS]]
#        KINOVUE_BUILD=/path/to/build bench/audio.sh   uses that build tree, no build
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
seconds=${1:-30}
rounds=${2:-3}
settle=5

scripts/install-deps.sh --bench
build=${KINOVUE_BUILD:-}
if [ -z "$build" ]; then
    build=$root/build
    scripts/build.sh >/dev/null
fi
out=$root/build/bench
mkdir -p "$out"
cmake -S . -B build/bench-nometer -DCMAKE_BUILD_TYPE=Release -DKINOVUE_METER=OFF >/dev/null
cmake --build build/bench-nometer -j2 --target kinovue >/dev/null

source scripts/test-env.sh
trap kv_env_stop EXIT
kv_env_start

tone=$out/tone440.wav
[ -f "$tone" ] || ffmpeg -hide_banner -loglevel error -y -f lavfi \
    -i "sine=frequency=440:sample_rate=48000:duration=20" -ac 2 "$tone"

# Runs a copy of the executable in a folder of its own with the given settings; prints the
# user+system CPU seconds its process used over `secs`, counted from `settle` s after its start.
cpu_of() {
    local exe=$1 secs=$2 ini=$3 dir pid t0 t1
    shift 3
    dir=$(mktemp -d)
    cp "$exe" "$dir/kinovue"
    printf '%b' "$ini" >"$dir/kinovue.ini"
    : >"$dir/kinovueCOMBO.txt"
    "$dir/kinovue" "$@" >/dev/null 2>&1 &
    pid=$!
    sleep "$settle"
    t0=$(awk '{print $14 + $15}' "/proc/$pid/stat")
    sleep "$secs"
    t1=$(awk '{print $14 + $15}' "/proc/$pid/stat")
    kill "$pid"; wait "$pid" 2>/dev/null || true
    rm -rf "$dir"
    awk -v t="$((t1 - t0))" -v hz="$(getconf CLK_TCK)" 'BEGIN { printf "%.3f", t / hz }'
}

median() { sort -g | awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

quiet='[keikoku]\r\nOnOff=0\r\n'
echo "Idle CPU over ${seconds} s after ${settle} s of start-up (nothing open), median of ${rounds}:"
with=() without=()
for ((r = 0; r < rounds; r++)); do
    with+=("$(cpu_of "$build/src/app/kinovue" "$seconds" "$quiet")")
    without+=("$(cpu_of build/bench-nometer/src/app/kinovue "$seconds" "$quiet")")
done
a=$(printf '%s\n' "${with[@]}" | median)
b=$(printf '%s\n' "${without[@]}" | median)
awk -v a="$a" -v b="$b" -v s="$seconds" 'BEGIN {
    printf "  with meter     %.3f CPU s (%.2f%% of a core)\n", a, 100 * a / s
    printf "  without meter  %.3f CPU s (%.2f%% of a core)\n", b, 100 * b / s
    printf "  meter cost     %.2f%% of a core\n", 100 * (a - b) / s }'

echo "Pitch of a 440 Hz tone by rate (recorded from the sink's monitor):"
for dial in 5 20 50; do
    dir=$(mktemp -d)
    cp "$build/src/app/kinovue" "$dir/kinovue"
    printf '[video]\r\nsokudoVar=%d\r\n[keikoku]\r\nOnOff=0\r\n' "$dial" >"$dir/kinovue.ini"
    : >"$dir/kinovueCOMBO.txt"
    "$dir/kinovue" "$tone" >/dev/null 2>&1 &
    pid=$!
    sleep 1.5
    timeout 2 parecord --device=spk.monitor --rate=48000 --channels=1 --file-format=wav "$dir/rec.wav" || true
    kill "$pid"; wait "$pid" 2>/dev/null || true
    freq=$(sox "$dir/rec.wav" -n stat -freq 2>&1 | awk '/^Rough   frequency/ {print $3}')
    printf '  rate %.1fx: %s Hz\n' "$(awk -v d="$dial" 'BEGIN { print d / 10 }')" "${freq:-?}"
    rm -rf "$dir"
done

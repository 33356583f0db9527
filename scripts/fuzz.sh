#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/), replays every kept input, then fuzzes each target.
# Usage: scripts/fuzz.sh [seconds]     (default 60 seconds a target, two targets at a time)
#   KINOVUE_FUZZ_BUILD   build folder (default build-fuzz)
#   KINOVUE_FUZZ_TARGETS targets to run, e.g. "listfile dropfile" (default: all)
# Installs nothing: clang-14 and libclang-rt-14-dev come from scripts/install-deps.sh --test.
# Exits non-zero when a kept input fails or fuzzing finds a crash; the crashing input's path is
# printed. Keep it as fuzz/corpus/<target>/regress-<what> once the fault is fixed.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

seconds=${1:-60}
[[ $seconds =~ ^[0-9]+$ ]] || { echo "fuzz.sh: seconds must be a number, not '$seconds'" >&2; exit 2; }
build=${KINOVUE_FUZZ_BUILD:-build-fuzz}
read -r -a targets <<<"${KINOVUE_FUZZ_TARGETS:-listfile profilefile instanceprotocol handover dropfile playlistfile resumestore mp4chapters}"

cxx=$(command -v clang++-14 || command -v clang++ || true)
[ -n "$cxx" ] || { echo "fuzz.sh: clang++ not found (scripts/install-deps.sh --test installs it)" >&2; exit 1; }
if symbolizer=$(command -v llvm-symbolizer-14 || command -v llvm-symbolizer); then
    export ASAN_SYMBOLIZER_PATH=$symbolizer
fi
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}

start=$SECONDS
cmake -S fuzz -B "$build" -DCMAKE_CXX_COMPILER="$cxx" >/dev/null
cmake --build "$build" -j2 >/dev/null \
    || { cmake --build "$build" -j1; exit 1; } # again, one job, so the error is readable
echo "fuzz.sh: built in $((SECONDS - start)) s"

# Every seed and regression input must pass before anything new is tried.
status=0
for t in "${targets[@]}"; do
    inputs=(fuzz/corpus/"$t"/*)
    [ -e "${inputs[0]}" ] || continue
    if ! "$build/fuzz_$t" "${inputs[@]}" >"$build/replay-$t.log" 2>&1; then
        echo "fuzz.sh: $t: a kept input fails:" >&2
        grep -E 'Running:|check failed|ERROR|SUMMARY|runtime error' "$build/replay-$t.log" | tail -n 8 >&2 || true
        status=1
    fi
done
((status == 0)) || exit "$status"
echo "fuzz.sh: kept inputs pass"
((seconds > 0)) || exit 0

# One target's run; its new inputs go to $build/corpus/<target>, a crash to $build/crashes/.
fuzz_one() {
    local t=$1
    mkdir -p "$build/corpus/$t" "$build/crashes"
    if "$build/fuzz_$t" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
        -artifact_prefix="$build/crashes/$t-" -print_final_stats=1 \
        "$build/corpus/$t" "fuzz/corpus/$t" >"$build/fuzz-$t.log" 2>&1; then
        echo "fuzz.sh: $t: $(grep -Eo 'stat::number_of_executed_units: *[0-9]+' "$build/fuzz-$t.log" |
            grep -Eo '[0-9]+$') runs, no crash"
        return 0
    fi
    echo "fuzz.sh: $t: CRASH (log: $build/fuzz-$t.log)" >&2
    grep -E 'check failed|ERROR|SUMMARY|runtime error' "$build/fuzz-$t.log" | head -n 5 >&2 || true
    grep -Eo "Test unit written to .*" "$build/fuzz-$t.log" | sed 's/^Test unit written to/  reproducer:/' >&2 ||
        echo "  no reproducer written; see the log" >&2
    echo "  replay: $build/fuzz_$t <reproducer>" >&2
    return 1
}

# Two at a time: the machine has two cores.
running=0
for t in "${targets[@]}"; do
    if ((running == 2)); then
        wait -n || status=1
        running=$((running - 1))
    fi
    fuzz_one "$t" &
    running=$((running + 1))
done
while ((running > 0)); do
    wait -n || status=1
    running=$((running - 1))
done
echo "fuzz.sh: done in $((SECONDS - start)) s"
exit "$status"

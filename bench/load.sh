#!/usr/bin/env bash
# Memory, open files and event queue of the Kinovue window under long runs: 1,000 files opened
# one after another, 10,000 pointer movements over the seek bar (hover preview), 10,000 frame
# steps. Usage: bench/load.sh [-o OPENS] [-m HOVERS] [-s STEPS]
#        KINOVUE_BUILD=/path/to/build bench/load.sh   uses that build tree, no build
#
# bench/loadbench.cpp (built as a target of the build tree) drives the real
# main window in-process with the player's own events (tests/faults/loadrun.h) and samples
# VmRSS (/proc/self/status), the entries of /proc/self/fd and the events queued on the UI
# thread every tenth of each run. Each table ends with "flat" (descriptors unchanged and
# memory within 8 MiB after the first tenth) or GROWTH with the figures. Runs on a private
# Xvfb and PulseAudio null sink (scripts/test-env.sh); fixtures from tests/fixtures.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

opens=1000 hovers=10000 steps=10000
while getopts "o:m:s:h" opt; do
    case $opt in
        o) opens=$OPTARG ;;
        m) hovers=$OPTARG ;;
        s) steps=$OPTARG ;;
        *) sed -n '2,5p' "$0" | sed 's/^# //'; exit 2 ;;
    esac
done

out=$root/build/bench
mkdir -p "$out"
note() { printf 'load: %s\n' "$*" >&2; }

build=${KINOVUE_BUILD:-}
if [ -z "$build" ]; then
    build=$root/build
    scripts/build.sh >"$out/build.log" 2>&1 || { note "the build failed (log: $out/build.log)"; exit 1; }
fi
fixtures=$build/fixtures
tests/fixtures/make_fixtures.sh "$fixtures"

# The driver is a target of the build tree (tests/faults), linked like the tests.
cmake --build "$build" -j2 --target loadbench >"$out/loadbench-build.log" 2>&1 ||
    { note "building the driver failed (log: $out/loadbench-build.log)"; exit 1; }
driver=$build/tests/faults/loadbench

# shellcheck source=scripts/test-env.sh
source scripts/test-env.sh
trap kv_env_stop EXIT
kv_env_start
export QT_QPA_PLATFORM=xcb KINOVUE_FIXTURES=$fixtures
"$driver" "$opens" "$hovers" "$steps" | tee "$out/load-$(date +%Y%m%d-%H%M%S).txt"

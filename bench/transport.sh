#!/usr/bin/env bash
# Speed figures of the transport that the tests check only for their result: playback at 5.0x
# (turned by the dial, and stored in the settings), the longest time the picture stands still
# after a start on an idle sound server, and how soon a file that is no media is refused.
# Usage: bench/transport.sh [-n ROUNDS]
#        KINOVUE_BUILD=/path/to/build bench/transport.sh   uses that build tree, no build
#
# bench/transportbench.cpp (built as a target of the build tree) drives the real main window
# in-process; its comment says how each figure is taken. The table gives the median and the
# maximum of ROUNDS (5) rounds. Runs on a private Xvfb and PulseAudio null sink
# (scripts/test-env.sh); fixtures from tests/fixtures. Run it on an otherwise idle machine.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

rounds=5
while getopts "n:h" opt; do
    case $opt in
        n) rounds=$OPTARG ;;
        *) sed -n '5,6p' "$0" | sed 's/^# //'; exit 2 ;;
    esac
done

out=$root/build/bench
mkdir -p "$out"
note() { printf 'transport: %s\n' "$*" >&2; }

build=${KINOVUE_BUILD:-}
if [ -z "$build" ]; then
    build=$root/build
    scripts/build.sh >"$out/build.log" 2>&1 || { note "the build failed (log: $out/build.log)"; exit 1; }
fi
fixtures=$build/fixtures
tests/fixtures/make_fixtures.sh "$fixtures"

# The driver is a target of the build tree (tests/app), linked like the tests.
cmake --build "$build" -j2 --target transportbench >"$out/transportbench-build.log" 2>&1 ||
    { note "building the driver failed (log: $out/transportbench-build.log)"; exit 1; }
driver=$build/tests/app/transportbench

# shellcheck source=scripts/test-env.sh
source scripts/test-env.sh
trap kv_env_stop EXIT
kv_env_start
export QT_QPA_PLATFORM=xcb KINOVUE_FIXTURES=$fixtures
"$driver" "$rounds" | tee "$out/transport-$(date +%Y%m%d-%H%M%S).txt"

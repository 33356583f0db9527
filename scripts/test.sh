#!/usr/bin/env bash
# Installs what is missing, builds, starts a headless PulseAudio and Xvfb (scripts/test-env.sh)
# and runs the tests with ctest, then a short fuzzing run of every parser of outside input
# (scripts/fuzz.sh, KINOVUE_FUZZ_SECONDS a target, default 60; 0 leaves it out). Extra arguments
# go to ctest, e.g. scripts/test.sh -R knob (the fuzzing run is then left out).
# Exits non-zero when either fails; everything it started is stopped on exit.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

scripts/install-deps.sh --test
scripts/build.sh

# shellcheck source=scripts/test-env.sh
source scripts/test-env.sh
trap kv_env_stop EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
kv_env_start

status=0
rm -f build/Testing/Temporary/LastTestsFailed.log # ctest leaves it when all pass
ctest --test-dir build --output-on-failure -j2 "$@" </dev/null || status=$?
((status == 0)) || scripts/failure-summary.sh build
fuzz_seconds=${KINOVUE_FUZZ_SECONDS:-60}
if (($# == 0 && fuzz_seconds > 0)); then
    scripts/fuzz.sh "$fuzz_seconds" || status=1
fi
exit "$status"

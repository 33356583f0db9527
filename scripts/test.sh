#!/usr/bin/env bash
# Installs what is missing, builds, starts a headless PulseAudio and Xvfb (scripts/test-env.sh)
# and runs the tests with ctest. Extra arguments go to ctest, e.g. scripts/test.sh -R knob.
# Exits with ctest's status; everything it started is stopped on exit.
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
ctest --test-dir build --output-on-failure -j2 "$@" </dev/null || status=$?
exit "$status"

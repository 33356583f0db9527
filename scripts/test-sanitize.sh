#!/usr/bin/env bash
# Builds the whole tree with AddressSanitizer + UndefinedBehaviorSanitizer into ./build-asan
# (RelWithDebInfo, -DKINOVUE_SANITIZE=ON) and runs the test suite there under the headless
# environment of scripts/test-env.sh. Extra arguments go to ctest, e.g.
#   scripts/test-sanitize.sh -R tst_listfile
# Any sanitizer report fails the test it happens in (also in the player and helper processes the
# tests start). Leaks inside third-party libraries are suppressed by tests/sanitize/lsan.supp.
# Exits with ctest's status; everything it started is stopped on exit.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
build=${KINOVUE_ASAN_BUILD:-$root/build-asan}

scripts/install-deps.sh --test
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKINOVUE_SANITIZE=ON
cmake --build "$build" -j2

# halt_on_error: the first report ends the process with a failure status. detect_leaks runs
# LeakSanitizer at exit. The system libraries have no frame pointers, so allocation stacks are
# unwound the slow way: without it a leak's stack stops at the first library frame and neither
# shows our code nor matches the suppressions. GLib's slice allocator hides freed and leaked
# blocks from the sanitizer, so GLib and GStreamer allocate with plain malloc here.
supp=$root/tests/sanitize
export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:abort_on_error=0:print_stacktrace=1:strict_init_order=1:check_initialization_order=1:fast_unwind_on_malloc=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:report_error_type=1
export LSAN_OPTIONS=suppressions=$supp/lsan.supp:print_suppressions=0
export G_SLICE=always-malloc
export G_DEBUG=gc-friendly

# shellcheck source=scripts/test-env.sh
source scripts/test-env.sh
trap kv_env_stop EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
kv_env_start

status=0
rm -f "$build"/Testing/Temporary/LastTestsFailed.log # ctest leaves it when all pass
ctest --test-dir "$build" --output-on-failure -j2 "$@" </dev/null || status=$?
((status == 0)) || scripts/failure-summary.sh "$build"
exit "$status"

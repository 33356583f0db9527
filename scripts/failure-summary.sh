#!/usr/bin/env bash
# Prints, from the last ctest run in a build directory, the failed tests and the lines that say
# why: each QtTest failure with its location, sanitizer reports, crashes and time-outs. Meant for
# the end of a long log, whose middle may be cut by whoever keeps it.
#   scripts/failure-summary.sh build
set -uo pipefail
build=${1:?build directory}
log=$build/Testing/Temporary/LastTest.log
failed=$build/Testing/Temporary/LastTestsFailed.log
[[ -s $failed ]] || exit 0

echo "=== failures in $build ==="
sed 's/^/failed: /' "$failed"
[[ -f $log ]] || exit 0
# A test's output starts after its command line in LastTest.log; keep its name with each reason.
awk '
    function show(line) {
        if (length(line) > 400) line = substr(line, 1, 400) " ..."
        print "[" test "] " line
        if (++printed >= 150) exit
    }
    /^[0-9]+\/[0-9]+ Testing: / { test = $0; sub(/^[0-9]+\/[0-9]+ Testing: /, "", test); n = 0; failing = 0 }
    # A QtTest failure, with the lines before it that say what was measured and its own
    # indented lines (Actual, Expected, Loc).
    /^FAIL!  :/ { for (i = 0; i < n; ++i) show(recent[i]); n = 0; failing = 1; show($0); next }
    failing && /^   / { show($0); next }
    { failing = 0 }
    /ERROR: AddressSanitizer|runtime error:|ERROR: LeakSanitizer|Received signal|QFATAL|Segmentation fault|SUMMARY: / {
        show($0); next
    }
    /^(QINFO|QDEBUG) / { if (n == 2) { recent[0] = recent[1]; n = 1 } recent[n++] = $0 }
' "$log"

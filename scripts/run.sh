#!/usr/bin/env bash
# Installs what is missing, builds, and starts Kinovue with the given files.
# Usage: scripts/run.sh [files...]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

"$root/scripts/install-deps.sh"
# Build quietly; show the log only when the build fails.
echo "run.sh: building into $root/build" >&2
log=$(mktemp)
if ! "$root/scripts/build.sh" >"$log" 2>&1; then
    cat "$log" >&2
    rm -f "$log"
    exit 1
fi
rm -f "$log"
exe="$root/build/src/app/kinovue"
if [ ! -x "$exe" ]; then
    echo "run.sh: $exe was not built" >&2
    exit 1
fi
# The working folder stays the caller's, so relative file names work.
exec "$exe" "$@"

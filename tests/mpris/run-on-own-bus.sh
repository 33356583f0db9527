#!/usr/bin/env bash
# Runs a test program on a session bus of its own (dbus-run-session), so that the names it owns
# or looks for (the screen-saver service, the player's media controls) meet no other test's
# players on the shared bus of scripts/test-env.sh. With --wm, also on a display of its own with
# a window manager (tests/desktop/run-with-wm.sh).
# Usage: run-on-own-bus.sh [--wm] program [arguments...]
set -euo pipefail
if [ "${1:-}" = --wm ]; then
    shift
    exec dbus-run-session -- "$(dirname "${BASH_SOURCE[0]}")/../desktop/run-with-wm.sh" "$@"
fi
exec dbus-run-session -- "$@"

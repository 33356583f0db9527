#!/usr/bin/env bash
# Runs a test program on a display of its own, an Xvfb of 1600x1000 with openbox managing the
# windows as on a desktop: frames, placement, activation and focus are a window manager's.
# The other X11 tests keep the plain Xvfb of scripts/test-env.sh.
# Usage: run-with-wm.sh program [arguments...]
set -euo pipefail

dir=$(mktemp -d /tmp/kinovue-wm.XXXXXX)
xvfb_pid=
wm_pid=
test_pid=
stop() {
    local pid
    for pid in $test_pid $wm_pid $xvfb_pid; do
        kill -TERM "$pid" 2>/dev/null || continue
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$dir"
}
trap stop EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Waits up to $1 tenths of a second for the command after it to succeed.
wait_for() {
    local tenths=$1
    shift
    until "$@" >/dev/null 2>&1; do
        ((tenths-- > 0)) || return 1
        sleep 0.1
    done
}

# -displayfd: Xvfb picks a free display and names it once it accepts connections.
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$dir/display" </dev/null >"$dir/xvfb.log" 2>&1 &
xvfb_pid=$!
if ! wait_for 150 test -s "$dir/display"; then
    echo "run-with-wm: Xvfb did not start" >&2
    cat "$dir/xvfb.log" >&2
    exit 1
fi
export DISPLAY=":$(head -n1 "$dir/display")"
# The server takes clients once it answers a request of its own.
if ! wait_for 150 xprop -root; then
    echo "run-with-wm: Xvfb on $DISPLAY does not answer" >&2
    cat "$dir/xvfb.log" >&2
    exit 1
fi

# openbox with its default configuration; it is ready once it has claimed the root window. A
# start that fails (on a busy machine it has been seen to miss the display, twice in a row once)
# is tried again, up to three times, each once the server answers again.
for attempt in 1 2 3; do
    wait_for 50 xprop -root || true
    HOME=$dir openbox </dev/null >>"$dir/openbox.log" 2>&1 &
    wm_pid=$!
    if wait_for 150 bash -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"'; then
        break
    fi
    kill -TERM "$wm_pid" 2>/dev/null || true
    wait "$wm_pid" 2>/dev/null || true
    wm_pid=
    if ((attempt == 3)); then
        echo "run-with-wm: openbox did not start on $DISPLAY" >&2
        cat "$dir/openbox.log" >&2
        kill -0 "$xvfb_pid" 2>/dev/null || echo "run-with-wm: Xvfb has ended" >&2
        cat "$dir/xvfb.log" >&2
        exit 1
    fi
done

export QT_QPA_PLATFORM=xcb
# In the background and waited for, so that a timeout's TERM ends it and cleans up at once.
"$@" &
test_pid=$!
status=0
wait "$test_pid" || status=$?
test_pid=
exit "$status"

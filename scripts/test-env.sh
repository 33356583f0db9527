# Headless environment for tests and benchmarks, sourced by scripts/test.sh and bench/run.sh.
#
#   kv_env_start   private XDG_RUNTIME_DIR (0700), a sound server there with a 48 kHz stereo
#                  null sink "spk" (the default sink) and a low-latency silent client, and Xvfb
#                  at 1920x1080x24 on a free display, and a private session D-Bus; exports
#                  XDG_RUNTIME_DIR, PULSE_SERVER, DISPLAY and DBUS_SESSION_BUS_ADDRESS, so that
#                  no test reaches the machine's own bus. The sound server is PulseAudio, or with
#                  KINOVUE_SOUND_SERVER=pipewire the stack of Debian's desktop: PipeWire,
#                  WirePlumber and pipewire-pulse on that bus.
#   kv_env_stop    stops everything kv_env_start started and removes the folder; safe to
#                  call more than once (callers put it in an EXIT trap).
#
# Works as root: PulseAudio warns that it is not meant to run as root outside --system mode,
# and runs anyway as a per-user daemon, which is what the tests want; PipeWire runs as is.

kv_env_dir=
kv_env_pacat_pid=
kv_env_xvfb_pid=
kv_env_bus_pid=
kv_env_pw_pids=() # the PipeWire stack, in start order

kv_env_log() { printf 'test-env: %s\n' "$*" >&2; }

# Waits up to $1 tenths of a second for the command after it to succeed.
kv_env_wait() {
    local tenths=$1
    shift
    while ! "$@" 2>/dev/null; do
        ((tenths-- > 0)) || return 1
        sleep 0.1
    done
}

# Ends a process that is not ours to wait for (the daemonized PulseAudio): TERM, then KILL.
kv_env_end_pid() {
    local pid=$1
    kill -TERM "$pid" 2>/dev/null || return 0
    kv_env_wait 50 bash -c "! kill -0 $pid" || kill -KILL "$pid" 2>/dev/null || true
}

# PulseAudio: no default.pa (-n), only the null sink and the local socket, and off the session
# bus (a PulseAudio there claims a name that the tests' own servers need). It returns once the
# daemon is up; its root warning and log go to a file shown only on failure.
kv_env_start_pulseaudio() {
    if ! env -u DBUS_SESSION_BUS_ADDRESS \
            pulseaudio --daemonize=yes --exit-idle-time=-1 --disallow-exit -n \
            --log-target="file:$kv_env_dir/pulseaudio.log" \
            --load="module-null-sink sink_name=spk rate=48000 channels=2" \
            --load=module-native-protocol-unix </dev/null 2>>"$kv_env_dir/pulseaudio.log" ||
        ! kv_env_wait 100 pactl info >/dev/null; then
        kv_env_log "PulseAudio did not start:"
        cat "$kv_env_dir/pulseaudio.log" >&2
        return 1
    fi
}

# The session bus on a socket in the folder. Not at $XDG_RUNTIME_DIR/bus, where D-Bus clients
# look when DBUS_SESSION_BUS_ADDRESS is unset: a PulseAudio started without it stays off the bus
# (one there claims a name that only one can hold). `env` prefixes the daemon's command (the
# PipeWire stack's configuration folders).
kv_env_start_bus() {
    local socket=$kv_env_dir/session-bus
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$socket"
    "$@" dbus-daemon --session --nofork --nopidfile --address="$DBUS_SESSION_BUS_ADDRESS" \
        </dev/null >>"$kv_env_dir/dbus.log" 2>&1 &
    kv_env_bus_pid=$!
    if ! kv_env_wait 100 test -S "$socket"; then
        kv_env_log "the session bus did not start:"
        cat "$kv_env_dir/dbus.log" >&2
        return 1
    fi
}

# PipeWire, each part once the one it needs listens: the session bus, pipewire, then
# WirePlumber and the PulseAudio service; then the null sink, which WirePlumber makes the
# default a moment later. Device monitors are off, so that a machine's own sound cards never
# join; settings and restored stream volumes stay in the folder.
kv_env_start_pipewire() {
    local log=$kv_env_dir/pipewire.log
    mkdir -p "$kv_env_dir/config/wireplumber/main.lua.d" "$kv_env_dir/config/wireplumber/bluetooth.lua.d"
    printf '%s\n' "alsa_monitor.enabled = false" "v4l2_monitor.enabled = false" \
        "libcamera_monitor.enabled = false" >"$kv_env_dir/config/wireplumber/main.lua.d/51-test.lua"
    printf '%s\n' "bluez_monitor.enabled = false" >"$kv_env_dir/config/wireplumber/bluetooth.lua.d/51-test.lua"
    unset PIPEWIRE_REMOTE PIPEWIRE_RUNTIME_DIR
    local -a env=(env "XDG_CONFIG_HOME=$kv_env_dir/config" "XDG_STATE_HOME=$kv_env_dir/state")

    kv_env_start_bus "${env[@]}" || return 1
    "${env[@]}" pipewire </dev/null >>"$log" 2>&1 &
    kv_env_pw_pids+=($!)
    if kv_env_wait 100 test -S "$kv_env_dir/pipewire-0"; then
        "${env[@]}" wireplumber </dev/null >>"$log" 2>&1 &
        kv_env_pw_pids+=($!)
        "${env[@]}" pipewire-pulse </dev/null >>"$log" 2>&1 &
        kv_env_pw_pids+=($!)
    fi
    # shellcheck disable=SC2016 # the inner shell expands it, at each try
    if ! kv_env_wait 100 pactl info >/dev/null ||
        ! pactl load-module module-null-sink sink_name=spk rate=48000 channels=2 >/dev/null ||
        ! kv_env_wait 100 bash -c '[ "$(pactl get-default-sink)" = spk ]'; then
        kv_env_log "PipeWire did not start:"
        cat "$log" >&2
        return 1
    fi
}

kv_env_start() {
    kv_env_dir=$(mktemp -d /tmp/kinovue-env.XXXXXX)
    chmod 0700 "$kv_env_dir"
    export XDG_RUNTIME_DIR=$kv_env_dir
    export PULSE_SERVER="unix:$kv_env_dir/pulse/native"
    unset WAYLAND_DISPLAY

    case ${KINOVUE_SOUND_SERVER:-pulseaudio} in
        pulseaudio) kv_env_start_bus env && kv_env_start_pulseaudio || return 1 ;;
        pipewire) kv_env_start_pipewire || return 1 ;;
        *)
            kv_env_log "unknown KINOVUE_SOUND_SERVER=$KINOVUE_SOUND_SERVER (pulseaudio or pipewire)"
            return 1
            ;;
    esac

    # An idle null sink buffers about 2 s of silence, so a new stream would see that much
    # latency; a client asking for 60 ms keeps the sink near a real card's latency.
    pacat --playback --latency-msec=60 --raw --format=s16le --rate=48000 --channels=2 \
        </dev/zero >/dev/null 2>&1 &
    kv_env_pacat_pid=$!

    # -displayfd lets Xvfb pick a free display and tells it once it accepts connections.
    Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp \
        3>"$kv_env_dir/display" </dev/null >"$kv_env_dir/xvfb.log" 2>&1 &
    kv_env_xvfb_pid=$!
    if ! kv_env_wait 150 test -s "$kv_env_dir/display"; then
        kv_env_log "Xvfb did not start:"
        cat "$kv_env_dir/xvfb.log" >&2
        return 1
    fi
    export DISPLAY=":$(head -n1 "$kv_env_dir/display")"

    if ! kill -0 "$kv_env_pacat_pid" 2>/dev/null; then
        kv_env_log "the silent PulseAudio client (pacat) exited"
        return 1
    fi
    kv_env_log "$(pactl info | sed -n 's/^Server Name: //p') at $PULSE_SERVER, Xvfb at DISPLAY=$DISPLAY"
}

kv_env_stop() {
    if [ -n "$kv_env_pacat_pid" ]; then
        kill -TERM "$kv_env_pacat_pid" 2>/dev/null || true
        wait "$kv_env_pacat_pid" 2>/dev/null || true
        kv_env_pacat_pid=
    fi
    if [ -n "$kv_env_dir" ] && [ -f "$kv_env_dir/pulse/pid" ] && ((${#kv_env_pw_pids[@]} == 0)); then
        kv_env_end_pid "$(cat "$kv_env_dir/pulse/pid")"
    fi
    # The PipeWire stack, last started first.
    local i
    for ((i = ${#kv_env_pw_pids[@]} - 1; i >= 0; i--)); do
        kill -TERM "${kv_env_pw_pids[i]}" 2>/dev/null || true
        wait "${kv_env_pw_pids[i]}" 2>/dev/null || true
    done
    kv_env_pw_pids=()
    if [ -n "$kv_env_bus_pid" ]; then
        kill -TERM "$kv_env_bus_pid" 2>/dev/null || true
        wait "$kv_env_bus_pid" 2>/dev/null || true
        kv_env_bus_pid=
    fi
    if [ -n "$kv_env_xvfb_pid" ]; then
        kill -TERM "$kv_env_xvfb_pid" 2>/dev/null || true
        wait "$kv_env_xvfb_pid" 2>/dev/null || true
        kv_env_xvfb_pid=
    fi
    if [ -n "$kv_env_dir" ]; then
        rm -rf "$kv_env_dir"
        kv_env_dir=
    fi
}

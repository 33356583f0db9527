#!/usr/bin/env bash
# Compares Kinovue with mpv and gst-play-1.0 playing generated H.264/AAC clips, beside what
# decoding alone costs. Usage: bench/run.sh [-n ROUNDS] [-s PLAY_SECONDS] [TOOL...]
#        TOOL: mpv gst-play kinovue kinovue-subs (all four by default)
#        KINOVUE_EXE=/path/to/kinovue bench/run.sh ...   measures that executable, no build
#
# Two runs per tool and round, under bench/frameprobe.cpp (its comment gives the method):
#   playback  the 1920x1080 30 fps clip: the longest time the painted frame stands still from
#             the first frame until 5 s after the start; then, with the screen left alone, CPU
#             seconds per second of playback over PLAY_SECONDS (10, at most 14: the clip is
#             20 s) of the player's process group, the X server (Xvfb) and the sound server
#             (PulseAudio) of the private environment, each read from /proc before and after;
#             peak resident memory (VmHWM) of the player at the end
#   start     the 320x240 clip: start to the first frame on screen, and which frame that is;
#             then, read every ms or so, how long frame 0 stays before the next frame replaces it
#             (a start is short when its first frame is not 0 or frame 0 stays under 30 ms of
#             its 33 ms: the probe's reads are good to about 3 ms)
# kinovue-subs is Kinovue's playback run (no start run) on the same 1080p clip with an MP4
# timed-text track whose two-line cues (Latin and Japanese) are on screen 90 % of the time:
# what showing subtitles costs, beside kinovue on the clip without them.
# and, as one more turn in each round, the decode-only floor: gst-launch-1.0 decoding the
# 1080p clip's video and sound to fakesink sync=true (in real time, nothing shown or played),
# its CPU per second over the same seconds of the clip.
# The turns rotate within each round, after one warm-up run each that is not counted. The table
# shows medians of ROUNDS (5) rounds (the worst gap, and every first frame number seen) and
# ratios against the floor and mpv. Everything runs on a private Xvfb and PulseAudio null sink
# (scripts/test-env.sh); the clips, the probe and the raw results are kept under build/bench.
# Run it on an otherwise idle machine.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

rounds=5
play=10
while getopts "n:s:h" opt; do
    case $opt in
        n) rounds=$OPTARG ;;
        s) play=$OPTARG ;;
        *) sed -n '3,5p' "$0" | sed 's/^# //'; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
tools=("$@")
((${#tools[@]})) || tools=(mpv gst-play kinovue kinovue-subs)
awk -v s="$play" 'BEGIN { exit !(s > 0 && s <= 14) }' || { printf 'bench: -s takes 1 to 14 seconds\n' >&2; exit 2; }

scripts/install-deps.sh --bench
out=$root/build/bench
mkdir -p "$out"

note() { printf 'bench: %s\n' "$*" >&2; }

# KINOVUE_EXE measures another build of the player instead of building ./build.
kinovue_exe=${KINOVUE_EXE:-}
if [ -z "$kinovue_exe" ]; then
    kinovue_exe=$root/build/src/app/kinovue
    if ! scripts/build.sh >"$out/build.log" 2>&1; then
        note "the build failed (log: $out/build.log); Kinovue is left out"
        kinovue_exe=
    fi
fi

media=$out/bench1080.mp4
small=$out/bench240.mp4
for clip in "$media:1920x1080" "$small:320x240"; do
    file=${clip%:*}
    if [ ! -f "$file" ] || [ bench/make_media.sh -nt "$file" ]; then
        note "generating $file"
        bench/make_media.sh "$file" "${clip##*:}"
    fi
done

# The 1080p clip again with a subtitle track: a cue of 1.8 s every 2 s.
subs=$out/bench1080subs.mp4
if [ ! -f "$subs" ] || [ "$media" -nt "$subs" ] || [ bench/run.sh -nt "$subs" ]; then
    note "generating $subs"
    for ((i = 0; i < 10; i++)); do
        printf '%d\n00:00:%02d,100 --> 00:00:%02d,900\nSubtitle line %d over the picture\n字幕の表示 %d 行目\n\n' \
            $((i + 1)) $((2 * i)) $((2 * i + 1)) $((i + 1)) $((i + 1))
    done >"$out/bench1080subs.srt"
    ffmpeg -hide_banner -loglevel error -y -i "$media" -i "$out/bench1080subs.srt" -map 0 -map 1 -c copy \
        -c:s mov_text -metadata:s:s:0 language=jpn -movflags +faststart "$subs.part.mp4"
    mv "$subs.part.mp4" "$subs"
fi

probe=$out/frameprobe
if [ ! -x "$probe" ] || [ bench/frameprobe.cpp -nt "$probe" ]; then
    g++ -std=c++20 -O2 -Wall -Wextra -o "$probe" bench/frameprobe.cpp -lX11 -lXext
fi

# Keep the tools that exist here.
runnable=()
for tool in "${tools[@]}"; do
    case $tool in
        mpv) command -v mpv >/dev/null && runnable+=(mpv) || note "mpv not found; skipped" ;;
        gst-play) command -v gst-play-1.0 >/dev/null && runnable+=(gst-play) || note "gst-play-1.0 not found; skipped" ;;
        kinovue | kinovue-subs)
            if [ -n "$kinovue_exe" ] && [ -x "$kinovue_exe" ]; then
                runnable+=("$tool")
            else
                note "Kinovue (${kinovue_exe:-$root/build/src/app/kinovue}) is not built; skipped"
            fi
            ;;
        *) note "unknown tool $tool; skipped" ;;
    esac
done
((${#runnable[@]})) || { note "nothing to measure"; exit 1; }

# shellcheck source=scripts/test-env.sh
source scripts/test-env.sh
cleanup() {
    rm -rf "$out"/kinovue-run.*
    kv_env_stop
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
kv_env_start

# The helper processes whose CPU is counted with each player's: the X server and the sound
# server (PulseAudio, or with KINOVUE_SOUND_SERVER=pipewire the PipeWire stack).
helpers=(--also "xvfb=$kv_env_xvfb_pid")
if ((${#kv_env_pw_pids[@]})); then
    for pid in "${kv_env_pw_pids[@]}"; do helpers+=(--also "sound=$pid"); done
else
    helpers+=(--also "sound=$(cat "$kv_env_dir/pulse/pid")")
fi

# Runs one tool under the probe: KIND playback (the 1080p clip, SECONDS of CPU window) or
# start (the 320x240 clip, first frame only); prints the probe's line.
measure() {
    local tool=$1 kind=$2 seconds=$3 log=$out/$1-$2.log clip=$media
    local -a probe_args=(--gaps-s 5 --play-s "$seconds" "${helpers[@]}")
    [ "$tool" = kinovue-subs ] && clip=$subs
    if [ "$kind" = start ]; then
        clip=$small
        probe_args=(--gaps-s 0 --play-s 0 --frame0)
    fi
    case $tool in
        mpv) "$probe" "${probe_args[@]}" --log "$log" -- \
            mpv --vo=x11 --no-config --geometry=892x645 "$clip" || true ;;
        gst-play) "$probe" "${probe_args[@]}" --log "$log" -- \
            gst-play-1.0 --videosink=ximagesink "$clip" || true ;;
        kinovue | kinovue-subs)
            # A fresh copy of the executable in its own folder keeps its own settings and list
            # there; the ini turns the start-up notice off.
            local dir
            dir=$(mktemp -d "$out/kinovue-run.XXXXXX")
            cp "$kinovue_exe" "$dir/kinovue"
            printf '[keikoku]\r\nOnOff=0\r\n' >"$dir/kinovue.ini"
            (cd "$dir" && "$probe" "${probe_args[@]}" --log "$log" -- ./kinovue "$clip") || true
            rm -rf "$dir"
            ;;
        floor) "$probe" --no-window --gaps-s 5 --play-s "$seconds" --log "$log" -- \
            gst-launch-1.0 -q filesrc location="$clip" ! qtdemux name=d \
            d.video_0 ! queue ! h264parse ! avdec_h264 ! fakesink sync=true \
            d.audio_0 ! queue ! aacparse ! avdec_aac ! fakesink sync=true || true ;;
    esac
}

# One turn: the tool's playback run and its start run (the floor has only the first).
turn() {
    local tool=$1 seconds=$2 line
    line=$(measure "$tool" playback "$seconds")
    printf '%s playback %s\n' "$tool" "$line"
    case $tool in floor | kinovue-subs) return ;; esac
    line=$(measure "$tool" start 0)
    printf '%s start %s\n' "$tool" "$line"
}

results=$out/results-$(date +%Y%m%d-%H%M%S).txt
turns=("${runnable[@]}" floor)
note "warm-up (not counted): ${turns[*]}"
for tool in "${turns[@]}"; do
    turn "$tool" 1 >/dev/null
done
n=${#turns[@]}
for ((r = 1; r <= rounds; r++)); do
    for ((k = 0; k < n; k++)); do
        tool=${turns[$(((r + k) % n))]}
        turn "$tool" "$play" | while read -r line; do
            note "round $r/$rounds $line"
            printf '%s\n' "$line" >>"$results"
        done
    done
done

# Medians per tool, the worst gap, the first frame numbers, ratios against the floor and mpv.
awk -v order="${runnable[*]} floor" '
function median(list,    v, m, i, j, t) {
    m = split(list, v, " ")
    if (m == 0) return "NA"
    for (i = 2; i <= m; i++)
        for (j = i; j > 1 && v[j - 1] + 0 > v[j] + 0; j--) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
    return m % 2 ? v[(m + 1) / 2] : (v[m / 2] + v[m / 2 + 1]) / 2
}
function num(fmt, v) { return v == "NA" ? "-" : sprintf(fmt, v) }
function ratio(a, b) { return (a == "NA" || b == "NA" || b == 0) ? "-" : sprintf("%.2f", a / b) }
{
    tool = $1; kind = $2; failed = 0
    delete f
    for (i = 3; i <= NF; i++)
        if (split($i, kv, "=") == 2) f[kv[1]] = kv[2]
    if (kind == "playback") {
        if (tool != "floor" && (f["first_frame_ms"] == "NA" || f["gap_ms"] == "NA")) failed = 1
        if (f["cpu_per_s"] == "NA") failed = 1
        if (!failed) {
            vals[tool, "cpu"] = vals[tool, "cpu"] " " f["cpu_per_s"]
            vals[tool, "rss"] = vals[tool, "rss"] " " f["peak_rss_mb"]
            if (tool != "floor") {
                vals[tool, "first1080"] = vals[tool, "first1080"] " " f["first_frame_ms"]
                vals[tool, "gap"] = vals[tool, "gap"] " " f["gap_ms"]
                if (!((tool, "gapmax") in worst) || f["gap_ms"] + 0 > worst[tool, "gapmax"] + 0) worst[tool, "gapmax"] = f["gap_ms"]
                if (f["xvfb_cpu_per_s"] != "NA" && f["sound_cpu_per_s"] != "NA") {
                    vals[tool, "x"] = vals[tool, "x"] " " f["xvfb_cpu_per_s"]
                    vals[tool, "sound"] = vals[tool, "sound"] " " f["sound_cpu_per_s"]
                    vals[tool, "total"] = vals[tool, "total"] " " (f["cpu_per_s"] + f["xvfb_cpu_per_s"] + f["sound_cpu_per_s"])
                }
            }
        }
    } else {
        if (f["first_frame_ms"] == "NA") failed = 1
        else {
            vals[tool, "start"] = vals[tool, "start"] " " f["first_frame_ms"]
            starts[tool]++
            if (f["first_index"] != "0" || f["frame0_ms"] == "NA" || f["frame0_ms"] + 0 < 30) short0[tool]++
            else vals[tool, "frame0"] = vals[tool, "frame0"] " " f["frame0_ms"]
            idx = f["first_index"]
            if (!((tool, idx) in seenIndex)) { seenIndex[tool, idx] = 1; indices[tool] = indices[tool] (indices[tool] == "" ? "" : ",") idx }
        }
    }
    runs[tool]++
    if (!failed) ok[tool]++
}
END {
    n = split(order, tools, " ")
    split("cpu rss first1080 gap x sound total start frame0", keys, " ")
    for (t = 1; t <= n; t++)
        for (k in keys) med[tools[t], keys[k]] = median(vals[tools[t], keys[k]])
    floor_cpu = med["floor", "cpu"]
    printf "%-12s %11s %11s %10s %10s %10s %8s %9s %9s %8s %8s %8s %10s %6s %8s %9s\n", "tool", "start ms", "first no.",
           "gap max", "gap med", "CPU own", "CPU X", "CPU sound", "CPU total", "/floor", "RSS MB", "RSS/mpv",
           "1080 ms", "runs", "short 0", "frame0 ms"
    for (t = 1; t <= n; t++) {
        x = tools[t]
        if (x == "floor") {
            printf "%-12s %11s %11s %10s %10s %10s %8s %9s %9s %8s %8s %8s %10s %6s %8s %9s\n", x, "-", "-", "-", "-",
                   num("%.3f", floor_cpu), "-", "-", num("%.3f", floor_cpu), "1.00", num("%.1f", med[x, "rss"]),
                   ratio(med[x, "rss"], med["mpv", "rss"]), "-", ok[x] + 0 "/" runs[x], "-", "-"
            continue
        }
        printf "%-12s %11s %11s %10s %10s %10s %8s %9s %9s %8s %8s %8s %10s %6s %8s %9s\n", x,
               num("%.0f", med[x, "start"]), indices[x] == "" ? "-" : indices[x],
               ((x, "gapmax") in worst) ? sprintf("%.0f", worst[x, "gapmax"]) : "-", num("%.0f", med[x, "gap"]),
               num("%.3f", med[x, "cpu"]), num("%.3f", med[x, "x"]), num("%.3f", med[x, "sound"]),
               num("%.3f", med[x, "total"]), ratio(med[x, "total"], floor_cpu),
               num("%.1f", med[x, "rss"]), ratio(med[x, "rss"], med["mpv", "rss"]),
               num("%.0f", med[x, "first1080"]), ok[x] + 0 "/" runs[x],
               starts[x] ? short0[x] + 0 "/" starts[x] : "-", num("%.0f", med[x, "frame0"])
    }
    if (med["kinovue", "total"] != "NA" && med["kinovue-subs", "total"] != "NA")
        printf "subtitles: CPU total %.3f with, %.3f without: %+.1f %%\n", med["kinovue-subs", "total"],
               med["kinovue", "total"], 100 * (med["kinovue-subs", "total"] / med["kinovue", "total"] - 1)
}' "$results" | tee "$results.table"
note "raw results: $results"

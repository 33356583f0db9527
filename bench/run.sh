#!/usr/bin/env bash
# Compares Kinovue with mpv and gst-play-1.0 playing a generated 1080p H.264/AAC clip.
# Usage: bench/run.sh [-n ROUNDS] [-s PLAY_SECONDS] [TOOL...]     TOOL: mpv gst-play kinovue
#        KINOVUE_EXE=/path/to/kinovue bench/run.sh ...   measures that executable, no build
#
# For each tool: time from process start to the first frame on screen, CPU seconds (user+sys
# of the player's process group) per second of playback over PLAY_SECONDS (10) after that
# first frame, and peak resident memory. The tools take turns within each round (the starting
# tool rotates), after one warm-up run each that is not counted; the table shows the median
# of ROUNDS (5) rounds and ratios against mpv. bench/frameprobe.cpp describes the method.
# Everything runs on a private Xvfb and PulseAudio null sink (scripts/test-env.sh); the clip,
# the probe and the raw results are kept under build/bench. Run it on an otherwise idle machine.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

rounds=5
play=10
while getopts "n:s:h" opt; do
    case $opt in
        n) rounds=$OPTARG ;;
        s) play=$OPTARG ;;
        *) sed -n '2,4p' "$0" | sed 's/^# //'; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
tools=("$@")
((${#tools[@]})) || tools=(mpv gst-play kinovue)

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
if [ ! -f "$media" ] || [ bench/make_media.sh -nt "$media" ]; then
    note "generating $media"
    bench/make_media.sh "$media"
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
        kinovue)
            if [ -n "$kinovue_exe" ] && [ -x "$kinovue_exe" ]; then
                runnable+=(kinovue)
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

# Runs one tool under the probe; prints the probe's line.
measure() {
    local tool=$1 seconds=$2 log=$out/$1.log
    case $tool in
        mpv) "$probe" --play-s "$seconds" --log "$log" -- \
            mpv --vo=x11 --no-config --geometry=892x645 "$media" || true ;;
        gst-play) "$probe" --play-s "$seconds" --log "$log" -- \
            gst-play-1.0 --videosink=ximagesink "$media" || true ;;
        kinovue)
            # A fresh copy of the executable in its own folder keeps its own settings and list
            # there; the ini turns the start-up notice off.
            local dir
            dir=$(mktemp -d "$out/kinovue-run.XXXXXX")
            cp "$kinovue_exe" "$dir/kinovue"
            printf '[keikoku]\r\nOnOff=0\r\n' >"$dir/kinovue.ini"
            (cd "$dir" && "$probe" --play-s "$seconds" --log "$log" -- ./kinovue "$media") || true
            rm -rf "$dir"
            ;;
    esac
}

results=$out/results-$(date +%Y%m%d-%H%M%S).txt
note "warm-up (not counted): ${runnable[*]}"
for tool in "${runnable[@]}"; do
    measure "$tool" 1 >/dev/null
done
n=${#runnable[@]}
for ((r = 1; r <= rounds; r++)); do
    for ((k = 0; k < n; k++)); do
        tool=${runnable[$(((r + k) % n))]}
        line=$(measure "$tool" "$play")
        note "round $r/$rounds $tool: $line"
        printf '%s %s\n' "$tool" "$line" >>"$results"
    done
done

# Medians per tool and ratios against mpv.
awk -v order="${runnable[*]}" '
function median(list,    v, m, i, j, t) {
    m = split(list, v, " ")
    if (m == 0) return "NA"
    for (i = 2; i <= m; i++)
        for (j = i; j > 1 && v[j - 1] + 0 > v[j] + 0; j--) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
    return m % 2 ? v[(m + 1) / 2] : (v[m / 2] + v[m / 2 + 1]) / 2
}
function num(fmt, v) { return v == "NA" ? "n/a" : sprintf(fmt, v) }
function ratio(a, b) { return (a == "NA" || b == "NA" || b == 0) ? "-" : sprintf("%.2f", a / b) }
{
    for (i = 2; i <= NF; i++) {
        if (split($i, kv, "=") != 2 || kv[2] == "NA") continue
        vals[$1, kv[1]] = vals[$1, kv[1]] " " kv[2]
    }
    runs[$1]++
    if ($2 !~ /=NA/ && $3 !~ /=NA/) ok[$1]++
}
END {
    n = split(order, tools, " ")
    split("first_frame_ms cpu_per_s peak_rss_mb poll_ms", keys, " ")
    for (t = 1; t <= n; t++)
        for (k = 1; k <= 4; k++) med[tools[t], keys[k]] = median(vals[tools[t], keys[k]])
    printf "%-9s %15s %16s %12s %11s %11s %11s %9s %6s\n", "tool", "first frame ms", "CPU s/video s",
           "peak RSS MB", "frame/mpv", "CPU/mpv", "RSS/mpv", "probe ms", "runs"
    for (t = 1; t <= n; t++) {
        x = tools[t]
        printf "%-9s %15s %16s %12s %11s %11s %11s %9s %6s\n", x,
               num("%.0f", med[x, "first_frame_ms"]), num("%.3f", med[x, "cpu_per_s"]),
               num("%.1f", med[x, "peak_rss_mb"]),
               ratio(med[x, "first_frame_ms"], med["mpv", "first_frame_ms"]),
               ratio(med[x, "cpu_per_s"], med["mpv", "cpu_per_s"]),
               ratio(med[x, "peak_rss_mb"], med["mpv", "peak_rss_mb"]),
               num("%.1f", med[x, "poll_ms"]), ok[x] + 0 "/" runs[x]
    }
}' "$results" | tee "$results.table"
note "raw results: $results"

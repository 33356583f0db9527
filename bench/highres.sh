#!/usr/bin/env bash
# High-resolution and high-rate playback: Kinovue beside mpv on 4K 30 fps and 1080p 60 fps
# clips, H.264 and HEVC, on an idle machine and with the cores busy.
# Usage: bench/highres.sh [-n ROUNDS] [-s SECONDS] [-w WORKERS] [-c CPUS] [TOOL...]
#        TOOL: kinovue mpv (both by default); WORKERS: stress-ng --cpu workers of the loaded runs (2)
#        CPUS: players and load run on these (taskset -c, e.g. 0,1: two cores of a bigger machine;
#        the decoders still count every processor online when they choose their threads)
#        KINOVUE_EXE=/path/to/kinovue bench/highres.sh ...   measures that executable, no build
#
# Clips (bench/make_media.sh, kept under build/bench): 12 s, the frame-number barcode along the
# top of every frame, an AAC stereo tone that beeps at every whole second. Each player plays
# each clip in its window of the usual size (the picture scaled into it) on the private Xvfb
# and PulseAudio null sink of scripts/test-env.sh, once quiet and once beside `stress-ng --cpu
# WORKERS`, under bench/frameprobe.cpp (its comment gives the method): from 2 s after the first
# frame, for SECONDS (8), the probe reads the barcode's rows of the window every 3 ms and
# records the sink's monitor with parec.
#   fps      distinct frame numbers painted per second (the clip's rate at most)
#   breaks   stretches of 2 ms or more of silence inside the tone (the sound broke up)
#   A/V      sound minus picture at each whole second: the beep's start in the recording
#            against the time that second's frame came on screen, both on the probe's clock;
#            median and half the range over the seconds (positive: the sound comes late); read
#            against the nearest beep, so an offset past half a second shows folded (a sound
#            1.73 s late reads as -270 ms)
#   drops    the player's own count of frames dropped, where it gives one (hook below)
# One more row per player, "fresh": the 1080p 60 fps H.264 clip played first thing on a sound
# server just started (its sink never used), as on a desktop where nothing has played yet; each
# player gets a new environment for it. The other rows follow a warm-up run each.
# The table shows medians over ROUNDS (1) rounds (runs: counted / made; a loaded run whose load
# ended early is not counted); raw lines stay in build/bench.
# Run it on an otherwise idle machine.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

rounds=1
seconds=8
workers=2
pin=()
while getopts "n:s:w:c:h" opt; do
    case $opt in
        n) rounds=$OPTARG ;;
        s) seconds=$OPTARG ;;
        w) workers=$OPTARG ;;
        c) pin=(taskset -c "$OPTARG") ;;
        *) sed -n '4,8p' "$0" | sed 's/^# //'; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
tools=("$@")
((${#tools[@]})) || tools=(kinovue mpv)
awk -v s="$seconds" 'BEGIN { exit !(s > 0 && s <= 9) }' || { printf 'highres: -s takes 1 to 9 seconds\n' >&2; exit 2; }

scripts/install-deps.sh --bench
out=$root/build/bench
mkdir -p "$out"
note() { printf 'highres: %s\n' "$*" >&2; }

kinovue_exe=${KINOVUE_EXE:-}
if [ -z "$kinovue_exe" ]; then
    kinovue_exe=$root/build/src/app/kinovue
    if ! scripts/build.sh >"$out/build.log" 2>&1; then
        note "the build failed (log: $out/build.log); Kinovue is left out"
        kinovue_exe=
    fi
fi

# name:size:fps:codec
clips=(hr2160p30-h264:3840x2160:30:h264 hr2160p30-hevc:3840x2160:30:hevc
       hr1080p60-h264:1920x1080:60:h264 hr1080p60-hevc:1920x1080:60:hevc)
for spec in "${clips[@]}"; do
    IFS=: read -r name size fps codec <<<"$spec"
    file=$out/$name.mp4
    if [ ! -f "$file" ] || [ bench/make_media.sh -nt "$file" ]; then
        note "generating $file"
        bench/make_media.sh "$file" "$size" "$fps" "$codec" 12
    fi
done

probe=$out/frameprobe
if [ ! -x "$probe" ] || [ bench/frameprobe.cpp -nt "$probe" ]; then
    g++ -std=c++20 -O2 -Wall -Wextra -o "$probe" bench/frameprobe.cpp -lX11 -lXext
fi

runnable=()
for tool in "${tools[@]}"; do
    case $tool in
        mpv) command -v mpv >/dev/null && runnable+=(mpv) || note "mpv not found; skipped" ;;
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
command -v stress-ng >/dev/null || { note "stress-ng not found"; exit 1; }

# shellcheck source=scripts/test-env.sh
source scripts/test-env.sh
stress_pid=
# The load runs for the whole loaded part; one that ended early (seen now and then, cause
# unknown) is started again before the next run, and a run it did not last through says so.
start_stress() {
    if [ -z "$stress_pid" ] || ! kill -0 "$stress_pid" 2>/dev/null; then
        [ -n "$stress_pid" ] && wait "$stress_pid" 2>/dev/null
        "${pin[@]}" stress-ng --cpu "$workers" --timeout 3600 --quiet &
        stress_pid=$!
    fi
}
stop_stress() {
    if [ -n "$stress_pid" ]; then
        kill -TERM "$stress_pid" 2>/dev/null || true
        wait "$stress_pid" 2>/dev/null || true
        stress_pid=
    fi
}
cleanup() {
    stop_stress
    rm -rf "$out"/kinovue-hr.*
    kv_env_stop
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
kv_env_start

# The player's own count of dropped frames from its log, or "-". Kinovue gives none yet: when
# it does, read it here from "$1" (the player's output); mpv's is not read either (its status
# line counts frames its own way).
drops() {
    printf -- '-'
}

# One run: prints the probe's line.
measure() {
    local tool=$1 clip=$2 fps=$3 log=$out/highres-$1.log line
    # The probe reads every 3 ms, ahead of the load (the player runs at the usual priority).
    local -a probe_args=(--gaps-s 0 --play-s 0 --skip-s 2 --paint-s "$seconds" --fps "$fps" --poll-ms 3
                         --monitor spk.monitor --nice -5 --log "$log")
    case $tool in
        mpv) line=$("$probe" "${probe_args[@]}" -- "${pin[@]}" mpv --vo=x11 --no-config --geometry=892x645 "$clip") || true ;;
        kinovue)
            local dir
            dir=$(mktemp -d "$out/kinovue-hr.XXXXXX")
            cp "$kinovue_exe" "$dir/kinovue"
            printf '[keikoku]\r\nOnOff=0\r\n' >"$dir/kinovue.ini"
            line=$(cd "$dir" && "$probe" "${probe_args[@]}" -- "${pin[@]}" ./kinovue "$clip") || true
            rm -rf "$dir"
            ;;
    esac
    printf '%s drops=%s\n' "$line" "$(drops "$log")"
}

results=$out/highres-$(date +%Y%m%d-%H%M%S).txt
for tool in "${runnable[@]}"; do
    kv_env_stop
    kv_env_start
    line=$(measure "$tool" "$out/hr1080p60-h264.mp4" 60)
    note "fresh sound server, hr1080p60-h264 $tool: $line"
    printf '%s %s %s %s\n' hr1080p60-h264 fresh "$tool" "$line" >>"$results"
done
note "warm-up (not counted)"
for tool in "${runnable[@]}"; do
    measure "$tool" "$out/hr1080p60-h264.mp4" 60 >/dev/null
done
n=${#runnable[@]}
for ((r = 1; r <= rounds; r++)); do
    for load in quiet loaded; do
        for spec in "${clips[@]}"; do
            IFS=: read -r name size fps codec <<<"$spec"
            for ((k = 0; k < n; k++)); do
                tool=${runnable[$(((r + k) % n))]}
                [ "$load" = loaded ] && start_stress
                line=$(measure "$tool" "$out/$name.mp4" "$fps")
                if [ "$load" = loaded ] && ! kill -0 "$stress_pid" 2>/dev/null; then
                    line+=" load_lost=yes"
                fi
                note "round $r/$rounds $load $name $tool: $line"
                printf '%s %s %s %s\n' "$name" "$load" "$tool" "$line" >>"$results"
            done
        done
        stop_stress
    done
done

# Medians per clip, load and tool.
awk -v order="${runnable[*]}" '
function median(list,    v, m, i, j, t) {
    m = split(list, v, " ")
    if (m == 0) return "NA"
    for (i = 2; i <= m; i++)
        for (j = i; j > 1 && v[j - 1] + 0 > v[j] + 0; j--) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
    return m % 2 ? v[(m + 1) / 2] : (v[m / 2] + v[m / 2 + 1]) / 2
}
function num(fmt, v) { return v == "NA" ? "-" : sprintf(fmt, v) }
{
    key = $1 SUBSEP $2 SUBSEP $3
    if (!(key in seen)) { seen[key] = 1; keys[++nkeys] = key }
    if (!(($1) in clipSeen)) { clipSeen[$1] = 1; clipsOrder[++nclips] = $1 }
    delete f
    for (i = 4; i <= NF; i++)
        if (split($i, kv, "=") == 2) f[kv[1]] = kv[2]
    runs[key]++
    if (f["paint_fps"] == "" || f["paint_fps"] == "NA" || f["load_lost"] == "yes") next
    ok[key]++
    fpsv[key] = fpsv[key] " " f["paint_fps"]
    if (f["breaks"] != "NA") brk[key] = brk[key] " " f["breaks"]
    if (f["av_ms"] != "NA") { av[key] = av[key] " " f["av_ms"]; spr[key] = spr[key] " " f["av_spread_ms"] }
    drop[key] = f["drops"]
}
END {
    printf "%-16s %-7s %-8s %8s %7s %16s %6s %5s\n", "clip", "load", "player", "fps", "breaks", "A/V ms", "drops", "runs"
    nt = split(order, tools, " ")
    for (c = 1; c <= nclips; c++)
        for (l = 1; l <= 3; l++) {
            load = l == 1 ? "fresh" : l == 2 ? "quiet" : "loaded"
            for (t = 1; t <= nt; t++) {
                key = clipsOrder[c] SUBSEP load SUBSEP tools[t]
                if (!(key in runs)) continue
                a = median(av[key]); s = median(spr[key])
                printf "%-16s %-7s %-8s %8s %7s %16s %6s %5s\n", clipsOrder[c], load, tools[t],
                       num("%.1f", median(fpsv[key])), num("%.0f", median(brk[key])),
                       a == "NA" ? "-" : sprintf("%+.0f ± %.0f", a, s), drop[key] == "" ? "-" : drop[key],
                       ok[key] + 0 "/" runs[key]
            }
        }
}' "$results" | tee "$results.table"
note "raw results: $results"

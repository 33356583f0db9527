#!/usr/bin/env bash
# Runs every benchmark in one go and writes a report: docs/bench/report.md (tables, the goals
# and whether they are met) and docs/bench/report.png (a chart), with Kinovue's figures beside
# the peers' measured in the same run.
# Usage: bench/report.sh [-q] [-o DIR] [-r RAW]
#   -q       quick: fewer rounds and trials (a check that everything runs, not figures to keep)
#   -o DIR   write the report there instead of docs/bench
#   -r RAW   measure nothing: write the report again from an earlier run's raw outputs
#
# Parts, in order (each script's own comment says how it measures):
#   bench/run.sh        mpv, gst-play-1.0 and Kinovue interleaved: playback CPU per video
#                       second with the X and sound servers' share, the decode-only floor
#                       beside it, peak memory, the longest stand-still of the picture in the
#                       first 5 s, start to first frame on a 320x240 clip and which frame it is
#   bench/capture.sh    exact still capture in each mode beside a fresh ffmpeg process per
#                       frame; hover preview along a one-pixel sweep and at random jumps
#   bench/steps.sh      frame steps forward (one, ten) and back (after a settled pause, thirty
#                       in a row), progress-bar seek (paused)
#   bench/transport.sh  5.0x playback, the picture after a start on an idle sink, a refused file
#   bench/audio.sh      the level meter's idle CPU cost; pitch at 0.5x, 2x, 5x
#   bench/highres.sh    4K 30 fps and 1080p 60 fps, H.264 and HEVC, Kinovue beside mpv, quiet and
#                       loaded: frames painted per second, breaks in the sound, sound against picture
# Raw outputs are kept in build/bench/report-<time>/. Takes about 25 minutes; run it on an
# otherwise idle machine.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

quick=0
dest=$root/docs/bench
reuse=
while getopts "qo:r:h" opt; do
    case $opt in
        r) reuse=$(cd "$OPTARG" && pwd) ;;
        q) quick=1 ;;
        o) dest=$OPTARG ;;
        *) sed -n '5,8p' "$0" | sed 's/^# //'; exit 2 ;;
    esac
done
if ((quick)); then
    rounds=2 trials=5 idle=10 idle_rounds=1 hr_rounds=1
else
    rounds=5 trials=20 idle=30 idle_rounds=3 hr_rounds=2
fi

note() { printf 'report: %s\n' "$*" >&2; }

scripts/install-deps.sh --bench
build=$root/build
if [ -n "$reuse" ]; then
    raw=$reuse
    mkdir -p "$dest"
else
    raw=$build/bench/report-$(date +%Y%m%d-%H%M%S)
    mkdir -p "$raw" "$dest"
    note "building"
    scripts/build.sh >/dev/null

    started=$(date +%s)
    note "players (bench/run.sh -n $rounds)"
    KINOVUE_EXE=$build/src/app/kinovue bench/run.sh -n "$rounds" >"$raw/players.txt" 2>"$raw/players.log"
    note "capture and hover (bench/capture.sh)"
    bench/capture.sh "$build" >"$raw/capture.txt" 2>"$raw/capture.log"
    note "frame steps (bench/steps.sh -n $trials)"
    KINOVUE_BUILD=$build bench/steps.sh -n "$trials" >"$raw/steps.txt" 2>"$raw/steps.log" ||
        note "frame steps: some steps were wrong or missing (see $raw/steps.txt)"
    note "transport (bench/transport.sh -n $rounds)"
    KINOVUE_BUILD=$build bench/transport.sh -n "$rounds" >"$raw/transport.txt" 2>"$raw/transport.log" ||
        note "transport: some figures had no result (see $raw/transport.txt)"
    note "sound (bench/audio.sh $idle $idle_rounds)"
    KINOVUE_BUILD=$build bench/audio.sh "$idle" "$idle_rounds" >"$raw/audio.txt" 2>"$raw/audio.log"
    note "high resolution (bench/highres.sh -n $hr_rounds)"
    KINOVUE_EXE=$build/src/app/kinovue bench/highres.sh -n "$hr_rounds" >"$raw/highres.txt" 2>"$raw/highres.log" ||
        note "high resolution: no table (see $raw/highres.log)"
    minutes=$((($(date +%s) - started + 30) / 60))
    # What the header says of the run, for a report written again with -r.
    {
        echo "minutes=$minutes"
        echo "measured_at='$(date -u '+%Y-%m-%d %H:%M UTC')'"
        echo "commit=$(git rev-parse --short HEAD 2>/dev/null || echo unknown)"
        echo "dirty='$(git status --porcelain --untracked-files=no 2>/dev/null | grep -q . && echo " (with uncommitted changes)" || true)'"
        echo "load='$(cut -d' ' -f1-3 /proc/loadavg)'"
    } >"$raw/run.env"
fi
# shellcheck disable=SC1091 # written by the run that measured
source "$raw/run.env"

# Every figure as key=value, from the tables the scripts print.
figures=$raw/figures.txt
{
    awk '$1 ~ /^(mpv|gst-play|kinovue|kinovue-subs|floor)$/ {
        split("start index gapmax gapmed cpu x sound total floorratio rss rssratio first1080 runs short0 frame0", k, " ")
        for (i = 1; i <= 15; i++) printf "play.%s.%s=%s\n", $1, k[i], $(i + 1) }' "$raw/players.txt"
    awk '$1 == "capture" { printf "capture.%s=%s\ncapture.%s.exact=%s\n", $2, $3, $2, $5 }
         $1 == "hover" { printf "hover.%s=%s\nhover.%s.exact=%s\n", $2, $3, $2, $5 }' "$raw/capture.txt"
    awk -F'  +' '/^(forward|back|progress)/ && NF >= 5 {
        key = $1; gsub(/[ ,-]+/, "_", key)
        printf "step.%s.name=%s\n", key, $1
        printf "step.%s=%s\nstep.%s.p90=%s\nstep.%s.runs=%s\nstep.%s.failures=%s\n", key, $2, key, $3, key, $4, key, $5 }
         /^thirty back steps all exact:/ { split($0, w, " "); printf "step.thirty.exact=%s/%s\n", w[6], w[8] }' \
        "$raw/steps.txt"
    awk -F'  +' '$1 != "figure" && NF >= 5 && $5 ~ /^[0-9]+$/ {
        key = ++n; printf "transport.%s.name=%s\n", key, $1
        printf "transport.%s=%s\ntransport.%s.max=%s\ntransport.%s.runs=%s\ntransport.%s.failures=%s\n", key, $2, key, $3, key, $4, key, $5 }' \
        "$raw/transport.txt"
    awk '/with meter/ { printf "meter.with=%s\n", $(NF - 3) } /without meter/ { printf "meter.without=%s\n", $(NF - 3) }
         /meter cost/ { printf "meter.cost=%s\n", $3 }
         /rate .*x:/ { r = $2; sub(":", "", r); printf "pitch.%s=%s\n", r, $3 }' "$raw/audio.txt"
} | sed 's/(//g; s/%//g' >"$figures"

get() { awk -F= -v k="$1" '$1 == k { print $2; found = 1 } END { if (!found) print "n/a" }' "$figures"; }
num() { awk -v v="$1" 'BEGIN { exit !(v ~ /^-?[0-9.]+$/) }'; }
# ratio A B: A / B to two places, or n/a.
ratio() { if num "$1" && num "$2" && awk -v b="$2" 'BEGIN { exit !(b != 0) }'; then awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; else echo n/a; fi; }
# verdict A OP B: met / not met / n/a.
verdict() {
    if num "$1" && num "$3"; then
        awk -v a="$1" -v b="$3" -v op="$2" 'BEGIN { ok = op == "<" ? a < b : a <= b; print ok ? "met" : "**not met**" }'
    else
        echo n/a
    fi
}

# calc EXPR A [B]: an awk expression of one or two figures (a, b) to one place, or n/a.
calc() {
    local expr=$1 a=$2 b=${3:-0}
    if num "$a" && num "$b"; then awk -v a="$a" -v b="$b" "BEGIN { printf \"%.1f\", $expr }"; else echo n/a; fi
}
# both VERDICT VERDICT: met when both are.
both() {
    if [ "$1" = met ] && [ "$2" = met ]; then
        echo met
    elif [ "$1" = n/a ] || [ "$2" = n/a ]; then
        echo n/a
    else
        echo "**not met**"
    fi
}
# exact FAILURES: met when nothing failed.
exact() { if num "$1"; then verdict "$1" "<=" 0; else echo n/a; fi; }

# The players' figures the goals and the chart use, as p_<tool>_<key> (gst-play as gst_play).
p_kinovue_start=$(get play.kinovue.start) p_kinovue_index=$(get play.kinovue.index)
p_kinovue_gapmax=$(get play.kinovue.gapmax) p_kinovue_cpu=$(get play.kinovue.cpu) p_kinovue_x=$(get play.kinovue.x)
p_kinovue_sound=$(get play.kinovue.sound) p_kinovue_total=$(get play.kinovue.total) p_kinovue_rss=$(get play.kinovue.rss)
p_mpv_start=$(get play.mpv.start) p_mpv_total=$(get play.mpv.total) p_mpv_rss=$(get play.mpv.rss)
p_gst_play_start=$(get play.gst-play.start) p_gst_play_total=$(get play.gst-play.total) p_gst_play_rss=$(get play.gst-play.rss)
p_subs_total=$(get play.kinovue-subs.total)
floor_cpu=$(get play.floor.cpu) floor_rss=$(get play.floor.rss) floor_runs=$(get play.floor.runs)
ff=$(get capture.ffmpeg)
fwd=$(get step.forward_1_frame_not_cached) fwd_cached=$(get step.forward_1_frame_cached)
fwd10=$(get step.forward_10_frames) back=$(get step.back_1_frame_after_seek)
back_pause=$(get step.back_1_frame_after_pause)
back30=$(get step.back_1_frame_x30_settled) seek=$(get step.progress_bar_seek)
thirty_exact=$(get step.thirty.exact)
sweep=$(get hover.sweep) jump=$(get hover.jump)
meter=$(get meter.cost)
two_fwd=$(calc "2 * a" "$fwd")
seek_goal=112.7 # 0.8 x 140.9 ms, the median of the report made on 2026-12-16 at 01:26 UTC
cpu_goal=$(awk -v a="$floor_cpu" 'BEGIN { if (a ~ /^[0-9.]+$/) printf "%.3f", 1.5 * a; else print "n/a" }')
capture_goal=$(calc "0.7 * a" "$ff")
subs_goal=$(awk -v a="$p_kinovue_total" 'BEGIN { if (a ~ /^[0-9.]+$/) printf "%.3f", 1.1 * a; else print "n/a" }')
subs_more=$(awk -v a="$p_subs_total" -v b="$p_kinovue_total" 'BEGIN {
    if (a ~ /^[0-9.]+$/ && b ~ /^[0-9.]+$/ && b > 0) printf "%+.1f %%", 100 * (a / b - 1); else print "n/a" }')
slowest_capture=$(for m in VMR9 VMR7 VIDEO MEDIA; do get "capture.$m"; done | sort -g | tail -1)
# 0 when every trial had all thirty steps back exact.
thirty_missed=$(awk -v e="$thirty_exact" 'BEGIN {
    print (e ~ /^[0-9]+\/[0-9]+$/ && split(e, p, "/") == 2 && p[2] > 0) ? p[2] - p[1] : "n/a" }')
first_zero=$(if [ "$p_kinovue_index" = 0 ]; then echo met; elif [ "$p_kinovue_index" = n/a ] || [ "$p_kinovue_index" = - ]; then echo n/a; else echo "**not met**"; fi)

cpu_model=$(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo)

report=$dest/report.md
{
    echo "# Kinovue benchmark report"
    echo
    echo "Made by \`bench/report.sh\`$( ((quick)) && echo ' -q (quick run: few rounds, figures not for keeping)') on $measured_at, commit \`$commit\`$dirty,"
    echo "in $minutes minutes. Machine: $(nproc) cores ($cpu_model), no GPU, Xvfb and a PulseAudio null sink;"
    echo "load average at the end $load. Every figure below was measured in this one run."
    echo
    echo "![Benchmark chart](report.png)"
    echo
    echo "## Goals"
    echo
    echo "| goal | measured | |"
    echo "|---|---|---|"
    echo "| one frame forward (Alt+Right), not cached: median ≤ 25 ms | $fwd ms | $(verdict "$fwd" "<=" 25) |"
    echo "| ten frames forward (Right): median ≤ 80 ms | $fwd10 ms | $(verdict "$fwd10" "<=" 80) |"
    echo "| first frame back (Alt+Left) once a progress-bar seek or a pause has settled for 0.5 s: median ≤ 2 × forward | after a seek $back ms, after a pause $back_pause ms, vs 2 × $fwd ms | $(both "$(verdict "$back" "<=" "$two_fwd")" "$(verdict "$back_pause" "<=" "$two_fwd")") |"
    echo "| thirty frames back in a row after 0.5 s of rest: every one exact, median ≤ 2 × forward | $back30 ms vs $two_fwd ms; all thirty exact in $thirty_exact trials | $(both "$(verdict "$back30" "<=" "$two_fwd")" "$(exact "$thirty_missed")") |"
    echo "| progress-bar seek to a random place, exact: median ≤ 0.8 × 140.9 ms = $seek_goal ms | $seek ms, $(get step.progress_bar_seek.failures) failed | $(both "$(verdict "$seek" "<=" "$seek_goal")" "$(exact "$(get step.progress_bar_seek.failures)")") |"
    echo "| playback CPU per video second, player + X server + sound server: ≤ 1.5 × the decode-only floor | $p_kinovue_cpu + $p_kinovue_x + $p_kinovue_sound = $p_kinovue_total vs 1.5 × $floor_cpu = $cpu_goal | $(verdict "$p_kinovue_total" "<=" "$cpu_goal") |"
    echo "| playback CPU with a subtitle on screen 90 % of the time: ≤ 1.1 × without (player + X + sound) | $p_subs_total vs $p_kinovue_total ($subs_more) | $(verdict "$p_subs_total" "<=" "$subs_goal") |"
    echo "| peak memory while playing ≤ mpv's | $p_kinovue_rss MB vs $p_mpv_rss MB | $(verdict "$p_kinovue_rss" "<=" "$p_mpv_rss") |"
    echo "| start to first frame, 320×240 clip: ≤ gst-play's, and the first frame painted is frame 0 | $p_kinovue_start ms vs $p_gst_play_start ms; first frame $p_kinovue_index | $(both "$(verdict "$p_kinovue_start" "<=" "$p_gst_play_start")" "$first_zero") |"
    echo "| at a start, frame 0 stays on screen its whole frame time (33 ms) before frame 1 | short in $(get play.kinovue.short0) starts; median $(get play.kinovue.frame0) ms | $(case $(get play.kinovue.short0) in 0/*) echo met ;; n/a) echo n/a ;; *) echo "**not met**" ;; esac) |"
    echo "| painted frames in the first 5 s after a start with a file: no gap over 100 ms | longest $p_kinovue_gapmax ms | $(verdict "$p_kinovue_gapmax" "<=" 100) |"
    echo "| capture median at most 0.7 × ffmpeg's, every mode | slowest mode $slowest_capture ms vs $capture_goal ms | $(verdict "$slowest_capture" "<=" "$capture_goal") |"
    echo "| hover sweep median under 30 ms | $sweep ms | $(verdict "$sweep" "<" 30) |"
    echo "| level meter under 1 % of a core while idle | $meter % | $(verdict "$meter" "<" 1) |"
    echo
    echo "## Playback against other players"
    echo
    echo "Each player in a window under Xvfb, medians of $rounds interleaved rounds (\`bench/run.sh\`)."
    echo "Playback: a generated 20 s 1920×1080 30 fps H.264/AAC clip (keyframe every 2 s). From the first"
    echo "frame until 5 s after the start the picture is read back every few ms; the gap is the longest"
    echo "time one frame number stayed on screen (worst and median of the rounds). Then, with the screen"
    echo "left alone, CPU over the next 10 s: the player's processes, the X server and the sound server,"
    echo "in CPU seconds per second of video. The floor is \`gst-launch-1.0\` decoding the same clip's video"
    echo "and sound to \`fakesink sync=true\` over the same seconds. Start: a 320×240 clip of the same kind,"
    echo "from the start of the process to its first frame on screen, and that frame's number (every number"
    echo "seen over the rounds); the 1080p clip's first frame is given beside it."
    echo
    echo "| player | CPU s per video s: player + X + sound = total | × floor | peak RSS (MB) | gap, worst / median (ms) | start, 320×240 (ms) | first frame | frame 0 short / its time (ms) | start, 1080p (ms) | runs |"
    echo "|---|---|---|---|---|---|---|---|---|---|"
    echo "| decode-only floor | $floor_cpu | 1.00 | $floor_rss | | | | | | $floor_runs |"
    for t in mpv gst-play kinovue; do
        case $t in
            mpv) name="mpv \`--vo=x11\`" ;;
            gst-play) name="gst-play-1.0 \`--videosink=ximagesink\`" ;;
            kinovue) name="**Kinovue**" ;;
        esac
        f() { get "play.$t.$1"; }
        echo "| $name | $(f cpu) + $(f x) + $(f sound) = $(f total) | $(f floorratio) | $(f rss) ($(f rssratio) × mpv) | $(f gapmax) / $(f gapmed) | $(f start) | $(f index) | $(f short0) / $(f frame0) | $(f first1080) | $(f runs) |"
    done
    echo
    echo "## Capture and hover preview"
    echo
    echo "Still capture at 20 fixed pseudo-random times in each capture mode, timed inside the player, beside"
    echo "a fresh \`ffmpeg -ss T -i FILE -frames:v 1\` process per frame; hover preview over a 759-pixel bar"
    echo "one pixel per movement, and at 20 random jumps (\`bench/capture.sh\`). Exact = the frame's barcode"
    echo "matches the asked time."
    echo
    echo "| what | median (ms) | × ffmpeg | exact |"
    echo "|---|---|---|---|"
    echo "| ffmpeg, fresh process | $ff | 1.00 | $(get capture.ffmpeg.exact) |"
    for m in VMR9 VMR7 VIDEO MEDIA; do
        echo "| Kinovue capture, $m | $(get "capture.$m") | $(ratio "$(get "capture.$m")" "$ff") | $(get "capture.$m.exact") |"
    done
    echo "| Kinovue hover, sweep | $sweep | | $(get hover.sweep.exact) |"
    echo "| Kinovue hover, jump | $jump | | $(get hover.jump.exact) |"
    echo
    echo "## Frame steps"
    echo
    echo "The real window, paused on the 1080p clip, $trials random places F (\`bench/steps.sh\`): a progress-bar"
    echo "click, 0.5 s of rest, Alt+Left (to F-1), Alt+Right twice (F, shown a moment ago; F+1), Right"
    echo "(F+11), 0.5 s of rest, thirty Alt+Left in a row; then Space (play six frames on), Space (pause at"
    echo "frame P), 0.5 s of rest, Alt+Left (to P-1). Each step is timed until the painted panel shows"
    echo "the expected frame; it fails when another frame shows on the way or the expected one does not"
    echo "come within 5 s (the rest of that trial is then left out)."
    echo
    echo "| operation | median (ms) | 90th percentile (ms) | runs | failures |"
    echo "|---|---|---|---|---|"
    for k in forward_1_frame_not_cached forward_1_frame_cached forward_10_frames back_1_frame_after_seek \
        back_1_frame_after_pause back_1_frame_x30_settled progress_bar_seek; do
        echo "| $(get "step.$k.name") | $(get "step.$k") | $(get "step.$k.p90") | $(get "step.$k.runs") | $(get "step.$k.failures") |"
    done
    echo
    echo "All thirty steps back exact in $thirty_exact trials."
    echo
    echo "## Transport"
    echo
    echo "The real window on the test fixtures, $rounds rounds (\`bench/transport.sh\`; its driver's comment says"
    echo "how each figure is taken)."
    echo
    echo "| figure | median (ms) | max (ms) | runs | failures |"
    echo "|---|---|---|---|---|"
    for ((k = 1; k <= $(grep -c '^transport\.[0-9]*\.name=' "$figures"); k++)); do
        echo "| $(get "transport.$k.name") | $(get "transport.$k") | $(get "transport.$k.max") | $(get "transport.$k.runs") | $(get "transport.$k.failures") |"
    done
    echo
    echo "## Sound"
    echo
    echo "Idle CPU with nothing open, $idle s after start-up, median of $idle_rounds, beside a build without the"
    echo "level meter (\`bench/audio.sh\`): with meter $(get meter.with) %, without $(get meter.without) % of one core."
    echo "Pitch of a 440 Hz tone: $(get pitch.0.5x) Hz at 0.5×, $(get pitch.2.0x) Hz at 2×, $(get pitch.5.0x) Hz at 5×."
    echo
    echo "## High resolution"
    echo
    echo "Each player in its window of the usual size, the picture scaled into it (\`bench/highres.sh\`): 12 s clips,"
    echo "8 s from 2 s after the first frame, quiet and beside \`stress-ng --cpu 2\`. fps: distinct frames painted per"
    echo "second; breaks: stretches of silence inside the tone in the sink's monitor; A/V: sound minus picture at each"
    echo "whole second's beep (median ± half the range; positive: the sound comes late)."
    echo
    if [ -s "$raw/highres.txt" ]; then
        echo "| clip | load | player | fps | breaks | A/V (ms) | drops | runs |"
        echo "|---|---|---|---|---|---|---|---|"
        awk '$1 ~ /^hr/ { av = ""; for (i = 6; i <= NF - 2; i++) av = av (av == "" ? "" : " ") $i
            printf "| %s | %s | %s | %s | %s | %s | %s | %s |\n", $1, $2, $3, $4, $5, av, $(NF - 1), $NF }' "$raw/highres.txt"
    else
        echo "Not measured in this run."
    fi
    echo
    echo "Raw outputs of this run: \`${raw#"$root"/}/\`."
} >"$report"

# The chart: one panel per measure, Kinovue in its own colour.
dat=$raw/chart
mkdir -p "$dat"
printf 'mpv %s\ngst-play %s\nKinovue %s\n' "$p_mpv_start" "$p_gst_play_start" "$p_kinovue_start" >"$dat/first"
printf 'floor %s\nmpv %s\ngst-play %s\nKinovue %s\n' "$floor_cpu" "$p_mpv_total" "$p_gst_play_total" \
    "$p_kinovue_total" >"$dat/cpu"
printf 'mpv %s\ngst-play %s\nKinovue %s\n' "$p_mpv_rss" "$p_gst_play_rss" "$p_kinovue_rss" >"$dat/rss"
{
    echo "ffmpeg $ff"
    for m in VMR9 VMR7 VIDEO MEDIA; do echo "Kinovue-$m $(get "capture.$m")"; done
} >"$dat/capture"
printf '%s\n' "step-fwd $fwd" "step-fwd-cached $fwd_cached" "step-fwd-10 $fwd10" "step-back-seek $back" \
    "step-back-pause $back_pause" "step-back-x30 $back30" "seek $seek" "hover-sweep $sweep" "hover-jump $jump" \
    >"$dat/latency"
printf 'with-meter %s\nwithout-meter %s\n' "$(get meter.with)" "$(get meter.without)" >"$dat/idle"
sed -i 's/ n\/a$/ NaN/; s/ -$/ NaN/' "$dat"/*
# A goal line's height, 0 (on the axis) when the goal is unknown.
level() { if num "$1"; then echo "$1"; else echo 0; fi; }

gnuplot <<EOF
set terminal pngcairo size 1500,900 font "DejaVu Sans,10"
set output "$dest/report.png"
set multiplot layout 2,3 title "Kinovue against peers, $(date -u +%Y-%m-%d) ($(nproc) cores, Xvfb, no GPU)"
set style fill solid 0.8 border -1
set boxwidth 0.6
set yrange [0:*]
set offsets 0, 0, graph 0.12, 0
set grid ytics
unset key
set xtics rotate by -30 noenhanced
colour(name) = (strstrt(name, "Kinovue") > 0 || strstrt(name, "hover") > 0 || strstrt(name, "step") > 0 || strstrt(name, "seek") > 0 || strstrt(name, "meter") > 0) ? 0x2f6fb0 : 0x9a9a9a
set title "Start to first frame, 320x240 clip (ms; goal: <= gst-play)"
plot "$dat/first" using 0:2:(colour(stringcolumn(1))):xtic(1) with boxes lc rgb variable, "" using 0:2:2 with labels offset 0,0.8
set title "Playback CPU s per video s, player + X + sound (goal: <= 1.5 x floor)"
set arrow 1 from graph 0, first $(level "$cpu_goal") to graph 1, first $(level "$cpu_goal") nohead dt 2 lc rgb "#c03030"
plot "$dat/cpu" using 0:2:(colour(stringcolumn(1))):xtic(1) with boxes lc rgb variable, "" using 0:2:2 with labels offset 0,0.8
unset arrow 1
set title "Peak memory while playing (MB; goal: <= mpv)"
plot "$dat/rss" using 0:2:(colour(stringcolumn(1))):xtic(1) with boxes lc rgb variable, "" using 0:2:2 with labels offset 0,0.8
set title "Exact still capture, median ms (goal: <= 0.7 x ffmpeg)"
set arrow 1 from graph 0, first $(level "$capture_goal") to graph 1, first $(level "$capture_goal") nohead dt 2 lc rgb "#c03030"
plot "$dat/capture" using 0:2:(colour(stringcolumn(1))):xtic(1) with boxes lc rgb variable, "" using 0:2:2 with labels offset 0,0.8
unset arrow 1
set title "Step, seek and preview latency, median ms"
plot "$dat/latency" using 0:2:(colour(stringcolumn(1))):xtic(1) with boxes lc rgb variable, "" using 0:2:2 with labels offset 0,0.8
set title "Idle CPU, % of one core (meter goal: < 1 % more)"
plot "$dat/idle" using 0:2:(colour(stringcolumn(1))):xtic(1) with boxes lc rgb variable, "" using 0:2:2 with labels offset 0,0.8
unset multiplot
EOF

note "report: ${report#"$root"/} and ${dest#"$root"/}/report.png (raw: ${raw#"$root"/})"
cat "$report"

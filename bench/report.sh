#!/usr/bin/env bash
# Runs every benchmark in one go and writes a report: docs/bench/report.md (tables, the goals
# and whether they are met) and docs/bench/report.png (a chart), with Kinovue's figures beside
# the peers' measured in the same run.
# Usage: bench/report.sh [-q] [-o DIR]
#   -q       quick: fewer rounds and trials (a check that everything runs, not figures to keep)
#   -o DIR   write the report there instead of docs/bench
#
# Parts, in order (each script's own comment says how it measures):
#   bench/run.sh      start to first frame, playback CPU per video second, peak memory: mpv,
#                     gst-play-1.0 and Kinovue interleaved
#   bench/capture.sh  exact still capture in each mode beside a fresh ffmpeg process per frame;
#                     hover preview along a one-pixel sweep and at random jumps
#   bench/steps.sh    one-frame steps forward and back, progress-bar seek (paused)
#   bench/audio.sh    the level meter's idle CPU cost; pitch at 0.5x, 2x, 5x
# Raw outputs are kept in build/bench/report-<time>/. Takes about 15 minutes; run it on an
# otherwise idle machine.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

quick=0
dest=$root/docs/bench
while getopts "qo:h" opt; do
    case $opt in
        q) quick=1 ;;
        o) dest=$OPTARG ;;
        *) sed -n '5,7p' "$0" | sed 's/^# //'; exit 2 ;;
    esac
done
if ((quick)); then
    rounds=2 trials=5 idle=10 idle_rounds=1
else
    rounds=5 trials=20 idle=30 idle_rounds=3
fi

note() { printf 'report: %s\n' "$*" >&2; }

scripts/install-deps.sh --bench
note "building"
scripts/build.sh >/dev/null
build=$root/build
raw=$build/bench/report-$(date +%Y%m%d-%H%M%S)
mkdir -p "$raw" "$dest"

started=$(date +%s)
note "players (bench/run.sh -n $rounds)"
KINOVUE_EXE=$build/src/app/kinovue bench/run.sh -n "$rounds" >"$raw/players.txt" 2>"$raw/players.log"
note "capture and hover (bench/capture.sh)"
bench/capture.sh "$build" >"$raw/capture.txt" 2>"$raw/capture.log"
note "frame steps (bench/steps.sh -n $trials)"
KINOVUE_BUILD=$build bench/steps.sh -n "$trials" >"$raw/steps.txt" 2>"$raw/steps.log" ||
    note "frame steps: some steps were wrong or missing (see $raw/steps.txt)"
note "sound (bench/audio.sh $idle $idle_rounds)"
KINOVUE_BUILD=$build bench/audio.sh "$idle" "$idle_rounds" >"$raw/audio.txt" 2>"$raw/audio.log"
minutes=$((($(date +%s) - started + 30) / 60))

# Every figure as key=value, from the tables the scripts print.
figures=$raw/figures.txt
{
    awk '$1 ~ /^(mpv|gst-play|kinovue)$/ {
        printf "play.%s.first=%s\nplay.%s.cpu=%s\nplay.%s.rss=%s\nplay.%s.runs=%s\n", $1, $2, $1, $3, $1, $4, $1, $9 }' \
        "$raw/players.txt"
    awk '$1 == "capture" { printf "capture.%s=%s\ncapture.%s.exact=%s\n", $2, $3, $2, $5 }
         $1 == "hover" { printf "hover.%s=%s\nhover.%s.exact=%s\n", $2, $3, $2, $5 }' "$raw/capture.txt"
    awk -F'  +' '/^(forward|back|progress)/ {
        key = $1; gsub(/[ ,-]+/, "_", key); printf "step.%s=%s\nstep.%s.p90=%s\nstep.%s.failures=%s\n", key, $2, key, $3, key, $5 }' \
        "$raw/steps.txt"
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

mpv_first=$(get play.mpv.first) gst_first=$(get play.gst-play.first) kv_first=$(get play.kinovue.first)
mpv_cpu=$(get play.mpv.cpu) gst_cpu=$(get play.gst-play.cpu) kv_cpu=$(get play.kinovue.cpu)
mpv_rss=$(get play.mpv.rss) gst_rss=$(get play.gst-play.rss) kv_rss=$(get play.kinovue.rss)
ff=$(get capture.ffmpeg)
fwd=$(get step.forward_1_frame_not_cached) back=$(get step.back_1_frame_not_cached)
back_cached=$(get step.back_1_frame_cached) fwd_cached=$(get step.forward_1_frame_cached)
seek=$(get step.progress_bar_seek)
sweep=$(get hover.sweep) jump=$(get hover.jump)
meter=$(get meter.cost)
two_fwd=$(num "$fwd" && awk -v f="$fwd" 'BEGIN { print 2 * f }' || echo n/a)
capture_goal=$(num "$ff" && awk -v f="$ff" 'BEGIN { printf "%.1f", 0.7 * f }' || echo n/a)
slowest_capture=$(for m in VMR9 VMR7 VIDEO MEDIA; do get "capture.$m"; done | sort -g | tail -1)

cpu_model=$(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo)
commit=$(git rev-parse --short HEAD 2>/dev/null || echo unknown)
dirty=$(git status --porcelain --untracked-files=no 2>/dev/null | grep -q . && echo " (with uncommitted changes)" || true)
load=$(cut -d' ' -f1-3 /proc/loadavg)

report=$dest/report.md
{
    echo "# Kinovue benchmark report"
    echo
    echo "Made by \`bench/report.sh\`$( ((quick)) && echo ' -q (quick run: few rounds, figures not for keeping)') on $(date -u '+%Y-%m-%d %H:%M UTC'), commit \`$commit\`$dirty,"
    echo "in $minutes minutes. Machine: $(nproc) cores ($cpu_model), no GPU, Xvfb and a PulseAudio null sink;"
    echo "load average at the end $load. Every figure below was measured in this one run."
    echo
    echo "![Benchmark chart](report.png)"
    echo
    echo "## Playback against other players"
    echo
    echo "A generated 20 s 1920×1080 30 fps H.264/AAC clip (keyframe every 2 s), each player in a window"
    echo "under Xvfb, medians of $rounds interleaved rounds (\`bench/run.sh\`)."
    echo
    echo "| player | first frame on screen (ms) | CPU s per video s | peak RSS (MB) | runs |"
    echo "|---|---|---|---|---|"
    echo "| mpv \`--vo=x11\` | $mpv_first | $mpv_cpu | $mpv_rss | $(get play.mpv.runs) |"
    echo "| gst-play-1.0 \`--videosink=ximagesink\` | $gst_first | $gst_cpu | $gst_rss | $(get play.gst-play.runs) |"
    echo "| **Kinovue** | **$kv_first** ($(ratio "$kv_first" "$mpv_first") × mpv) | **$kv_cpu** ($(ratio "$kv_cpu" "$mpv_cpu") × mpv) | **$kv_rss** ($(ratio "$kv_rss" "$mpv_rss") × mpv) | $(get play.kinovue.runs) |"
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
    echo "The real window, paused on the 1080p clip, $trials random places; each step timed until the painted"
    echo "panel shows the expected frame (\`bench/steps.sh\`)."
    echo
    echo "| operation | median (ms) | 90th percentile (ms) | failures |"
    echo "|---|---|---|---|"
    for k in forward_1_frame_not_cached forward_1_frame_cached back_1_frame_not_cached back_1_frame_cached progress_bar_seek; do
        echo "| ${k//_/ } | $(get "step.$k") | $(get "step.$k.p90") | $(get "step.$k.failures") |"
    done
    echo
    echo "## Sound"
    echo
    echo "Idle CPU with nothing open, $idle s after start-up, median of $idle_rounds, beside a build without the"
    echo "level meter (\`bench/audio.sh\`): with meter $(get meter.with) %, without $(get meter.without) % of one core."
    echo "Pitch of a 440 Hz tone: $(get pitch.0.5x) Hz at 0.5×, $(get pitch.2.0x) Hz at 2×, $(get pitch.5.0x) Hz at 5×."
    echo
    echo "## Goals"
    echo
    echo "| goal | measured | |"
    echo "|---|---|---|"
    echo "| first frame at or below mpv's | $kv_first ms vs $mpv_first ms | $(verdict "$kv_first" "<=" "$mpv_first") |"
    echo "| (stretch) first frame at or below gst-play's | $kv_first ms vs $gst_first ms | $(verdict "$kv_first" "<=" "$gst_first") |"
    echo "| playback CPU at or below mpv's | $kv_cpu vs $mpv_cpu | $(verdict "$kv_cpu" "<=" "$mpv_cpu") |"
    echo "| (stretch) playback CPU at or below gst-play's | $kv_cpu vs $gst_cpu | $(verdict "$kv_cpu" "<=" "$gst_cpu") |"
    echo "| capture median at most 0.7 × ffmpeg's, every mode | slowest mode $slowest_capture ms vs $capture_goal ms | $(verdict "$slowest_capture" "<=" "$capture_goal") |"
    echo "| hover sweep median under 30 ms | $sweep ms | $(verdict "$sweep" "<" 30) |"
    echo "| backward step at most twice the forward step | $back ms vs 2 × $fwd ms | $(verdict "$back" "<=" "$two_fwd") |"
    echo "| level meter under 1 % of a core while idle | $meter % | $(verdict "$meter" "<" 1) |"
    echo
    echo "Raw outputs of this run: \`${raw#"$root"/}/\`."
} >"$report"

# The chart: one panel per measure, Kinovue in its own colour.
dat=$raw/chart
mkdir -p "$dat"
printf 'mpv %s\ngst-play %s\nKinovue %s\n' "$mpv_first" "$gst_first" "$kv_first" >"$dat/first"
printf 'mpv %s\ngst-play %s\nKinovue %s\n' "$mpv_cpu" "$gst_cpu" "$kv_cpu" >"$dat/cpu"
printf 'mpv %s\ngst-play %s\nKinovue %s\n' "$mpv_rss" "$gst_rss" "$kv_rss" >"$dat/rss"
{
    echo "ffmpeg $ff"
    for m in VMR9 VMR7 VIDEO MEDIA; do echo "Kinovue-$m $(get "capture.$m")"; done
} >"$dat/capture"
printf 'hover-sweep %s\nhover-jump %s\nstep-fwd %s\nstep-fwd-cached %s\nstep-back %s\nstep-back-cached %s\nseek %s\n' \
    "$sweep" "$jump" "$fwd" "$fwd_cached" "$back" "$back_cached" "$seek" >"$dat/latency"
printf 'with-meter %s\nwithout-meter %s\n' "$(get meter.with)" "$(get meter.without)" >"$dat/idle"
sed -i 's/ n\/a$/ NaN/' "$dat"/*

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
set title "Start to first frame (ms, lower is better)"
plot "$dat/first" using 0:2:(colour(stringcolumn(1))):xtic(1) with boxes lc rgb variable, "" using 0:2:2 with labels offset 0,0.8
set title "Playback CPU s per video s (lower is better)"
plot "$dat/cpu" using 0:2:(colour(stringcolumn(1))):xtic(1) with boxes lc rgb variable, "" using 0:2:2 with labels offset 0,0.8
set title "Peak memory (MB)"
plot "$dat/rss" using 0:2:(colour(stringcolumn(1))):xtic(1) with boxes lc rgb variable, "" using 0:2:2 with labels offset 0,0.8
set title "Exact still capture, median ms (goal: <= 0.7 x ffmpeg)"
set arrow 1 from graph 0, first ($(num "$capture_goal" && echo "$capture_goal" || echo 0)) to graph 1, first ($(num "$capture_goal" && echo "$capture_goal" || echo 0)) nohead dt 2 lc rgb "#c03030"
plot "$dat/capture" using 0:2:(colour(stringcolumn(1))):xtic(1) with boxes lc rgb variable, "" using 0:2:2 with labels offset 0,0.8
unset arrow 1
set title "Preview and step latency, median ms"
plot "$dat/latency" using 0:2:(colour(stringcolumn(1))):xtic(1) with boxes lc rgb variable, "" using 0:2:2 with labels offset 0,0.8
set title "Idle CPU, % of one core (meter goal: < 1 % more)"
plot "$dat/idle" using 0:2:(colour(stringcolumn(1))):xtic(1) with boxes lc rgb variable, "" using 0:2:2 with labels offset 0,0.8
unset multiplot
EOF

note "report: ${report#"$root"/} and ${dest#"$root"/}/report.png (raw: ${raw#"$root"/})"
cat "$report"

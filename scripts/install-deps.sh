#!/usr/bin/env bash
# Installs the Debian packages Kinovue needs, only those that are missing.
# Usage: scripts/install-deps.sh [--test] [--bench]
#   (none)   build and run: compiler, CMake, Qt 6 with its Japanese translations, GStreamer,
#            PulseAudio, Japanese font, Xlib and its screen-saver extension
#   --test   also what scripts/test.sh needs: Xvfb, openbox, X tools, PipeWire, ffmpeg, diagnosis
#            tools, clang for the fuzz targets
#   --bench  also what bench/run.sh needs: the test set, the peers (mpv, gst-play-1.0 with
#            ximagesink), Xlib headers for the first-frame probe, /proc and time tools, gnuplot
#            for the report chart, perf and valgrind for profiling, stress-ng for the loaded
#            runs of bench/highres.sh, heaptrack for where the memory goes
# When everything is there it only asks dpkg and returns (no apt-get update).
set -euo pipefail

pkgs=(g++ cmake qt6-base-dev libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev libpulse-dev
      libx11-dev libxss-dev libpng-dev gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad
      gstreamer1.0-libav gstreamer1.0-pulseaudio pulseaudio fonts-ipafont-gothic libgl-dev
      qt6-translations-l10n)
# xset sets and reads the X server's screen saver.
# clang with its libFuzzer runtime for scripts/fuzz.sh; llvm-14 for the symbolizer of crash reports.
# openbox frames windows as a desktop does; PipeWire with its PulseAudio service and WirePlumber
# (on a private session bus) is the sound server of Debian's desktop, run beside PulseAudio.
test_pkgs=(xvfb xdotool x11-utils ffmpeg imagemagick gstreamer1.0-tools pulseaudio-utils
           clang-14 libclang-rt-14-dev llvm-14 openbox pipewire pipewire-pulse wireplumber dbus
           x11-xserver-utils)
bench_pkgs=(mpv gstreamer1.0-plugins-base-apps gstreamer1.0-x libx11-dev libxext-dev time procps sox
            gnuplot-nox linux-perf valgrind stress-ng heaptrack)

want_test=0
want_bench=0
for arg in "$@"; do
    case $arg in
        --test) want_test=1 ;;
        --bench) want_test=1; want_bench=1 ;;
        -h | --help) sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
        *) echo "install-deps.sh: unknown option $arg" >&2; exit 2 ;;
    esac
done
((want_test)) && pkgs+=("${test_pkgs[@]}")
((want_bench)) && pkgs+=("${bench_pkgs[@]}")

# dpkg-query prints only the packages it knows; "ii" is installed and configured.
declare -A installed=()
while read -r name status; do
    [ "$status" = ii ] && installed[$name]=1
done < <(dpkg-query -W -f='${Package} ${db:Status-Abbrev}\n' "${pkgs[@]}" 2>/dev/null || true)

missing=()
for p in "${pkgs[@]}"; do
    [ -n "${installed[$p]:-}" ] || missing+=("$p")
done
((${#missing[@]} == 0)) && exit 0

if [ "$(id -u)" -eq 0 ]; then
    as_root=()
elif command -v sudo >/dev/null; then
    as_root=(sudo)
else
    echo "install-deps.sh: missing packages (${missing[*]}) and no sudo to install them" >&2
    exit 1
fi

echo "install-deps.sh: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -q
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null

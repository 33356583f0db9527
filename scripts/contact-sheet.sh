#!/usr/bin/env bash
# Renders the main window in every theme (offscreen) and assembles the pictures into one
# contact sheet, docs/themes.png, so that a user can choose a theme by looking.
# Usage: scripts/contact-sheet.sh [BUILD_DIR]   (default: build; configured if missing)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build}

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release
fi
cmake --build "$build" -j2 --target kinovue_contact_sheet

shots=$(mktemp -d)
trap 'rm -rf "$shots"' EXIT
QT_QPA_PLATFORM=offscreen "$build/tests/settings/kinovue_contact_sheet" "$shots"

count=$(find "$shots" -name '*.png' | wc -l)
if [ "$count" -ne 35 ]; then
    echo "contact-sheet.sh: expected 35 pictures, got $count" >&2
    exit 1
fi

# Five columns of pictures at two fifths of their size, each labelled with its list position and name.
mkdir -p "$root/docs"
cd "$shots"
montage -font DejaVu-Sans -pointsize 14 -label '%t' ./*.png \
    -tile 5x -geometry 300x188+6+6 -background '#d8d8d8' \
    -depth 8 -strip -define png:compression-level=9 "$root/docs/themes.png"
echo "contact-sheet.sh: wrote docs/themes.png ($(du -h "$root/docs/themes.png" | cut -f1))"

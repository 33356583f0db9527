#!/usr/bin/env bash
# Long kill loops: the list and settings writers killed WRITER_KILLS times (default 5000), the real
# player killed PLAYER_KILLS times while it hands its list over or starts with paths (default 200).
# After every kill both files must be whole (the old or the new content) and no temporary files
# may pile up. Uses the tree in ./build (scripts/build.sh) and the headless test environment.
# Usage: scripts/killloop.sh [build dir]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
cd "$root"

cmake --build "$build" -j2 --target tst_nothinglost robust_writer kinovue
tests/fixtures/make_fixtures.sh "$build/fixtures"

# shellcheck source=scripts/test-env.sh
source scripts/test-env.sh
trap kv_env_stop EXIT
kv_env_start

export QT_QPA_PLATFORM=offscreen KINOVUE_FIXTURES="$build/fixtures"
export KINOVUE_WRITER_KILLS="${WRITER_KILLS:-5000}" KINOVUE_PLAYER_KILLS="${PLAYER_KILLS:-200}"
"$build/tests/robust/tst_nothinglost" writerKilledAtRandomMoments playerKilledWhileWriting

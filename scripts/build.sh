#!/usr/bin/env bash
# Configures (Release) and builds Kinovue into ./build, which is kept between runs.
# Extra arguments go to the configure step, e.g. scripts/build.sh -DCMAKE_BUILD_TYPE=Debug.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release "$@"
cmake --build build -j2

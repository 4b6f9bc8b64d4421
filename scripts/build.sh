#!/usr/bin/env bash
# Configures and builds Clickory into ./build (or $CLICKORY_BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${CLICKORY_BUILD_DIR:-build}
source scripts/ccache-env.sh "$PWD"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
cmake --build "$BUILD_DIR" --parallel "${CLICKORY_JOBS:-$(nproc)}"

#!/usr/bin/env bash
# Installs every dependency, builds, and starts Clickory from the build tree.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
BUILD_DIR=${CLICKORY_BUILD_DIR:-build}
exec "$BUILD_DIR/src/clickory" "$@"

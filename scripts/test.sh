#!/usr/bin/env bash
# Installs every dependency, builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
start=$SECONDS
bash scripts/install-deps.sh
echo "test: installing took $((SECONDS - start)) s"
start=$SECONDS
bash scripts/build.sh
echo "test: building took $((SECONDS - start)) s"
BUILD_DIR=${CLICKORY_BUILD_DIR:-build}
start=$SECONDS
status=0
source scripts/ctest-retry.sh
ctest_once_more "$BUILD_DIR" --output-on-failure --timeout 900 "$@" || status=$?
echo "test: testing took $((SECONDS - start)) s"
exit $status

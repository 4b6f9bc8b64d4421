#!/usr/bin/env bash
# Kills writers of shots, Word reports, session summaries, GIFs and MP4s at random moments,
# KILLS times per kind (default 200), and prints per kind how many final files were read
# back completely. Runs copies of the programs, so the build may go on meanwhile.
# Usage: scripts/kill-soak.sh [build-dir] [kills]
set -euo pipefail
SOURCE_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${1:-$SOURCE_DIR/build}"
KILLS="${2:-200}"
ninja -C "$BUILD_DIR" kill_writes_test kill_writer >/dev/null
COPY="$(mktemp -d)"
trap 'rm -rf "$COPY"' EXIT
cp "$BUILD_DIR/tests/util/kill_writes_test" "$BUILD_DIR/tests/util/kill_writer" "$COPY/"
CLICKORY_SOURCE_DIR="$SOURCE_DIR" CLICKORY_KILLS_PER_KIND="$KILLS" CLICKORY_KILL_WRITER="$COPY/kill_writer" \
  "$COPY/kill_writes_test" | grep -E -A3 '^\[kill -9\]|Failure|FAILED|PASSED'

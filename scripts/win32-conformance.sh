#!/usr/bin/env bash
# Cross-builds the Win32 backend with mingw-w64 and runs its conformance program under
# Wine on a private X server. Usage: scripts/win32-conformance.sh [build-dir] [case filter]
# Exit codes: 0 all passed, 1 a failure, 77 mingw-w64, Wine or Xvfb is not installed.
set -uo pipefail

SKIP=77
SOURCE_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${1:-$SOURCE_DIR/build-win32}"
FILTER="${2:-}"
SCREEN_SIZE="1280x1024"

WINE=""
for candidate in wine wine64; do
  if command -v "$candidate" >/dev/null 2>&1; then WINE="$candidate"; break; fi
done
for tool in x86_64-w64-mingw32-g++-posix wineserver Xvfb cmake ninja; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "win32-conformance: $tool is not installed; skipping"
    exit $SKIP
  fi
done
if [ -z "$WINE" ]; then
  echo "win32-conformance: wine is not installed; skipping"
  exit $SKIP
fi

echo "win32-conformance: cross-building into $BUILD_DIR"
cmake -S "$SOURCE_DIR" -B "$BUILD_DIR" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$SOURCE_DIR/cmake/toolchain-mingw64.cmake" \
  -DCLICKORY_WITH_GUI=OFF -DCLICKORY_BUILD_BENCHMARKS=OFF >/dev/null || exit 1
ninja -C "$BUILD_DIR" -j2 win32_conformance || exit 1
PROGRAM="$BUILD_DIR/tests/win32/win32_conformance.exe"

WORK_DIR="$(mktemp -d "${TMPDIR:-/tmp}/clickory-wine.XXXXXX")"
source "$SOURCE_DIR/scripts/wine-session.sh"
SECONDS=0
start_wine_session "$WORK_DIR" "$SCREEN_SIZE" || exit 1
echo "win32-conformance: private display $DISPLAY, Wine prefix ready after ${SECONDS} s"

export CLICKORY_EXPECTED_DESKTOP="$SCREEN_SIZE"
export WINEPATH=""
OUTPUT="$WORK_DIR/output.txt"
timeout 600 "$WINE" "$PROGRAM" $FILTER 2>"$WORK_DIR/wine-stderr.txt" | tee "$OUTPUT"
STATUS=${PIPESTATUS[0]}
LAST_LINE="$(tr -d '\r' <"$OUTPUT" | tail -n 1)"
if [ "$STATUS" -ne 0 ] || ! [[ "$LAST_LINE" =~ ^[0-9]+\ passed,\ 0\ failed$ ]]; then
  echo "win32-conformance: failed (exit $STATUS)"
  tail -n 20 "$WORK_DIR/wine-stderr.txt"
  exit 1
fi
echo "win32-conformance: passed"

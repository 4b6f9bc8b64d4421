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
XVFB_PID=""
export WINEPREFIX="$WORK_DIR/prefix"
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEDEBUG="-all"
export WINEARCH=win64

cleanup() {
  wineserver -k >/dev/null 2>&1
  if [ -n "$XVFB_PID" ]; then
    kill "$XVFB_PID" 2>/dev/null
    wait "$XVFB_PID" 2>/dev/null
  fi
  rm -rf "$WORK_DIR"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

# Xvfb picks a free display itself and writes its number to the descriptor we give it.
exec {display_fd}<> <(:)
Xvfb -displayfd "$display_fd" -screen 0 "${SCREEN_SIZE}x24" -nolisten tcp -noreset \
  >"$WORK_DIR/xvfb.log" 2>&1 &
XVFB_PID=$!
DISPLAY_NUMBER=""
if ! read -r -t 15 DISPLAY_NUMBER <&"$display_fd"; then
  echo "win32-conformance: Xvfb did not start"; cat "$WORK_DIR/xvfb.log"; exit 1
fi
exec {display_fd}>&-
export DISPLAY=":$DISPLAY_NUMBER"
echo "win32-conformance: private display $DISPLAY, Wine prefix $WINEPREFIX"

# One persistent server for the prefix set-up and the run, so Wine starts only once.
mkdir -p "$WINEPREFIX"
wineserver -p
SECONDS=0
"$WINE" wineboot --init >"$WORK_DIR/wineboot.log" 2>&1
# With no window manager on the display, Wine would wait 2 s for one at every hidden or
# closed window; its unmanaged mode places windows itself.
"$WINE" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
echo "win32-conformance: Wine prefix ready after ${SECONDS} s"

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

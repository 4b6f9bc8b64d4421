#!/usr/bin/env bash
# Cross-builds the Windows MP4 encoder module and its suite, runs the suite under Wine, and
# checks every video it wrote with ffprobe: frame count, codec tag, size and frame rate.
# Also checks that clickory_mp4.dll needs no DLL beyond Windows' own.
# Usage: scripts/mp4-module-check.sh [build-dir]
# Environment: CLICKORY_WINDOWS_PREFIX  the prefix scripts/windows-deps.sh printed (required)
#              CLICKORY_JOBS            parallel compile jobs (default 1)
# Exit codes: 0 all passed, 1 a failure, 77 a tool or the prefix is missing.
set -uo pipefail

SKIP=77
SOURCE_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${1:-$SOURCE_DIR/build-win32-mp4}"
PREFIX="${CLICKORY_WINDOWS_PREFIX:-}"
TRIPLE=x86_64-w64-mingw32

for tool in $TRIPLE-g++-posix $TRIPLE-objdump wine wineserver ffprobe cmake ninja; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "mp4-module-check: $tool is not installed; skipping"
    exit $SKIP
  fi
done
if [ -z "$PREFIX" ] || [ ! -f "$PREFIX/lib/libavformat.a" ]; then
  echo "mp4-module-check: set CLICKORY_WINDOWS_PREFIX to the prefix scripts/windows-deps.sh prints; skipping"
  exit $SKIP
fi

echo "mp4-module-check: cross-building into $BUILD_DIR"
cmake -S "$SOURCE_DIR" -B "$BUILD_DIR" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$SOURCE_DIR/cmake/toolchain-mingw64.cmake" \
  -DCLICKORY_WITH_GUI=OFF -DCLICKORY_BUILD_BENCHMARKS=OFF \
  -DCLICKORY_WINDOWS_PREFIX="$PREFIX" >/dev/null || exit 1
nice ninja -C "$BUILD_DIR" -j"${CLICKORY_JOBS:-1}" mp4_codec_test || exit 1
# tests/ while the exports are outside the Windows build, tests/util/ once they are in.
SUITE="$(find "$BUILD_DIR/tests" -name mp4_codec_test.exe | head -n 1)"
MODULE="$(dirname "$SUITE")/clickory_mp4.dll"

# The runtime and FFmpeg are linked in: a DLL of theirs would be missing on a user's machine.
FOREIGN="$($TRIPLE-objdump -p "$MODULE" | sed -n 's/.*DLL Name: //p' | grep -Ei '^(lib|av|sw)' || true)"
if [ -n "$FOREIGN" ]; then
  echo "mp4-module-check: clickory_mp4.dll needs DLLs Windows lacks:" $FOREIGN
  exit 1
fi

WORK_DIR="$(mktemp -d "${TMPDIR:-/tmp}/clickory-mp4.XXXXXX")"
export WINEPREFIX="$WORK_DIR/prefix"
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEDEBUG="-all"
export WINEARCH=win64
cleanup() {
  wineserver -k >/dev/null 2>&1
  rm -rf "$WORK_DIR"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

VIDEOS="$WORK_DIR/videos"
mkdir -p "$VIDEOS"
# Under Wine the Linux root is drive Z:.
if ! CLICKORY_MP4_CHECK_DIR="Z:$VIDEOS" timeout 600 wine "$SUITE"; then
  echo "mp4-module-check: the suite failed under Wine"
  exit 1
fi
if [ ! -s "$VIDEOS/expected.txt" ]; then
  echo "mp4-module-check: the suite listed no videos"
  exit 1
fi

failed=0
while IFS='|' read -r name frames width height fps; do
  got="$(ffprobe -v error -count_frames -select_streams v:0 \
    -show_entries stream=nb_read_frames,codec_tag_string,width,height,avg_frame_rate \
    -of default=noprint_wrappers=1 "$VIDEOS/$name" 2>&1 | sort | tr '\n' ' ')"
  want="$(printf 'avg_frame_rate=%s codec_tag_string=avc1 height=%s nb_read_frames=%s width=%s ' \
    "$fps" "$height" "$frames" "$width")"
  if [ "$got" = "$want" ]; then
    echo "mp4-module-check: $name: $frames frames, avc1, ${width}x$height, $fps fps"
  else
    echo "mp4-module-check: $name: expected $want, ffprobe read $got"
    failed=1
  fi
done <"$VIDEOS/expected.txt"
[ "$failed" -eq 0 ] && echo "mp4-module-check: passed"
exit "$failed"

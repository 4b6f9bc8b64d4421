#!/usr/bin/env bash
# The Windows build beside the Linux build on one machine and one display: the 1920 x 1080
# screen grab alone, a desktop shot with its ring written as PNG, and the Word report of 50
# shots, each timed by bench/systems/system_bench in both builds (the Windows one under
# Wine); prints the ratios. Then, where the Windows build has the modern front end, its
# benchmarks under Wine, each beside its floor in the same Wine session: the modern window's
# start-up against a Qt window with one label (bench/windows/startup_bench.py), the review
# screen over 300 full-HD shots against their thumbnails made by the same reader on every core
# (bench/preview), and the editor on a 4K shot against a QImage loaded and shown (bench/editor).
# Usage: scripts/windows-bench.sh [linux-build-dir] [windows-build-dir]
# Environment: CLICKORY_BENCH_MODERN_ONLY=1  only the modern front end's benchmarks
set -uo pipefail
SOURCE_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
LINUX="${1:-$SOURCE_DIR/build}/bench/systems/system_bench"
WINDOWS_BUILD="${2:-$SOURCE_DIR/build-windows}"
WINDOWS="$WINDOWS_BUILD/bench/systems/system_bench.exe"
MODERN_ONLY="${CLICKORY_BENCH_MODERN_ONLY:-0}"
[ "$MODERN_ONLY" = 1 ] && LINUX="$WINDOWS"
for program in "$LINUX" "$WINDOWS"; do
  [ -x "$program" ] || [ -f "$program" ] || { echo "windows-bench: $program is not built (the target \"benchmarks\")"; exit 1; }
done
source "$SOURCE_DIR/scripts/wine-session.sh"
WORK="$(mktemp -d "${TMPDIR:-/tmp}/clickory-bench.XXXXXX")"
start_wine_session "$WORK/session" 1920x1080 || exit 1
modern_benchmarks() {
  local dist="$WINDOWS_BUILD/Clickory" modern="$WORK/modern"
  [ -f "$dist/clickory_modern.dll" ] || { echo "windows-bench: the Windows build has no modern front end"; return 0; }
  # A copy of the folder a user gets, choosing the modern window; the floors and benchmarks sit
  # beside the program, so that they load the same Qt DLLs and plugins the same way.
  cp -r "$dist" "$modern"
  sed -i 's/"ui_framework": *"[a-z]*"/"ui_framework": "qt"/' "$modern/ui_config.json"
  local qt_prefix
  qt_prefix="$(sed -n 's/^CLICKORY_WINDOWS_QT_PREFIX:PATH=//p' "$WINDOWS_BUILD/CMakeCache.txt")"
  cp "$qt_prefix/bin/Qt6Test.dll" "$WINDOWS_BUILD/bench/startup/startup_qt_floor.exe" \
    "$WINDOWS_BUILD/bench/preview/preview_bench.exe" "$WINDOWS_BUILD/bench/editor/editor_bench.exe" "$modern/"
  /usr/bin/python3 "$SOURCE_DIR/bench/windows/startup_bench.py" --modern "$modern/clickory.exe" \
    --qt-floor "$modern/startup_qt_floor.exe"
  wine "$modern/preview_bench.exe" "$(windows_path "$WORK/preview")" 2>/dev/null | tr -d '\r' | grep -v '^writing'
  wine "$modern/editor_bench.exe" 2>/dev/null | tr -d '\r'
  rm -rf "$modern" "$WORK/preview"
}

if [ "$MODERN_ONLY" = 1 ]; then
  modern_benchmarks
  exit 0
fi
# Something on the screen for the PNG encoders to work at: a fine two-colour pattern.
xsetroot -mod 3 5 -fg '#3a6ea5' -bg '#f0f0f0'
"$LINUX" "$WORK/linux" 2>/dev/null | grep -E '^(png|grab|shot|report) ' >"$WORK/linux.txt" || { echo "windows-bench: the Linux run failed"; exit 1; }
wine "$WINDOWS" "$(windows_path "$WORK/windows")" 2>/dev/null | tr -d '\r' | grep -E '^(png|grab|shot|report) ' >"$WORK/windows.txt" ||
  { echo "windows-bench: the Windows run failed"; exit 1; }
join <(sort "$WORK/linux.txt") <(sort "$WORK/windows.txt") | awk '{
  printf "%-7s Linux %8.1f ms %9d bytes   Windows %8.1f ms %9d bytes   time %.2fx  size %.2fx\n",
    $1, $2, $3, $4, $5, $4 / $2, $5 / $3 }'
rm -rf "$WORK/linux" "$WORK/windows" "$WORK"/*.txt
xsetroot -solid '#3a6ea5'
modern_benchmarks

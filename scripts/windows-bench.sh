#!/usr/bin/env bash
# The Windows build beside the Linux build on one machine and one display: the 1920 x 1080
# screen grab alone, a desktop shot with its ring written as PNG, and the Word report of 50
# shots, each timed by bench/systems/system_bench in both builds (the Windows one under
# Wine); prints the ratios.
# Usage: scripts/windows-bench.sh [linux-build-dir] [windows-build-dir]
set -uo pipefail
SOURCE_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
LINUX="${1:-$SOURCE_DIR/build}/bench/systems/system_bench"
WINDOWS="${2:-$SOURCE_DIR/build-windows}/bench/systems/system_bench.exe"
for program in "$LINUX" "$WINDOWS"; do
  [ -x "$program" ] || [ -f "$program" ] || { echo "windows-bench: $program is not built (the target \"benchmarks\")"; exit 1; }
done
source "$SOURCE_DIR/scripts/wine-session.sh"
WORK="$(mktemp -d "${TMPDIR:-/tmp}/clickory-bench.XXXXXX")"
start_wine_session "$WORK/session" 1920x1080 || exit 1
# Something on the screen for the PNG encoders to work at: a fine two-colour pattern.
xsetroot -mod 3 5 -fg '#3a6ea5' -bg '#f0f0f0'
"$LINUX" "$WORK/linux" 2>/dev/null | grep -E '^(png|grab|shot|report) ' >"$WORK/linux.txt" || { echo "windows-bench: the Linux run failed"; exit 1; }
wine "$WINDOWS" "$(windows_path "$WORK/windows")" 2>/dev/null | tr -d '\r' | grep -E '^(png|grab|shot|report) ' >"$WORK/windows.txt" ||
  { echo "windows-bench: the Windows run failed"; exit 1; }
join <(sort "$WORK/linux.txt") <(sort "$WORK/windows.txt") | awk '{
  printf "%-7s Linux %8.1f ms %9d bytes   Windows %8.1f ms %9d bytes   time %.2fx  size %.2fx\n",
    $1, $2, $3, $4, $5, $4 / $2, $5 / $3 }'
rm -rf "$WORK/linux" "$WORK/windows" "$WORK"/*.txt

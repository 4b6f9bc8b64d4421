#!/usr/bin/env bash
# Start-up of the Windows program under Wine beside wish86.exe of the same Tcl/Tk build
# showing an empty window of the same size, then press to PNG in desktop mode
# (bench/windows/startup_bench.py); prints the figures.
# Usage: scripts/windows-startup-bench.sh [windows-build-dir]   (after scripts/build-windows.sh)
set -uo pipefail
SOURCE_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${1:-$SOURCE_DIR/build-windows}"
PROGRAM="$BUILD_DIR/Clickory/clickory.exe"
[ -f "$PROGRAM" ] || { echo "windows-startup-bench: $PROGRAM is not built (scripts/build-windows.sh)"; exit 1; }
PREFIX="$(bash "$SOURCE_DIR/scripts/windows-deps.sh" | tail -n 1)"
source "$SOURCE_DIR/scripts/wine-session.sh"
start_wine_session "$(mktemp -d "${TMPDIR:-/tmp}/clickory-startup.XXXXXX")" 1920x1080 || exit 1
/usr/bin/python3 "$SOURCE_DIR/bench/windows/startup_bench.py" --program "$PROGRAM" --wish "$PREFIX/bin/wish86.exe"

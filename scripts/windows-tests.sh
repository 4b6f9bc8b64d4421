#!/usr/bin/env bash
# Builds the Windows program (scripts/build-windows.sh) and, under Wine on a private X
# server, runs every suite of the Windows build and then the program itself: its
# command-line exports side by side with the Linux program's, read back by the same
# independent readers, and its windows, modern and classic.
# Usage: scripts/windows-tests.sh [build-dir]   (default ./build-windows)
# Environment: CLICKORY_LINUX_PROGRAM  the Linux build's clickory (default build/src/clickory)
set -uo pipefail
SOURCE_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${1:-$SOURCE_DIR/build-windows}"

started=$SECONDS
# The build's lines go to standard error as they come; its last line names the program.
# (tee /dev/stderr would reopen a log file that standard error points to, and empty it.)
PROGRAM="$(bash "$SOURCE_DIR/scripts/build-windows.sh" "$BUILD_DIR" | tee >(cat >&2) | tail -n 1)"
[ -f "$PROGRAM" ] || { echo "windows-tests: the Windows program was not built"; exit 1; }
echo "windows-tests: building took $((SECONDS - started)) s"

source "$SOURCE_DIR/scripts/wine-session.sh"
started=$SECONDS
start_wine_session "$(mktemp -d "${TMPDIR:-/tmp}/clickory-windows.XXXXXX")" 1920x1080 || exit 1
echo "windows-tests: private display $DISPLAY, Wine prefix ready after $((SECONDS - started)) s"
# The suites find Tcl/Tk's DLLs and the C++ runtime where the program has them. The modern
# front end's suites take Qt from its own prefix, beside which Qt finds its plugins (the
# offscreen platform among them) and Qt Test.
export WINEPATH="$(windows_path "$(dirname "$PROGRAM")")"
QT_PREFIX="$(sed -n 's/^CLICKORY_WINDOWS_QT_PREFIX:PATH=//p' "$BUILD_DIR/CMakeCache.txt")"
if [ -n "$QT_PREFIX" ]; then
  WINEPATH="$(windows_path "$QT_PREFIX/bin");$WINEPATH"
fi

status=0
started=$SECONDS
ctest --test-dir "$BUILD_DIR" --output-on-failure --timeout 600 || status=1
echo "windows-tests: the suites took $((SECONDS - started)) s"
# The program finds only what its own folder has: a Qt DLL taken out of the installed one
# must stay missing rather than come from the build's folder.
unset WINEPATH

started=$SECONDS
# The program itself runs in a fresh session for a user whose name has accents and CJK in it
# (Wine names the profile folder after USER), so that every Documents path it makes lies
# outside ASCII.
# Wine finds a prefix's server by the folder's device and inode: the first session's folder
# stays until the end, so that the new prefix cannot take its inode and meet its dying server.
first_session="$WINE_SESSION_DIR"
WINE_SESSION_DIR=""
wine_session_cleanup
export USER="Jürgen 日本"
start_wine_session "$(mktemp -d "${TMPDIR:-/tmp}/clickory-windows.XXXXXX")" 1920x1080 || exit 1
LINUX_PROGRAM="${CLICKORY_LINUX_PROGRAM:-$SOURCE_DIR/build/src/clickory}"
INSTALLER="$(ls "$BUILD_DIR"/Clickory-*-setup.exe 2>/dev/null | head -n 1)"
mkdir -p "$BUILD_DIR/screens"
/usr/bin/python3 "$SOURCE_DIR/tests/windows/program_check.py" --program "$PROGRAM" \
  --linux-program "$LINUX_PROGRAM" --screens "$BUILD_DIR/screens" ${INSTALLER:+--installer "$INSTALLER"} || status=1
echo "windows-tests: the program's checks took $((SECONDS - started)) s"
rm -rf "$first_session"
exit $status

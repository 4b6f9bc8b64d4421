# Sourced by the scripts that run Windows programs under Wine: a private X server and a
# fresh Wine prefix, both gone when the script ends.
# Use: source scripts/wine-session.sh; start_wine_session <work-dir> [WIDTHxHEIGHT]
# Sets DISPLAY and WINEPREFIX; wine_session_cleanup runs on exit.

WINE_SESSION_XVFB_PID=""
WINE_SESSION_WM_PID=""
WINE_SESSION_DIR=""

wine_session_cleanup() {
  wineserver -k >/dev/null 2>&1
  wineserver -w >/dev/null 2>&1
  [ -n "$WINE_SESSION_WM_PID" ] && kill "$WINE_SESSION_WM_PID" 2>/dev/null
  if [ -n "$WINE_SESSION_XVFB_PID" ]; then
    kill "$WINE_SESSION_XVFB_PID" 2>/dev/null
    wait "$WINE_SESSION_XVFB_PID" 2>/dev/null
  fi
  [ -n "$WINE_SESSION_DIR" ] && rm -rf "$WINE_SESSION_DIR"
  return 0
}

start_wine_session() {
  WINE_SESSION_DIR="$1"
  local screen="${2:-1280x1024}"
  mkdir -p "$WINE_SESSION_DIR"
  trap wine_session_cleanup EXIT
  trap 'exit 1' INT TERM
  export WINEPREFIX="$WINE_SESSION_DIR/prefix"
  # Wine links the user's Documents to the home folder's: keep what the programs write there
  # inside the session.
  export HOME="$WINE_SESSION_DIR/home"
  mkdir -p "$HOME"
  export WINEDLLOVERRIDES="mscoree,mshtml="
  export WINEDEBUG="-all"
  export WINEARCH=win64
  # Xvfb picks a free display itself and writes its number to the descriptor we give it.
  local display_fd display_number=""
  exec {display_fd}<> <(:)
  Xvfb -displayfd "$display_fd" -screen 0 "${screen}x24" -nolisten tcp -noreset \
    >"$WINE_SESSION_DIR/xvfb.log" 2>&1 &
  WINE_SESSION_XVFB_PID=$!
  if ! read -r -t 15 display_number <&"$display_fd"; then
    echo "wine-session: Xvfb did not start" >&2
    cat "$WINE_SESSION_DIR/xvfb.log" >&2
    return 1
  fi
  exec {display_fd}>&-
  export DISPLAY=":$display_number"
  # One persistent server for the prefix set-up and the runs, so Wine starts only once.
  mkdir -p "$WINEPREFIX"
  wineserver -p
  wine wineboot --init >"$WINE_SESSION_DIR/wineboot.log" 2>&1
  # With no window manager, Wine would wait 2 s for one at every hidden or closed window;
  # its unmanaged mode places windows itself.
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
  # A program that crashes ends with winedbg's backtrace on standard error, rather than a
  # crash dialog that nobody closes and that holds the run until its time-out.
  wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
}

# The Windows name of a Linux path (drive Z: is the Linux root).
windows_path() { echo "Z:$(realpath -m "$1" | tr '/' '\\')"; }

#!/usr/bin/env bash
# Builds the Windows program with mingw-w64: the third-party libraries first (or their
# cached build), then clickory.exe and the Windows test suites, then the folder a user gets,
# with only Windows' own DLLs and ours beside the program. Prints the path of clickory.exe
# as its last line.
# Usage: scripts/build-windows.sh [build-dir]     (default ./build-windows)
set -euo pipefail
SOURCE_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${1:-$SOURCE_DIR/build-windows}"
TRIPLE=x86_64-w64-mingw32

started=$SECONDS
PREFIX="$(bash "$SOURCE_DIR/scripts/windows-deps.sh" | tail -n 1)"
echo "build-windows: third-party libraries ready after $((SECONDS - started)) s in $PREFIX"
# The modern front end is built too, against Qt cross-built from source, and goes into the
# folder and the installer; CLICKORY_WINDOWS_QT=0 leaves it out (a classic-only program).
QT_PREFIX=""
if [ "${CLICKORY_WINDOWS_QT:-1}" = 1 ]; then
  started=$SECONDS
  QT_PREFIX="$(bash "$SOURCE_DIR/scripts/windows-deps-qt.sh" | tail -n 1)"
  echo "build-windows: Qt ready after $((SECONDS - started)) s in $QT_PREFIX"
fi

source "$(dirname "${BASH_SOURCE[0]}")/ccache-env.sh" "$SOURCE_DIR"
started=$SECONDS
# A rebuilt prefix has a new folder, and CMake's cache keeps what it found in the old one.
CONFIGURED_FOR="$BUILD_DIR/.configured-prefix"
if [ -f "$BUILD_DIR/CMakeCache.txt" ] && [ "$(cat "$CONFIGURED_FOR" 2>/dev/null)" != "$PREFIX $QT_PREFIX" ]; then
  echo "build-windows: the libraries are now in $PREFIX; configuring afresh"
  rm -f "$BUILD_DIR/CMakeCache.txt"
fi
cmake -S "$SOURCE_DIR" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$SOURCE_DIR/cmake/toolchain-mingw64.cmake" \
  -DCMAKE_CROSSCOMPILING_EMULATOR=wine \
  -DCLICKORY_WINDOWS_PREFIX="$PREFIX" -DCLICKORY_WINDOWS_QT_PREFIX="$QT_PREFIX" \
  -DCLICKORY_BUILD_BENCHMARKS=ON >/dev/null
echo "$PREFIX $QT_PREFIX" >"$CONFIGURED_FOR"
cmake --build "$BUILD_DIR" --parallel "${CLICKORY_JOBS:-$(nproc)}"
echo "build-windows: program and suites built in $((SECONDS - started)) s"

# The folder a user gets: what the install step lays out.
DIST="$BUILD_DIR/Clickory"
rm -rf "$DIST"
cmake --install "$BUILD_DIR" --prefix "$DIST" >/dev/null

# Only Windows' own DLLs and ours may be needed: a DLL that a user's machine lacks makes
# the program fail to start without a word.
SYSTEM_DLLS="^(kernel32|user32|gdi32|advapi32|shell32|ole32|oleaut32|oleacc|comctl32|comdlg32|\
imm32|msvcrt|psapi|uuid|ws2_32|winhttp|bcrypt|crypt32|windowscodecs|netapi32|userenv|shlwapi|\
winmm|version|dwmapi|uxtheme|secur32|gdiplus|authz|dwrite|mpr|shcore|wtsapi32|d3d9|d3d11|dxgi|\
api-ms-win-.*)\.dll$"
bad=0
while IFS= read -r -d '' binary; do
  while read -r dll; do
    lower="$(echo "$dll" | tr 'A-Z' 'a-z')"
    if [[ "$lower" =~ $SYSTEM_DLLS ]] || [ -f "$(dirname "$binary")/$dll" ] || [ -f "$DIST/$dll" ]; then
      continue
    fi
    echo "build-windows: $(basename "$binary") needs $dll, which is neither Windows' nor ours" >&2
    bad=1
  done < <($TRIPLE-objdump -p "$binary" | sed -n 's/^\s*DLL Name: //p')
done < <(find "$DIST" \( -iname '*.exe' -o -iname '*.com' -o -iname '*.dll' \) -print0)
[ "$bad" -eq 0 ] || exit 1

# What users download: the installer, and a zip of the same folder for those who do not install.
VERSION="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD_DIR/CMakeCache.txt")"
if command -v makensis >/dev/null 2>&1; then
  bash "$SOURCE_DIR/packaging/windows/file_lists.sh" "$DIST" "$BUILD_DIR/installer-files.nsh" \
    "$BUILD_DIR/uninstaller-files.nsh"
  # With the modern front end in the folder, the installer asks which window to open: the
  # shipped settings with either choice.
  MODERN=()
  if [ -f "$DIST/clickory_modern.dll" ]; then
    for choice in qt tk; do
      sed 's/"ui_framework": *"[a-z]*"/"ui_framework": "'$choice'"/' "$DIST/ui_config.json" \
        >"$BUILD_DIR/ui_config_$choice.json"
    done
    MODERN=(-DMODERN -DUI_CONFIG_QT="$BUILD_DIR/ui_config_qt.json"
            -DUI_CONFIG_TK="$BUILD_DIR/ui_config_tk.json")
  fi
  makensis -V2 -DVERSION="$VERSION" -DDIST="$DIST" -DFILES="$BUILD_DIR/installer-files.nsh" \
    -DUNFILES="$BUILD_DIR/uninstaller-files.nsh" -DOUTFILE="$BUILD_DIR/Clickory-$VERSION-setup.exe" \
    "${MODERN[@]}" "$SOURCE_DIR/packaging/windows/clickory.nsi" >/dev/null
  echo "build-windows: installer $BUILD_DIR/Clickory-$VERSION-setup.exe"
else
  echo "build-windows: makensis is not installed (scripts/install-deps.sh installs it): no installer"
fi
rm -f "$BUILD_DIR/Clickory-$VERSION-windows.zip"
(cd "$BUILD_DIR" && cmake -E tar cf "Clickory-$VERSION-windows.zip" --format=zip Clickory)
echo "build-windows: zip $BUILD_DIR/Clickory-$VERSION-windows.zip"

echo "$DIST/clickory.exe"

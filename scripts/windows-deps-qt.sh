#!/usr/bin/env bash
# Cross-builds Qt (qtbase: Core, Gui, Widgets, Concurrent, Test and the Windows platform,
# style and picture plugins) for the Windows program's modern front end with mingw-w64, from
# the pinned Debian source package, into a prefix in a cache folder outside the clone. Qt's
# build is by far the longest of the Windows libraries and changes least, so it has a cache
# of its own. A second run with the cache present only prints the prefix. The build runs the
# host's moc, rcc and uic (Debian's Qt of the same version), so no Qt tool is cross-built.
# Our fixes to faults of this Qt version are in windows-deps-qt-patches/, each saying why.
#
# Usage: scripts/windows-deps-qt.sh          prints the prefix as its last line
# Environment: CLICKORY_WINDOWS_QT_CACHE     cache folder (default ~/.cache/clickory-windows-qt)
#              CLICKORY_JOBS                 parallel compile jobs (default: all cores)
set -euo pipefail

SCRIPTS="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
SOURCE_DIR="$(dirname "$SCRIPTS")"
source "$SCRIPTS/debian-source.sh"
TRIPLE=x86_64-w64-mingw32
JOBS="${CLICKORY_JOBS:-$(nproc)}"

# The same version as Debian's host Qt, whose tools the cross build runs.
QT_PACKAGE="qt6-base=6.4.2+dfsg-10"
DEBIAN_SUITE=bookworm

for tool in $TRIPLE-gcc-posix $TRIPLE-g++-posix $TRIPLE-gcc-ar-posix $TRIPLE-gcc-ranlib-posix \
            $TRIPLE-windres cmake ninja apt-get /usr/lib/qt6/libexec/moc; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "windows-deps-qt: $tool is not installed (scripts/install-deps.sh installs it)" >&2
    exit 1
  fi
done

CACHE_ROOT="${CLICKORY_WINDOWS_QT_CACHE:-$HOME/.cache/clickory-windows-qt}"
# Our fixes to Qt's source, applied in name order; a changed fix is a new build.
PATCHES=("$SCRIPTS"/windows-deps-qt-patches/*.patch)
KEY="$(cat "${BASH_SOURCE[0]}" "$SCRIPTS/debian-source.sh" "${PATCHES[@]}" | sha256sum | cut -c1-16)"
CACHE="$CACHE_ROOT/$KEY"
PREFIX="$CACHE/prefix"
reuse_cached_build windows-deps-qt
start_cached_build windows-deps-qt

step "fetching the pinned Debian source"
fetch_debian_sources "$WORK" "$DEBIAN_SUITE" "$LOG" "$QT_PACKAGE" || {
  echo "windows-deps-qt: $QT_PACKAGE is not in the Debian archive any more;" \
       "update the version at the top of $0" >&2
  tail -n 20 "$LOG" >&2
  exit 1
}
QT_DIR="$(unpack_debian_source "$WORK" qt6-base)"
step "applying our fixes to Qt"
for fix in "${PATCHES[@]}"; do
  run patch -d "$QT_DIR" -p1 --forward --input "$fix"
done

# Qt's own CMake build wants the posix-thread compilers (std::mutex) and the archiver that
# understands their link-time objects.
cat >"$WORK/toolchain.cmake" <<TOOLCHAIN
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER $TRIPLE-gcc-posix)
set(CMAKE_CXX_COMPILER $TRIPLE-g++-posix)
set(CMAKE_RC_COMPILER $TRIPLE-windres)
set(CMAKE_AR /usr/bin/$TRIPLE-gcc-ar-posix)
set(CMAKE_RANLIB /usr/bin/$TRIPLE-gcc-ranlib-posix)
set(CMAKE_FIND_ROOT_PATH /usr/$TRIPLE)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
TOOLCHAIN

# Only what the modern front end uses; every library Qt can bring along is its bundled copy,
# so the DLLs need nothing beyond Windows and the C++ runtime. Debian's source leaves out
# the tablet library the windows plugin includes (tabletevent off), and DirectWrite 3
# without Direct2D does not link in 6.4 (the ordinary DirectWrite engine stays).
FEATURES=()
for f in sql network xml dbus printsupport opengl vulkan androiddeployqt zstd icu glib \
         pkg_config tabletevent directwrite3; do FEATURES+=("-DFEATURE_$f=OFF"); done
for f in concurrent testlib accessibility png jpeg freetype harfbuzz; do
  FEATURES+=("-DFEATURE_$f=ON")
done
for f in zlib harfbuzz freetype pcre2 doubleconversion; do FEATURES+=("-DFEATURE_system_$f=OFF"); done

step "building Qt"
run cmake -S "$QT_DIR" -B "$WORK/qt-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$WORK/toolchain.cmake" -DCMAKE_INSTALL_PREFIX="$STAGE" \
  -DBUILD_SHARED_LIBS=ON -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
  -DQT_BUILD_BENCHMARKS=OFF -DINPUT_opengl=no \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake "${FEATURES[@]}"
run ninja -C "$WORK/qt-build" -j"$JOBS"
run ninja -C "$WORK/qt-build" install
$TRIPLE-strip --strip-unneeded "$STAGE"/bin/*.dll "$STAGE"/plugins/*/*.dll

touch "$STAGE/.complete"
rm -rf "$PREFIX"
mv "$STAGE" "$PREFIX"
# Qt's CMake packages find their files relative to themselves, so the renamed folder serves.
rm -rf "$WORK"
# Builds of other versions of this script stay, as the other libraries' do.
step "done"
echo "$PREFIX"

#!/usr/bin/env bash
# Cross-builds the third-party libraries of the Windows program with mingw-w64, from pinned
# Debian source packages, into a prefix in a cache folder outside the clone. A second run
# with the cache present only prints the prefix. Nothing but Debian's source archive is
# fetched (checked by apt against the archive's signed index), and every prebuilt binary in
# the sources is deleted before building, so nothing prebuilt is linked.
#
# The libraries are Tcl/Tk, libimagequant, libzip, libpng, OpenH264, FFmpeg and the OCR of the
# sensitive-text finder (Leptonica and Tesseract, static, English model shipped apart).
#
# Usage: scripts/windows-deps.sh            prints the prefix as its last line
# Environment: CLICKORY_WINDOWS_DEPS_CACHE  cache folder (default ~/.cache/clickory-windows-deps)
#              CLICKORY_JOBS                parallel compile jobs (default: all cores)
set -euo pipefail

SOURCE_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$SOURCE_DIR/scripts/debian-source.sh"
TRIPLE=x86_64-w64-mingw32
JOBS="${CLICKORY_JOBS:-$(nproc)}"

# The pinned source packages (name=version as the Debian archive spells them).
TCL_PACKAGE="tcl8.6=8.6.13+dfsg-2"
TK_PACKAGE="tk8.6=8.6.13-2"
IMAGEQUANT_PACKAGE="libimagequant=2.17.0-1"
LIBZIP_PACKAGE="libzip=1.7.3-1"
FFMPEG_PACKAGE="ffmpeg=7:5.1.9-0+deb12u1"
PNG_PACKAGE="libpng1.6=1.6.39-2+deb12u5"
OPENH264_PACKAGE="openh264=2.3.1+dfsg-3+deb12u2"
LEPTONICA_PACKAGE="leptonlib=1.82.0-3"
TESSERACT_PACKAGE="tesseract=5.3.0-2"
DEBIAN_SUITE=bookworm

for tool in $TRIPLE-gcc-posix $TRIPLE-g++-posix $TRIPLE-windres $TRIPLE-ar cmake ninja make nasm apt-get; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "windows-deps: $tool is not installed (scripts/install-deps.sh installs it)" >&2
    exit 1
  fi
done
if [ ! -f /usr/$TRIPLE/lib/libz.a ]; then
  echo "windows-deps: libz-mingw-w64-dev is not installed (scripts/install-deps.sh installs it)" >&2
  exit 1
fi

CACHE_ROOT="${CLICKORY_WINDOWS_DEPS_CACHE:-$HOME/.cache/clickory-windows-deps}"
KEY="$(cat "${BASH_SOURCE[0]}" "$SOURCE_DIR/scripts/debian-source.sh" \
  "$SOURCE_DIR/cmake/toolchain-mingw64.cmake" | sha256sum | cut -c1-16)"
CACHE="$CACHE_ROOT/$KEY"
PREFIX="$CACHE/prefix"
reuse_cached_build windows-deps
start_cached_build windows-deps

step "fetching pinned Debian sources"
fetch_debian_sources "$WORK" "$DEBIAN_SUITE" "$LOG" \
  "$TCL_PACKAGE" "$TK_PACKAGE" "$IMAGEQUANT_PACKAGE" "$LIBZIP_PACKAGE" "$FFMPEG_PACKAGE" \
  "$PNG_PACKAGE" "$OPENH264_PACKAGE" "$LEPTONICA_PACKAGE" "$TESSERACT_PACKAGE" || {
  echo "windows-deps: the pinned source packages are not in the Debian archive any more;" \
       "update the versions at the top of $0" >&2
  tail -n 20 "$LOG" >&2
  exit 1
}
unpack() { unpack_debian_source "$WORK" "$1"; }

CROSS_ENV=(CC=$TRIPLE-gcc-posix CXX=$TRIPLE-g++-posix AR=$TRIPLE-ar RANLIB=$TRIPLE-ranlib
           RC=$TRIPLE-windres WINDRES=$TRIPLE-windres)
ZLIB_STATIC=/usr/$TRIPLE/lib/libz.a

# --- Tcl: shared tcl86.dll with Debian's mingw-w64 zlib linked in (instead of the zlib1.dll
# Tcl's tarball brings), the script library, no bundled extension packages.
step "building Tcl"
TCL_DIR="$(unpack tcl8.6)"
rm -rf "$TCL_DIR/pkgs"/*/
(cd "$TCL_DIR/win" &&
  run env "${CROSS_ENV[@]}" ./configure --host=$TRIPLE --enable-64bit --enable-threads \
    --prefix="$STAGE" &&
  sed -i "s|\${ZLIB_DIR_NATIVE}/win64/libz.dll.a|$ZLIB_STATIC|g" Makefile &&
  run make -j"$JOBS" ZLIB_DLL_FILE= binaries libraries &&
  run make ZLIB_DLL_FILE= install-binaries install-libraries)

# --- Tk against that Tcl.
step "building Tk"
TK_DIR="$(unpack tk8.6)"
(cd "$TK_DIR/win" &&
  run env "${CROSS_ENV[@]}" ./configure --host=$TRIPLE --enable-64bit --enable-threads \
    --with-tcl="$TCL_DIR/win" --prefix="$STAGE" &&
  run make -j"$JOBS" binaries libraries &&
  run make install-binaries install-libraries)

# --- libimagequant (GIF palettes): its own small makefile, a static library.
step "building libimagequant"
IQ_DIR="$(unpack libimagequant)"
(cd "$IQ_DIR" &&
  run env "${CROSS_ENV[@]}" ./configure --prefix="$STAGE" --disable-sse &&
  run make -j"$JOBS" static CC=$TRIPLE-gcc-posix AR=$TRIPLE-ar &&
  mkdir -p "$STAGE/include" "$STAGE/lib/pkgconfig" &&
  cp libimagequant.h "$STAGE/include/" && cp libimagequant.a "$STAGE/lib/" &&
  cat >"$STAGE/lib/pkgconfig/imagequant.pc" <<EOF
prefix=$PREFIX
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: imagequant
Description: Small, portable C library for high-quality conversion of RGBA images to 8-bit indexed-color images.
Version: 2.17.0
Libs: -L\${libdir} -limagequant
Cflags: -I\${includedir}
EOF
)

# --- libzip (the Word report's container), static, with Debian's zlib and nothing else.
step "building libzip"
ZIP_DIR="$(unpack libzip)"
run cmake -S "$ZIP_DIR" -B "$WORK/build/libzip-build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$SOURCE_DIR/cmake/toolchain-mingw64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$STAGE" -DBUILD_SHARED_LIBS=OFF \
  -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF -DENABLE_GNUTLS=OFF -DENABLE_OPENSSL=OFF \
  -DENABLE_MBEDTLS=OFF -DENABLE_COMMONCRYPTO=OFF -DENABLE_WINDOWS_CRYPTO=OFF \
  -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF
run ninja -C "$WORK/build/libzip-build" -j"$JOBS" install

# Applies the patch series of a Debian source package to its unpacked upstream folder: the
# fixes since the upstream release (security ones included) are only there.
apply_debian_patches() {
  local name="$1" dir="$2"
  tar -xf "$(ls "$WORK/sources/${name}_"*.debian.tar.*)" -C "$dir"
  [ -f "$dir/debian/patches/series" ] || return 0
  while read -r patch; do
    run patch -d "$dir" -p1 --batch --no-backup-if-mismatch -i "debian/patches/$patch"
  done < <(grep -v -e '^\s*#' -e '^\s*$' "$dir/debian/patches/series")
}

# --- libpng (the PNG encoder), static, with Debian's zlib and Debian's patches. No programs,
# no tests, and no SIMD code, which speeds up reading alone.
step "building libpng"
PNG_DIR="$(unpack libpng1.6)"
apply_debian_patches libpng1.6 "$PNG_DIR"
run cmake -S "$PNG_DIR" -B "$WORK/build/libpng-build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$SOURCE_DIR/cmake/toolchain-mingw64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$STAGE" \
  -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_EXECUTABLES=OFF -DPNG_TESTS=OFF \
  -DPNG_HARDWARE_OPTIMIZATIONS=OFF -DZLIB_LIBRARY="$ZLIB_STATIC" -DZLIB_INCLUDE_DIR=/usr/$TRIPLE/include
run ninja -C "$WORK/build/libpng-build" -j"$JOBS" install

# --- OpenH264 (the MP4 export's H.264 encoder), static, with Debian's patches and its
# assembly (Debian's nasm), which halves the time a frame takes.
step "building OpenH264"
OH264_DIR="$(unpack openh264)"
apply_debian_patches openh264 "$OH264_DIR"
run make -C "$OH264_DIR" -j"$JOBS" OS=mingw_nt ARCH=x86_64 USE_ASM=Yes \
  CC=$TRIPLE-gcc-posix CXX=$TRIPLE-g++-posix AR=$TRIPLE-ar PREFIX="$STAGE" \
  libopenh264.a install-headers
run install -D -m 644 "$OH264_DIR/libopenh264.a" "$STAGE/lib/libopenh264.a"

# --- FFmpeg, only what the MP4 export needs: the MP4 muxer for OpenH264's stream and the
# demuxer (to count the frames written), file I/O and swscale. No encoder and no
# autodetected system libraries, so the DLL that links it needs nothing beyond Windows.
step "building FFmpeg"
FF_DIR="$(unpack ffmpeg)"
(cd "$FF_DIR" &&
  run ./configure --prefix="$STAGE" --cross-prefix=$TRIPLE- --cc=$TRIPLE-gcc-posix \
    --arch=x86_64 --target-os=mingw32 --enable-cross-compile --disable-x86asm \
    --disable-autodetect --enable-w32threads --disable-everything --disable-programs \
    --disable-doc --disable-network --disable-avdevice --disable-avfilter --disable-postproc \
    --disable-swresample --disable-debug --enable-static --disable-shared \
    --enable-muxer=mp4 --enable-demuxer=mov --enable-protocol=file \
    --enable-swscale &&
  run make -j"$JOBS" &&
  run make install)

# --- Leptonica (Tesseract's picture library), static, reading and writing PNG only: the
# finder hands it pixels in memory, so no other format is worth its code. Debian's patches
# applied. pkg-config sees no library, so no host one (WebP, OpenJPEG) can slip in.
step "building Leptonica"
LEPT_DIR="$(unpack leptonlib)"
apply_debian_patches leptonlib "$LEPT_DIR"
NO_PKG_CONFIG=(env PKG_CONFIG_LIBDIR="$WORK/no-pkgconfig" PKG_CONFIG_PATH=)
mkdir -p "$WORK/no-pkgconfig"
run "${NO_PKG_CONFIG[@]}" cmake -S "$LEPT_DIR" -B "$WORK/build/leptonica-build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$SOURCE_DIR/cmake/toolchain-mingw64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$STAGE" -DBUILD_SHARED_LIBS=OFF \
  -DSW_BUILD=OFF -DBUILD_PROG=OFF -DCMAKE_DISABLE_FIND_PACKAGE_GIF=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_JPEG=ON -DCMAKE_DISABLE_FIND_PACKAGE_TIFF=ON \
  -DPNG_LIBRARY="$STAGE/lib/libpng16.a" -DPNG_PNG_INCLUDE_DIR="$STAGE/include" \
  -DZLIB_LIBRARY="$ZLIB_STATIC" -DZLIB_INCLUDE_DIR=/usr/$TRIPLE/include
run ninja -C "$WORK/build/leptonica-build" -j"$JOBS" install

# --- Tesseract, static, with both its engines as Debian builds it (so that the finder reads
# as the Linux program does) and Debian's patches; no OpenMP (the finder runs one engine a
# thread itself), no training tools, no viewer, no archive or download support. Its build
# asks for "Ws2_32", which mingw's case-sensitive library folder names ws2_32, and would
# compile one file for the build machine's own processor: the SIMD code is chosen at run
# time instead. Its tesseract.exe stays in the prefix, for the benchmarks under Wine.
step "building Tesseract"
TESS_DIR="$(unpack tesseract)"
apply_debian_patches tesseract "$TESS_DIR"
sed -i 's/set(LIB_Ws2_32 Ws2_32)/set(LIB_Ws2_32 ws2_32)/' "$TESS_DIR/CMakeLists.txt"
run "${NO_PKG_CONFIG[@]}" cmake -S "$TESS_DIR" -B "$WORK/build/tesseract-build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$SOURCE_DIR/cmake/toolchain-mingw64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$STAGE" -DBUILD_SHARED_LIBS=OFF \
  -DSW_BUILD=OFF -DOPENMP_BUILD=OFF -DBUILD_TRAINING_TOOLS=OFF -DBUILD_TESTS=OFF \
  -DGRAPHICS_DISABLED=ON -DDISABLE_ARCHIVE=ON -DDISABLE_CURL=ON \
  -DCOMPILER_SUPPORTS_MARCH_NATIVE=OFF -DCMAKE_DISABLE_FIND_PACKAGE_TIFF=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_OpenCL=ON -DLeptonica_DIR="$STAGE/lib/cmake/leptonica"
run ninja -C "$WORK/build/tesseract-build" -j"$JOBS" install
if grep -q -- '-march=native' "$WORK/build/tesseract-build/build.ninja"; then
  echo "windows-deps: Tesseract's build still compiles for this machine's processor" >&2
  exit 1
fi

touch "$STAGE/.complete"
rm -rf "$PREFIX"
mv "$STAGE" "$PREFIX"
# Tcl and Tk write their install paths into their config scripts, Leptonica and Tesseract
# into their CMake packages; the folder was renamed.
sed -i "s|$STAGE|$PREFIX|g" "$PREFIX"/lib/*.sh "$PREFIX"/lib/pkgconfig/*.pc \
  "$PREFIX"/lib/cmake/*/*.cmake 2>/dev/null || true
rm -rf "$WORK"
# Builds of other versions of this script stay: other branches of the same clone may still
# use them (remove ~/.cache/clickory-windows-deps/<hash> by hand once none does).
step "done"
echo "$PREFIX"

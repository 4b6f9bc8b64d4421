#!/usr/bin/env bash
# Installs every Debian package Clickory needs to build, run and test.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build pkg-config git ccache lld
  # core libraries
  libvips-dev libglib2.0-dev libcurl4-openssl-dev nlohmann-json3-dev libssl-dev libzip-dev
  libdeflate-dev libimagequant-dev
  # X11 backend
  libx11-dev libxext-dev libxtst-dev libxcomposite-dev libxrandr-dev libxi-dev
  libxfixes-dev libxkbcommon-dev
  # accessibility (step captions): headers here, the bus for the tests
  libatspi2.0-dev at-spi2-core dbus-daemon
  # front ends
  tcl8.6-dev tk8.6-dev qt6-base-dev qt6-image-formats-plugins fonts-dejavu-core fonts-noto-color-emoji
  # MP4 export: H.264 through OpenH264, stored by FFmpeg's MP4 muxer; nasm assembles
  # OpenH264's fast paths in the Windows cross build
  libopenh264-dev libavformat-dev libavcodec-dev libavutil-dev libswscale-dev nasm
  # command line
  libcli11-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth openbox xfonts-base x11-utils x11-xserver-utils xdotool xclip
  python3 python3-docx python3-pil ffmpeg scrot
  # targets of the caption tests: a GTK 3 window from Python
  python3-gi gir1.2-gtk-3.0
  # fuzzing (clang with libFuzzer) and the fuzz targets' XML reader
  clang libclang-rt-14-dev libxml2-dev
  chromium chromium-driver
  # real programs for the desktop record test, and a word processor to render reports
  x11-apps xterm libreoffice-writer-nogui poppler-utils
  # the Debian package (scripts/build-deb.sh) and its check
  dpkg-dev file desktop-file-utils
  # Windows cross build, its tests under Wine and its installer (Tcl's Windows install step
  # runs a native tclsh by that name)
  mingw-w64 libz-mingw-w64-dev wine64 wine nsis tcl
)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: every package is already installed"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends "${missing[@]}"

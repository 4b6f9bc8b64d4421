#!/usr/bin/env bash
# Builds the Debian package of Clickory: a release build of the program and its modules
# (no tests, no benchmarks) into ./build-deb, packed by CPack. Needs the packages of
# scripts/install-deps.sh. Prints the path of clickory_<version>_<arch>.deb as its last line.
# Usage: scripts/build-deb.sh [build-dir]     (default ./build-deb)
set -euo pipefail
SOURCE_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="$(realpath -m "${1:-$SOURCE_DIR/build-deb}")"

source "$(dirname "${BASH_SOURCE[0]}")/ccache-env.sh" "$SOURCE_DIR"
started=$SECONDS
cmake -S "$SOURCE_DIR" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCLICKORY_BUILD_TESTS=OFF -DCLICKORY_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$BUILD_DIR" --parallel "${CLICKORY_JOBS:-$(nproc)}"
echo "build-deb: program and modules built in $((SECONDS - started)) s"

# A package left from an earlier run must not pass for this one.
rm -f "$BUILD_DIR"/*.deb
output="$(cd "$BUILD_DIR" && cpack -G DEB)"
echo "$output"
package="$(sed -n 's/^CPack: - package: \(.*\.deb\) generated\.$/\1/p' <<<"$output")"
if [ -z "$package" ] || [ ! -f "$package" ]; then
  echo "build-deb: cpack made no package" >&2
  exit 1
fi
echo "$package"

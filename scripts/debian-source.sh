# Cached builds from pinned Debian source packages, for the scripts that cross-build the
# Windows program's libraries. Sourced, not run.
#
#   reuse_cached_build NAME           with CACHE set: prints CACHE/prefix and ends the script
#                                     when it holds a complete build
#   start_cached_build NAME           sets and empties WORK, STAGE (the prefix until complete)
#                                     and LOG under CACHE; step and run then report as NAME
#   step TEXT / run COMMAND...        a progress line / a command logged, ending the script
#                                     with the log's tail when it fails
#   fetch_debian_sources WORK SUITE LOG NAME=VERSION...   into WORK/sources
#   unpack_debian_source WORK NAME                        prints the unpacked folder
#
# The sources come through a private apt state with deb-src entries for SUITE and its security
# suite, so the machine's own sources are left exactly as they are; apt checks them against
# the archive's signed index.

reuse_cached_build() {
  if [ -f "$CACHE/prefix/.complete" ]; then
    echo "$1: cached build reused"
    echo "$CACHE/prefix"
    exit 0
  fi
}

start_cached_build() {
  BUILD_NAME="$1"
  BUILD_STARTED=$SECONDS
  WORK="$CACHE/work"
  STAGE="$CACHE/prefix.partial"
  LOG="$CACHE/build.log"
  rm -rf "$WORK" "$STAGE"
  mkdir -p "$WORK" "$STAGE"
  : >"$LOG"
}

step() { echo "$BUILD_NAME: $* ($((SECONDS - BUILD_STARTED)) s)"; }

run() {
  if ! "$@" >>"$LOG" 2>&1; then
    echo "$BUILD_NAME: failed: $*" >&2
    tail -n 15 "$LOG" | cut -c1-400 >&2
    exit 1
  fi
}

fetch_debian_sources() {
  local work="$1" suite="$2" log="$3"
  shift 3
  local apt_dir="$work/apt"
  mkdir -p "$apt_dir/parts" "$apt_dir/lists/partial" "$work/sources"
  cat >"$apt_dir/parts/debian-src.sources" <<SOURCES
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $suite
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: $suite-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
  local options=(-o "Dir::Etc::sourcelist=/dev/null" -o "Dir::Etc::sourceparts=$apt_dir/parts"
                 -o "Dir::State::lists=$apt_dir/lists" -o "APT::Sandbox::User=root")
  apt-get "${options[@]}" update >>"$log" 2>&1 &&
    (cd "$work/sources" && apt-get "${options[@]}" source --download-only "$@") >>"$log" 2>&1
}

# Unpacks the upstream tarball of a fetched package. Prebuilt libraries and programs shipped
# in the tarballs (zlib DLLs, helper programs) are deleted, so they can never reach the build.
unpack_debian_source() {
  local work="$1" name="$2" tarball dir
  tarball="$(ls "$work/sources/${name}_"*.orig.tar.* | grep -v '\.asc$' | head -n 1)"
  mkdir -p "$work/build/$name"
  tar -xf "$tarball" -C "$work/build/$name"
  dir="$(find "$work/build/$name" -mindepth 1 -maxdepth 1 -type d | head -n 1)"
  find "$dir" \( -iname '*.dll' -o -iname '*.exe' -o -iname '*.lib' -o -iname '*.dll.a' \
                 -o -iname '*.a' -o -iname '*.obj' -o -iname '*.o' \) -type f -delete
  echo "$dir"
}

#!/usr/bin/env bash
# Builds the test suite under AddressSanitizer + UndefinedBehaviorSanitizer (GCC) and runs all
# of it, then builds the suites labelled "threads" under ThreadSanitizer and runs those.
# Each sanitizer has a build folder of its own (build-asan, build-tsan, or below
# $CLICKORY_SANITIZE_DIR); the first report ends the test that made it.
#
#   bash scripts/sanitize.sh            both sanitizers
#   bash scripts/sanitize.sh asan       only ASan + UBSan
#   bash scripts/sanitize.sh tsan       only TSan
# Further arguments go to ctest (e.g. -R NAME); CLICKORY_JOBS limits the parallel compiles.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
SUPP=$ROOT/tests/sanitizers
BASE=${CLICKORY_SANITIZE_DIR:-$ROOT}
JOBS=${CLICKORY_JOBS:-$(nproc)}

WHICH=all
case "${1:-}" in
  asan|tsan|all) WHICH=$1; shift ;;
esac

LAUNCHER=()
if command -v ccache >/dev/null; then
  LAUNCHER=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  # The compiler cache's settings of the other builds (cheap misses).
  source scripts/ccache-env.sh "$ROOT"
fi

# configure DIR FLAGS: a Debug build at -O1 (quicker to run than -O0, still exact stacks),
# without the benchmarks.
configure() {
  local dir=$1 flags="$2 -O1 -g -fno-omit-frame-pointer"
  cmake -S . -B "$dir" -G Ninja "${LAUNCHER[@]}" -DCMAKE_BUILD_TYPE=Debug \
    -DCLICKORY_BUILD_BENCHMARKS=OFF -DCLICKORY_LAZY_LIBRARIES=OFF \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="$2" -DCMAKE_SHARED_LINKER_FLAGS="$2" -DCMAKE_MODULE_LINKER_FLAGS="$2" >/dev/null
}

# The executables the tests with label $2 in build folder $1 run (test name = target name).
test_targets() {
  ctest --test-dir "$1" -N -L "$2" | sed -n 's/^ *Test *#[0-9]*: //p'
}

elapsed() { echo "$(( $(date +%s) - $1 )) s"; }

run_asan() {
  local dir=$BASE/build-asan start rc=0
  start=$(date +%s)
  echo "sanitize: AddressSanitizer + UndefinedBehaviorSanitizer in $dir"
  configure "$dir" "-fsanitize=address,undefined -fno-sanitize-recover=all" || return 1
  cmake --build "$dir" --parallel "$JOBS" || return 1
  echo "sanitize: ASan build took $(elapsed "$start")"
  start=$(date +%s)
  # Full unwinding on malloc: Tcl and Tk are built without frame pointers, and the leak
  # suppressions name functions inside them.
  ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:fast_unwind_on_malloc=0" \
  LSAN_OPTIONS="suppressions=$SUPP/lsan.supp:print_suppressions=0" \
  UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
    ctest_once_more "$dir" --output-on-failure --timeout 1800 "$@" || rc=1
  echo "sanitize: ASan run took $(elapsed "$start")"
  return $rc
}

source "$(dirname "${BASH_SOURCE[0]}")/ctest-retry.sh"

run_tsan() {
  local dir=$BASE/build-tsan start targets rc=0
  start=$(date +%s)
  echo "sanitize: ThreadSanitizer in $dir"
  configure "$dir" "-fsanitize=thread" || return 1
  mapfile -t targets < <(test_targets "$dir" threads)
  if [ ${#targets[@]} -eq 0 ]; then
    echo "sanitize: no test carries the label 'threads'" >&2
    return 1
  fi
  cmake --build "$dir" --parallel "$JOBS" --target "${targets[@]}" || return 1
  echo "sanitize: TSan build took $(elapsed "$start")"
  start=$(date +%s)
  TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$SUPP/tsan.supp" \
    ctest --test-dir "$dir" -L threads --output-on-failure --timeout 1800 "$@" || rc=1
  echo "sanitize: TSan run took $(elapsed "$start")"
  return $rc
}

# Both sanitizers run even when the first one fails; the script fails if either did.
total=$(date +%s)
status=0
if [ "$WHICH" != tsan ]; then run_asan "$@" || status=1; fi
if [ "$WHICH" != asan ]; then run_tsan "$@" || status=1; fi
echo "sanitize: done in $(elapsed "$total")"
exit $status

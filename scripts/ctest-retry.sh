# Sourced by the test scripts: ctest_once_more <build-dir> [ctest arguments] runs CTest and,
# when tests fail, runs just those once more, so that a test that fails only now and then
# under load is told apart from a broken one: it is named as FLAKY and the run passes;
# a test that fails twice fails the run.
# The first pass runs a few tests at a time (CTEST_PARALLEL_LEVEL, by default one more than
# the processors): most of a test's time is spent waiting for its private X server, Wine or
# the programs it starts. The second pass runs its tests one by one.
ctest_once_more() {
  local dir="$1"
  shift
  ctest --test-dir "$dir" --parallel "${CTEST_PARALLEL_LEVEL:-$(($(nproc) + 1))}" "$@" && return 0
  local failed="$dir/Testing/Temporary/LastTestsFailed.log"
  [ -s "$failed" ] || return 1
  local names
  names="$(cut -d: -f2 "$failed" | tr '\n' ' ')"
  echo "ctest: running the failed tests once more: $names"
  if ctest --test-dir "$dir" --rerun-failed --output-on-failure --timeout 1800; then
    echo "ctest: FLAKY (failed, then passed): $names"
    return 0
  fi
  return 1
}

#!/usr/bin/env bash
# Fuzzes one target with libFuzzer for a given time:
#
#   bash scripts/fuzz.sh TARGET SECONDS [libFuzzer options...]
#
# TARGET is one of tests/fuzz (ui_config, sidecar, model_reply, picture, gif_frames, mp4_png,
# docx_text). The targets are built with clang, ASan and UBSan into build-fuzz (or
# $CLICKORY_FUZZ_DIR). Inputs found go to build-fuzz/corpus/TARGET and crashing inputs to
# build-fuzz/crashes/TARGET; the repository's corpus (tests/fuzz/corpus/TARGET) is only read.
# Once a fault is fixed, copy its input there so every test run replays it.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
if [ $# -lt 2 ]; then
  echo "usage: $0 TARGET SECONDS [libFuzzer options...]" >&2
  exit 2
fi
TARGET=$1
SECONDS_TO_RUN=$2
shift 2
if [ ! -d "tests/fuzz/corpus/$TARGET" ]; then
  echo "fuzz: no target '$TARGET' (see tests/fuzz/corpus)" >&2
  exit 2
fi
DIR=${CLICKORY_FUZZ_DIR:-$ROOT/build-fuzz}

LAUNCHER=()
if command -v ccache >/dev/null; then
  LAUNCHER=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
SAN="-fsanitize=address,undefined -fno-sanitize-recover=undefined"
if [ ! -f "$DIR/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$DIR" -G Ninja "${LAUNCHER[@]}" -DCMAKE_BUILD_TYPE=Debug \
    -DCLICKORY_FUZZING=ON -DCLICKORY_BUILD_BENCHMARKS=OFF \
    -DCMAKE_C_FLAGS="$SAN -fsanitize=fuzzer-no-link -O1 -g -fno-omit-frame-pointer" \
    -DCMAKE_CXX_FLAGS="$SAN -fsanitize=fuzzer-no-link -O1 -g -fno-omit-frame-pointer" \
    -DCMAKE_EXE_LINKER_FLAGS="$SAN" -DCMAKE_SHARED_LINKER_FLAGS="$SAN" -DCMAKE_MODULE_LINKER_FLAGS="$SAN" >/dev/null
fi
cmake --build "$DIR" --parallel "$(nproc)" --target "fuzz_$TARGET"

mkdir -p "$DIR/corpus/$TARGET" "$DIR/crashes/$TARGET"
ASAN_OPTIONS="halt_on_error=1:detect_leaks=1" \
LSAN_OPTIONS="suppressions=$ROOT/tests/sanitizers/lsan.supp" \
UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
  "$DIR/tests/fuzz/fuzz_$TARGET" -max_total_time="$SECONDS_TO_RUN" -timeout=20 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$DIR/crashes/$TARGET/" "$@" \
    "$DIR/corpus/$TARGET" "$ROOT/tests/fuzz/corpus/$TARGET"

#!/usr/bin/env bash
# Makes the screenshot set once (cached in ~/.cache/clickory-redact-bench) and runs the
# benchmark on one core: OpenMP inside Tesseract would otherwise spread both sides over all.
# usage: bench/redact/run.sh [build-dir] [redact_bench arguments...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
shift || true
shots=${CLICKORY_REDACT_SHOTS:-$HOME/.cache/clickory-redact-bench/shots-$(sha256sum "$here/make_shots.py" | cut -c1-12)}
if [ ! -f "$shots/.complete" ]; then
  rm -rf "$shots"
  /usr/bin/python3 "$here/make_shots.py" "$shots"
  touch "$shots/.complete"
fi
cmake --build "$build" --target redact_bench >/dev/null
OMP_THREAD_LIMIT=1 exec "$build/bench/redact/redact_bench" "$shots" "$@"

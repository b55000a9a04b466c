#!/usr/bin/env bash
# Builds and runs the benchmarks. The script-level ones send the module's
# diagnostic lines to /dev/null and print their results on standard error.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
cmake -S . -B build -DNUXO_OLD_NODE_DIR="$top/.cache/node-v16.20.2" >/dev/null
cmake --build build -j "$(nproc)" >/dev/null
for bench in build/*_bench; do
  [ -x "$bench" ] && "$bench"
done
for script in bench/*_bench.js; do
  node "$script" >/dev/null
done

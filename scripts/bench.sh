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
# node-machine-id is a point of comparison only: installed for the benchmark.
if [ ! -d .cache/bench/node_modules/node-machine-id ]; then
  npm install --silent --no-save --prefix .cache/bench node-machine-id@1 >/dev/null
fi
for script in bench/*_bench.js; do
  NODE_PATH="$top/.cache/bench/node_modules" node "$script" >/dev/null
done

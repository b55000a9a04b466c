#!/usr/bin/env bash
# Builds the four configurations and runs all their tests:
#   build/        Linux: C++ tests, both hosts, benchmarks built (not run)
#   build/asan/   Linux: the C++ tests under AddressSanitizer and UBSan
#   build/fuzz/   Linux, clang: the C++ tests, and the fuzz targets for a bounded time
#   build/win64/  Windows (mingw-w64): the C++ tests and the probes, under Wine
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
jobs=$(nproc)
old="$top/.cache/node-v16.20.2"

configure_and_build() {
  local dir=$1; shift
  cmake -S . -B "$dir" "$@" >/dev/null && cmake --build "$dir" -j "$jobs" >/dev/null
}

set -e
configure_and_build build -DNUXO_OLD_NODE_DIR="$old"
configure_and_build build/asan -DNUXO_SANITIZE=ON -DNUXO_BUILD_MODULE=OFF -DNUXO_BUILD_BENCH=OFF
configure_and_build build/fuzz -DNUXO_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DNUXO_BUILD_MODULE=OFF -DNUXO_BUILD_BENCH=OFF
configure_and_build build/win64 -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64.cmake" -DNUXO_LINUX_BUILD="$top/build" -DNUXO_BUILD_BENCH=OFF
set +e

passed=0 failed=0
for dir in build build/asan build/fuzz build/win64; do
  echo "== tests in $dir"
  (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 600) | tee "$dir/ctest.log"
  p=$(grep -Eo '[0-9]+ tests failed out of [0-9]+' "$dir/ctest.log" | tail -n 1)
  if [ -z "$p" ]; then failed=$((failed + 1)); continue; fi
  f=${p%% tests failed*}; total=${p##* out of }
  passed=$((passed + total - f)); failed=$((failed + f))
done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]

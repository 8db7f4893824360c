#!/usr/bin/env bash
# Builds everything and runs every test.
#   TW_SANITIZE=1   builds with AddressSanitizer and UndefinedBehaviorSanitizer
#   TW_TSAN=1       builds with ThreadSanitizer instead (build-tsan)
#   TW_WERROR=1     compiler warnings are errors (as in CI)
#   BUILD_DIR=dir   build folder (default: build, build-san or build-tsan with sanitizers)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

san=OFF
[ "${TW_SANITIZE:-0}" = 1 ] && san=ON
build=${BUILD_DIR:-build}
[ "$san" = ON ] && build=${BUILD_DIR:-build-san}
tsan=OFF
[ "${TW_TSAN:-0}" = 1 ] && tsan=ON
[ "$tsan" = ON ] && build=${BUILD_DIR:-build-tsan}
werror=OFF
[ "${TW_WERROR:-0}" = 1 ] && werror=ON

# Benchmarks are built in the plain build only: timed with a sanitizer they
# measure the sanitizer.
bench=ON
if [ "$san" = ON ] || [ "$tsan" = ON ]; then bench=OFF; fi

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTW_SANITIZE="$san" -DTW_TSAN="$tsan" \
  -DTW_WERROR="$werror" -DTW_BENCH="$bench" >/dev/null
cmake --build "$build"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"

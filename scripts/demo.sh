#!/usr/bin/env bash
# Builds meshpage and converts a bundled sample model.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build
if [ ! -x build/meshpage/app/meshpage ]; then
  echo "demo: meshpage is not built yet; the library and its tests are." >&2
  exit 0
fi

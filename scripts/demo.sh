#!/usr/bin/env bash
# Builds meshpage, converts a bundled sample model through its prompt and
# shows the page: the local script host serves it on 127.0.0.1; with a desktop
# the page opens in the browser, without one headless Chromium takes a
# screenshot of it. From a terminal the host keeps serving until Ctrl-C.
#   ./scripts/demo.sh [MODEL]     (default: samples/textured_cube/textured_cube.obj)
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)
scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target meshpage

model=$(realpath "${1:-samples/textured_cube/textured_cube.obj}")
demo=$top/build/demo
export TMPDIR=$demo/tmp TARNWELL_COMMON_DOCUMENTS=$demo/docs TARNWELL_REGISTRY_FILE=$demo/registry.reg
export TARNWELL_OPENER=true   # the demo opens the page, not the output folder
mkdir -p "$TMPDIR" "$TARNWELL_COMMON_DOCUMENTS"
chmod 700 "$TMPDIR" "$TARNWELL_COMMON_DOCUMENTS"
scripts/local_settings.sh

before=$(mktemp)
trap 'rm -f "$before"' EXIT
find "$TMPDIR" -name '*.html' -path '*/meshpage/2*' 2>/dev/null | sort > "$before"
echo "meshpage: converting $model"
printf '%s\n' "$model" | build/meshpage/app/meshpage
page=$(find "$TMPDIR" -name '*.html' -path '*/meshpage/2*' | sort | comm -13 "$before" - | tail -n 1)
if [ -z "$page" ]; then
  echo "demo: no page was written" >&2
  exit 1
fi
root=$TMPDIR/Tarnwell.tmp
rel=${page#"$root"/}
echo "meshpage: wrote $(dirname "$page")"

port=${PORT:-8131}
node web/script_host.js --root "$root" --port "$port" &
host=$!
trap 'kill $host 2>/dev/null; rm -f "$before"' EXIT
sleep 0.5
url="http://127.0.0.1:$port/$rel"
echo "page: $url"

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && command -v xdg-open >/dev/null; then
  xdg-open "$url" >/dev/null 2>&1 || true
else
  shot=$demo/page.png
  node tests/web/browser_check.js --root "$root" --page "$rel" --screenshot "$shot" >/dev/null &&
    echo "screenshot of the page: $shot"
fi

if [ -t 0 ]; then
  echo "serving on 127.0.0.1:$port; press Ctrl-C to stop"
  wait "$host"
fi

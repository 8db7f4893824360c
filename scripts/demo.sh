#!/usr/bin/env bash
# Builds meshpage, converts a bundled sample model through its prompt and
# shows the page: the local script host serves it on 127.0.0.1; with a desktop
# the page opens in the browser, without one headless Chromium takes a
# screenshot of it. From a terminal the host keeps serving until Ctrl-C.
#   ./scripts/demo.sh [MODEL]     (default: samples/textured_cube/textured_cube.obj)
#
# With "pagelift" it builds the uploader and starts it against the local
# receiving script on 127.0.0.1 (its settings, temp folder and the received
# files under build/demo-pagelift/): drop files onto the window, press
# アップロード, then ブラウザで開く. Without a desktop the window is driven
# through its test under Xvfb and a screenshot is kept.
#   ./scripts/demo.sh pagelift
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)
scripts/setup.sh

if [ "${1:-}" = pagelift ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  demo=$top/build/demo-pagelift
  if [ -z "${DISPLAY:-}" ]; then
    cmake --build build --target test_pagelift_window
    echo "pagelift: no desktop (DISPLAY is not set); the window runs under Xvfb through its test"
    tests/pagelift/app/window/run_window_test.sh build/tests/pagelift/app/test_pagelift_window "$demo"
    echo "screenshots of the window: $demo/window.png $demo/about.png"
    exit 0
  fi
  cmake --build build --target pagelift
  export TMPDIR=$demo/tmp TARNWELL_COMMON_DOCUMENTS=$demo/docs TARNWELL_REGISTRY_FILE=$demo/registry.reg
  mkdir -p "$TMPDIR" "$TARNWELL_COMMON_DOCUMENTS" "$demo/served"
  chmod 700 "$TMPDIR" "$TARNWELL_COMMON_DOCUMENTS"
  port=${PORT:-8132}
  ini=$TARNWELL_COMMON_DOCUMENTS/Temp/Tarnwell/_Setting/Sendrel.ini
  mkdir -p "$(dirname "$ini")"
  printf '[Preference_202103]\r\nserver=127.0.0.1:%s\r\nphp_fn=/Test/upload/up.php\r\nopen_http=http\r\n' "$port" > "$ini"
  node web/receive_upload.js --root "$demo/served" --port "$port" --script /Test/upload/up.php &
  receiver=$!
  trap 'kill $receiver 2>/dev/null' EXIT
  sleep 0.5
  echo "pagelift: uploads go to http://127.0.0.1:$port/Test/upload/up.php, stored in $demo/served"
  build/pagelift/app/pagelift
  exit 0
fi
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

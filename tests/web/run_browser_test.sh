#!/usr/bin/env bash
# Converts a model with meshpage through its prompt, then checks in headless
# Chromium, through the local script host, that the written page draws it.
# Usage: run_browser_test.sh MESHPAGE MODEL [SCREENSHOT.png [CHECK OPTIONS...]]
# (CHECK OPTIONS go to browser_check.js, for example --colour RRGGBB.)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
meshpage=$1
model=$2
shot=${3:-}
shift $(($# < 3 ? $# : 3))

# Without the web packages (scripts/setup.sh installs them) there is nothing to run.
if [ ! -d "$here/../../node_modules/playwright-core" ]; then
  echo "skipped: node_modules/playwright-core is missing (scripts/setup.sh)"
  exit 77
fi

# A scratch folder for the program, settings for the local script host.
source "$here/../support/browser_env.sh"

printf '%s\n' "$model" | "$meshpage" 2>"$root/meshpage.err" || { cat "$root/meshpage.err"; exit 1; }
cd "$TMPDIR/Tarnwell.tmp"
page=$(find . -path './meshpage/2*' -name '*.html' | head -n 1)
[ -n "$page" ] || { echo "no page written"; cat "$root/meshpage.err"; exit 1; }
TMPDIR=$browser_tmp node "$here/browser_check.js" --root "$TMPDIR/Tarnwell.tmp" --page "${page#./}" ${shot:+--screenshot "$shot"} "$@"

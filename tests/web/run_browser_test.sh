#!/usr/bin/env bash
# Converts a model with meshpage through its prompt, then checks in headless
# Chromium, through the local script host, that the written page draws it.
# Usage: run_browser_test.sh MESHPAGE MODEL [SCREENSHOT.png]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
meshpage=$1
model=$2
shot=${3:-}

# Without the web packages (scripts/setup.sh installs them) there is nothing to run.
if [ ! -d "$here/../../node_modules/playwright-core" ]; then
  echo "node_modules/playwright-core missing: run scripts/setup.sh" >&2
  exit 77
fi

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
export TMPDIR=$root/tmp TARNWELL_COMMON_DOCUMENTS=$root/docs TARNWELL_REGISTRY_FILE=$root/registry.reg
export TARNWELL_OPENER=true
mkdir -p "$TMPDIR" "$TARNWELL_COMMON_DOCUMENTS"
chmod 700 "$TMPDIR" "$TARNWELL_COMMON_DOCUMENTS"
# Pages load their scripts from the host that serves them.
"$here/../../scripts/local_settings.sh"

printf '%s\n' "$model" | "$meshpage" 2>"$root/meshpage.err" || { cat "$root/meshpage.err"; exit 1; }
cd "$TMPDIR/Tarnwell.tmp"
page=$(find . -path './meshpage/2*' -name '*.html' | head -n 1)
[ -n "$page" ] || { echo "no page written"; cat "$root/meshpage.err"; exit 1; }
node "$here/browser_check.js" --root "$TMPDIR/Tarnwell.tmp" --page "${page#./}" ${shot:+--screenshot "$shot"}

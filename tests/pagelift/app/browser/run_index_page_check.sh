#!/usr/bin/env bash
# Writes an index page for a folder of mixed files and checks it in headless
# Chromium through the local script host: no script runs from a file name and
# every link and picture resolves to its file.
# Usage: run_index_page_check.sh WRITE_INDEX_PAGE [SCREENSHOT.png]
# Exits 77 (skipped) when node, the npm packages or Chromium are missing.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../../../.." && pwd)
writer=$1
shot=${2:-}

command -v node >/dev/null 2>&1 || { echo "skipped: node is missing"; exit 77; }
[ -d "$repo/node_modules/playwright-core" ] || { echo "skipped: node_modules is missing (npm ci)"; exit 77; }
[ -x "${CHROMIUM:-/usr/bin/chromium}" ] || { echo "skipped: chromium is missing"; exit 77; }

# A scratch folder for the program, settings for the local script host.
source "$repo/tests/support/browser_env.sh"

mapfile -t written < <("$writer")
[ "${#written[@]}" -eq 2 ] || { echo "the writer gave no page"; exit 1; }
TMPDIR=$browser_tmp node "$here/index_page_check.js" --root "$TMPDIR/Tarnwell.tmp" --folder "${written[0]}" --page "${written[1]}" \
  ${shot:+--screenshot "$shot"}

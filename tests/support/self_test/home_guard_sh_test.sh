#!/usr/bin/env bash
# The shell guard of the real home folder (home_guard.sh), run as the browser
# checks run it (set -euo pipefail), against homes made here: one with none
# of the folders it looks in, one with all of them.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../home_guard.sh"
mkdir -p -m 700 "${TMPDIR:-/tmp}"
scratch=$(mktemp -d)
trap 'chmod -R u+rwx "$scratch" 2>/dev/null; rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }

# A bare home (no .config, .local or .cache): nothing listed, no failure.
bare=$scratch/bare
mkdir -p "$bare"
out=$(tarnwell_paths "$bare") || fail "bare home: tarnwell_paths failed"
[ -z "$out" ] || fail "bare home: listed '$out'"
home_guard_start "$bare" || fail "bare home: start failed"
home_guard_check 2>/dev/null || fail "bare home: check failed with nothing written"
# A file written where the tool set keeps its settings, into folders that
# were not there at the start, is found.
mkdir -p "$bare/.cache/Tarnwell.tmp" "$bare/.config/Tarnwell"
touch "$bare/.config/Tarnwell/registry.reg"
if err=$(home_guard_check 2>&1); then fail "bare home: new files not found"; fi
for p in "$bare/.cache/Tarnwell.tmp" "$bare/.config/Tarnwell/registry.reg"; do
  grep -qxF "$p" <<<"$err" || fail "bare home: '$p' not named in: $err"
done

# A full home: what was there before is not a failure, what appears is.
full=$scratch/full
mkdir -p "$full/.config/Tarnwell/sub" "$full/.local/share/Tarnwell" "$full/.cache" "$full/other"
touch "$full/.config/Tarnwell/sub/old.ini" "$full/other/tarnwell.txt" "$full/TarnWell-notes"
home_guard_start "$full" || fail "full home: start failed"
expected="$full/.config/Tarnwell
$full/.config/Tarnwell/sub
$full/.config/Tarnwell/sub/old.ini
$full/.local/share/Tarnwell
$full/TarnWell-notes"
[ "$home_guard_before" = "$(sort <<<"$expected")" ] || fail "full home: listed '$home_guard_before'"
home_guard_check || fail "full home: check failed with nothing written"
touch "$full/.local/share/Tarnwell/new.log"
if err=$(home_guard_check 2>&1); then fail "full home: new file not found"; fi
grep -qxF "$full/.local/share/Tarnwell/new.log" <<<"$err" || fail "full home: new file not named: $err"

# A folder that is there but cannot be read fails with a reason (root reads
# everything, so only for other users).
if [ "$(id -u)" -ne 0 ]; then
  locked=$scratch/locked
  mkdir -p "$locked/.config/Tarnwell/inner"
  chmod 000 "$locked/.config/Tarnwell/inner"
  if err=$(tarnwell_paths "$locked" 2>&1 >/dev/null); then fail "unreadable folder not reported"; fi
  grep -q "cannot list" <<<"$err" || fail "unreadable folder: no reason given: $err"
fi

((failures == 0)) && echo "home guard: all cases passed"
exit $((failures > 0))

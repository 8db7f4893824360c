#!/bin/sh
# meshpage itself on a machine without a desktop whose TMPDIR names a file:
# two models converted in one session. The work folder's replacement is said
# once, each conversion says where its output is, both are written there,
# and the session ends with 0.
#   output_folders_run.sh <meshpage>
set -u
meshpage=$1
root=${TW_TEST_SCRATCH:?}/output_folders_run
rm -rf "$root"
mkdir -p "$root"
printf 'v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n' > "$root/a.obj"
cp "$root/a.obj" "$root/b.obj"
printf 'a file, not a folder' > "$root/blocked"
export TMPDIR="$root/blocked" TARNWELL_COMMON_DOCUMENTS="$root/docs" TARNWELL_OPENER="$root/no-such-opener"

printf '%s\n%s\n' "$root/a.obj" "$root/b.obj" | "$meshpage" 2> "$root/err.txt"
status=$?

fail() {
  echo "FAIL: $*"
  cat "$root/err.txt"
  exit 1
}
[ "$status" -eq 0 ] || fail "exit status $status"
fallback="$root/docs/Temp/Temp/Tarnwell.tmp/meshpage/"
said=$(grep -c -F -x "meshpage: the work folder cannot be made (not a folder: $root/blocked); using $fallback instead" "$root/err.txt")
[ "$said" -eq 1 ] || fail "the work folder's replacement said $said times"
[ "$(grep -c -F 'the output folder could not be opened: ' "$root/err.txt")" -eq 2 ] || fail "not one line per conversion"
for name in a b; do
  qmo=$(find "$fallback" -name "$name.qmo")
  [ -n "$qmo" ] || fail "$name.qmo not written below $fallback"
  folder=$(dirname "$qmo")
  [ -f "$folder/$name.html" ] || fail "$name.html not written beside $qmo"
  grep -q -F -x "meshpage: the output folder could not be opened: $folder" "$root/err.txt" || fail "$folder not said"
done
echo "ok"

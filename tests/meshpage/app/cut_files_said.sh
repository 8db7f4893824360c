#!/usr/bin/env bash
# meshpage as users run it, on binary STL files that hold fewer triangles
# than their headers count: each conversion ends with status 0, writes the
# triangles that are there, and says once, in a line "grep '^meshpage:'"
# finds, how many it read of how many; a whole file says nothing of the kind.
# Usage: cut_files_said.sh MESHPAGE
set -euo pipefail
meshpage=$1
# The scratch folders, $root among them.
source "$(dirname "$0")/../../support/program_folders.sh"

# A little-endian 32-bit number as printf escapes.
le32() { printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) $(($1 >> 24 & 255)); }
# stl FILE COUNT TRIANGLES: an 80-byte header, the count, and that many
# records of the triangle (0 0 0) (1 0 0) (0 1 0) with the normal (0 0 1).
stl() {
  {
    printf 'b%.0s' {1..80}
    printf "$(le32 "$2")"
    for ((i = 0; i < $3; i++)); do
      printf '\0\0\0\0\0\0\0\0\0\0\x80\x3f''\0\0\0\0\0\0\0\0\0\0\0\0''\0\0\x80\x3f\0\0\0\0\0\0\0\0''\0\0\0\0\0\0\x80\x3f\0\0\0\0''\0\0'
    done
  } >"$1"
}

status=0
check() {  # file, triangles written, the line said (empty: none)
  local file=$1 faces=$2 said=$3
  local err=$root/$(basename "$file").err
  rm -rf "$TMPDIR/Tarnwell.tmp"
  if ! printf '%s\n' "$file" | "$meshpage" 2>"$err" >/dev/null; then
    echo "FAIL $file: exit status not 0"; cat "$err"; status=1; return
  fi
  local lines
  lines=$(grep '^meshpage:' "$err" | grep -c 'triangles read' || true)
  if [ -n "$said" ]; then
    if [ "$(grep -cFx "meshpage: $said: $file" "$err" || true)" != 1 ] || [ "$lines" != 1 ]; then
      echo "FAIL $file: not said once: meshpage: $said: $file"; cat "$err"; status=1
    fi
  elif [ "$lines" != 0 ]; then
    echo "FAIL $file: said"; cat "$err"; status=1
  fi
  local qmo
  qmo=$(find "$TMPDIR/Tarnwell.tmp" -name "$(basename "$file" .stl).qmo" | head -n 1)
  if [ -z "$qmo" ] || [ "$(grep -c '^f ' "$qmo")" != "$faces" ]; then
    echo "FAIL $file: no model of $faces faces written"; cat "$err"; status=1
  fi
}

stl "$root/whole.stl" 5 5
check "$root/whole.stl" 5 ""
stl "$root/cut.stl" 980000 4
check "$root/cut.stl" 4 "4 of 980000 triangles read, the file ends before the rest"
stl "$root/huge.stl" 4294967295 1
check "$root/huge.stl" 1 "1 of 4294967295 triangles read, the file ends before the rest"
exit $status

#!/usr/bin/env bash
# meshpage as users run it, on files that hold fewer than they declare
# (binary STL files short of their headers' triangle counts, a PLY file short
# of its header's counts, a 3DS file whose chunk is shorter than its own
# header): each conversion writes what is there and says once, in a line
# "grep '^meshpage:'" finds, how many it read of how many, each count as the
# file writes it, or which chunk ends its parent's reading; a file that gives
# nothing says it in its one line; a whole file says nothing of the kind.
# Usage: cut_files_said.sh MESHPAGE
set -euo pipefail
meshpage=$1
# The scratch folders, $root among them.
source "$(dirname "$0")/../../support/program_folders.sh"

# A little-endian 32-bit number as printf escapes.
le32() { printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) $(($1 >> 24 & 255)); }
le16() { printf '\\x%02x\\x%02x' $(($1 & 255)) $(($1 >> 8 & 255)); }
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
# chunk ID LENGTH: a 3DS chunk header (the content follows).
chunk() { printf "$(le16 "$1")$(le32 "$2")"; }
# A 3DS object "o" of one triangle (74 bytes: its name, a mesh, a vertex list, a face list).
object() {
  chunk 0x4000 74; printf 'o\0'; chunk 0x4100 66; chunk 0x4110 44; printf '\x03\0'
  printf '\0\0\0\0\0\0\0\0\0\0\0\0''\0\0\x80\x3f\0\0\0\0\0\0\0\0''\0\0\0\0\0\0\x80\x3f\0\0\0\0'
  chunk 0x4120 16; printf '\x01\0\0\0\x01\0\x02\0\0\0'
}
# The bytes a short chunk leaves: read as a header, they would give a length of 2^26.
tail_bytes() { printf '\x01\x02\x03\0\0\x04%.0s' {1..8}; }

status=0
check() {  # file, exit status, faces written (empty: none), the line said (empty: none)
  local file=$1 want=$2 faces=$3 said=$4 got=0
  local err=$root/$(basename "$file").err
  rm -rf "$TMPDIR/Tarnwell.tmp"
  printf '%s\n' "$file" | "$meshpage" 2>"$err" >/dev/null || got=$?
  if [ "$got" != "$want" ]; then
    echo "FAIL $file: exit status $got, not $want"; cat "$err"; status=1; return
  fi
  local lines
  lines=$(grep '^meshpage:' "$err" | grep -c ' read, the file \|chunk [0-9a-f]\{4\} at byte' || true)
  if [ -n "$said" ]; then
    if [ "$(grep -cFx "meshpage: $said" "$err" || true)" != 1 ] || [ "$lines" != 1 ]; then
      echo "FAIL $file: not said once: meshpage: $said"; cat "$err"; status=1
    fi
  elif [ "$lines" != 0 ]; then
    echo "FAIL $file: said"; cat "$err"; status=1
  fi
  local qmo
  qmo=$( (find "$TMPDIR/Tarnwell.tmp" -name "$(basename "${file%.*}").qmo" 2>/dev/null || true) | head -n 1)
  if [ -n "$faces" ] && { [ -z "$qmo" ] || [ "$(grep -c '^f ' "$qmo")" != "$faces" ]; }; then
    echo "FAIL $file: no model of $faces faces written"; cat "$err"; status=1
  elif [ -z "$faces" ] && [ -n "$qmo" ]; then
    echo "FAIL $file: a model written"; cat "$err"; status=1
  fi
}

stl "$root/whole.stl" 5 5
check "$root/whole.stl" 0 5 ""
stl "$root/cut.stl" 980000 4
check "$root/cut.stl" 0 4 "4 of 980000 triangles read, the file ends before the rest: $root/cut.stl"
stl "$root/huge.stl" 4294967295 1
check "$root/huge.stl" 0 1 "1 of 4294967295 triangles read, the file ends before the rest: $root/huge.stl"

# PLY counts beyond 32 bits, and beyond 64, are said as the header writes them.
printf 'ply\nformat ascii 1.0\n%b%b%bend_header\n3 0 1 2\n0 0 0\n1 0 0\n0 1 0\n' \
  'element face 1\nproperty list uchar int vertex_indices\n' \
  'element vertex 4000000000\nproperty float x\nproperty float y\nproperty float z\n' \
  'element edge 99999999999999999999\nproperty int a\n' >"$root/huge.ply"
check "$root/huge.ply" 0 1 "3 of 4000000000 vertices read, the file ends before the rest: $root/huge.ply"

# 3DS: a chunk of length 0 among the editor's objects, and one of length 3
# in a mesh before its faces; a whole file.
{ chunk 0x4D4D $((12 + 74 + 6 + 48 + 74)); chunk 0x3D3D $((6 + 74 + 6 + 48 + 74)); object; chunk 0x0100 0; tail_bytes
  object; } >"$root/zero.3ds"
check "$root/zero.3ds" 0 1 "chunk 0100 at byte 86 gives its length as 0, less than its 6-byte header: chunk 3d3d is\
 read up to it: $root/zero.3ds"
{ chunk 0x4D4D $((12 + 8 + 6 + 6 + 48 + 16)); chunk 0x3D3D $((6 + 8 + 6 + 6 + 48 + 16)); chunk 0x4000 $((8 + 6 + 6 + 48 + 16))
  printf 'o\0'; chunk 0x4100 $((6 + 6 + 48 + 16)); chunk 0x4110 3; tail_bytes; chunk 0x4120 16
  printf '\x01\0\0\0\x01\0\x02\0\0\0'; } >"$root/three.3ds"
check "$root/three.3ds" 1 "" "no model read from it (chunk 4110 at byte 26 gives its length as 3, less than its\
 6-byte header: chunk 4100 is read up to it), nothing written: $root/three.3ds"
{ chunk 0x4D4D $((12 + 74)); chunk 0x3D3D $((6 + 74)); object; } >"$root/whole.3ds"
check "$root/whole.3ds" 0 1 ""
exit $status

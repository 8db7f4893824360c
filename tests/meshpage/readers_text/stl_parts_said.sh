#!/usr/bin/env bash
# meshpage as users run it, on STL files: a binary file whose facet words
# alternate between two colours gives two parts (not one per facet), in the
# order of their first facets, and a word without colour the default colour,
# never black; an ASCII facet whose loop holds four vertices is drawn as one
# face of four corners and said once, in a line "grep '^meshpage:'" finds; a
# file whose only loop holds two vertices gives that as why no model was read.
# Usage: stl_parts_said.sh MESHPAGE
set -euo pipefail
meshpage=$1
source "$(dirname "$0")/../../support/program_folders.sh"

# A little-endian 16-bit number as printf escapes.
le16() { printf '\\x%02x\\x%02x' $(($1 & 255)) $(($1 >> 8 & 255)); }
# binary FILE WORD...: an 80-byte header, the count, and one record per word:
# the triangle (k 0 0) (k+1 0 0) (k 1 0) of facet k (k up to 4) with the
# normal (0 0 1) and that attribute word.
binary() {
  local file=$1 k=0
  shift
  local x=('\0\0\0\0' '\0\0\x80\x3f' '\0\0\0\x40' '\0\0\x40\x40' '\0\0\x80\x40' '\0\0\xa0\x40')
  {
    printf 'b%.0s' {1..80}
    printf "\\x$(printf %02x $#)\\0\\0\\0"
    for word in "$@"; do
      printf '\0\0\0\0\0\0\0\0\0\0\x80\x3f'
      printf "${x[k]}"'\0\0\0\0\0\0\0\0'"${x[k + 1]}"'\0\0\0\0\0\0\0\0'"${x[k]}"'\0\0\x80\x3f\0\0\0\0'
      printf "$(le16 "$word")"
      k=$((k + 1))
    done
  } >"$file"
}

status=0
# convert FILE STATUS: runs meshpage on the file; the error lines in FILE.err,
# the model written (if any) in $qmo.
convert() {
  local file=$1 want=$2 got=0
  rm -rf "$TMPDIR/Tarnwell.tmp"
  printf '%s\n' "$file" | "$meshpage" 2>"$file.err" >/dev/null || got=$?
  if [ "$got" != "$want" ]; then
    echo "FAIL $file: exit status $got, not $want"; cat "$file.err"; status=1
  fi
  qmo=$( (find "$TMPDIR/Tarnwell.tmp" -name "$(basename "$file" .stl).qmo" 2>/dev/null || true) | head -n 1)
}
# said FILE LINE...: the lines meshpage said, exactly (none when none are given).
said() {
  local file=$1
  shift
  if [ "$(grep '^meshpage:' "$file.err" || true)" != "$(if (($#)); then printf 'meshpage: %s\n' "$@"; fi)" ]; then
    echo "FAIL $file: said otherwise than: $*"; cat "$file.err"; status=1
  fi
}
# materials FILE COLOUR...: the model's materials' colours (#00bbggrr), in order.
materials() {
  local file=$1 got
  shift
  got=$(grep '^ *Kd ' "$qmo" | tr -d '\r' | sed 's/.*#//' | tr 'A-F' 'a-f' | tr '\n' ' ')
  if [ "$got" != "$* " ]; then echo "FAIL $file: colours $got, not $*"; status=1; fi
}
# faces FILE CORNERS...: the corners of each "f" line, in order.
faces() {
  local file=$1 got
  shift
  got=$(grep '^f ' "$qmo" | tr -d '\r' | awk '{ printf "%d ", NF - 1 }')
  if [ "$got" != "$* " ]; then echo "FAIL $file: faces of $got corners, not $*"; status=1; fi
}

# Blue and red in turn: two parts, blue first (its first facet comes first).
binary "$root/turns.stl" 0x801F 0xFC00 0x801F 0xFC00
convert "$root/turns.stl" 0
said "$root/turns.stl"
materials "$root/turns.stl" 00f80000 000000f8
faces "$root/turns.stl" 3 3 3 3
# Words without colour between red ones: the default colour, never black;
# the default colour's own word joins them.
binary "$root/bed.stl" 0xFC00 0x0000 0x1234 0xFC00 0xA218
convert "$root/bed.stl" 0
said "$root/bed.stl"
materials "$root/bed.stl" 000000f8 00c08040

# An ASCII facet whose loop holds four vertices: one face of four corners.
{
  printf 'solid quad\n facet normal 0 0 1\n  outer loop\n'
  printf '   vertex %s\n' '0 0 0' '2 0 0' '2 2 0' '0 2 0'
  printf '  endloop\n endfacet\n facet normal 0 0 1\n  outer loop\n'
  printf '   vertex %s\n' '0 0 1' '1 0 1' '0 1 1'
  printf '  endloop\n endfacet\nendsolid quad\n'
} >"$root/quad.stl"
convert "$root/quad.stl" 0
said "$root/quad.stl" "1 facet of more than three vertices drawn as a polygon: $root/quad.stl"
faces "$root/quad.stl" 4 3
materials "$root/quad.stl" 004080c0

# A file whose only loop holds two vertices: no triangle to the origin.
printf 'solid two\n facet normal 0 0 1\n  outer loop\n   vertex 1 1 1\n   vertex 2 1 1\n  endloop\n endfacet\nendsolid\n' \
  >"$root/two.stl"
convert "$root/two.stl" 1
said "$root/two.stl" "no model read from it (1 facet of fewer than three vertices left out), nothing written: $root/two.stl"
[ -z "$qmo" ] || { echo "FAIL two.stl: a model written"; status=1; }
exit $status

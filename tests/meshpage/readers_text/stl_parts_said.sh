#!/usr/bin/env bash
# meshpage as users run it, on STL files: a binary file whose facet words
# alternate between two colours gives two parts (not one per facet), in the
# order of their first facets, and a word without colour the default colour,
# never black, and nothing is said.
# Usage: stl_parts_said.sh MESHPAGE
set -euo pipefail
meshpage=$1
root=${TW_TEST_SCRATCH:?}/stl_parts_said
rm -rf "$root"
mkdir -p "$root/tmp" "$root/docs"
export TMPDIR=$root/tmp TARNWELL_COMMON_DOCUMENTS=$root/docs TARNWELL_REGISTRY_FILE=$root/registry.reg
export TARNWELL_OPENER=true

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

# Blue and red in turn: two parts, blue first (its first facet comes first).
binary "$root/turns.stl" 0x801F 0xFC00 0x801F 0xFC00
convert "$root/turns.stl" 0
said "$root/turns.stl"
materials "$root/turns.stl" 00f80000 000000f8
[ "$(grep -c '^f ' "$qmo")" = 4 ] || { echo "FAIL turns.stl: not 4 faces"; status=1; }
# Words without colour between red ones: the default colour, never black;
# the default colour's own word joins them.
binary "$root/bed.stl" 0xFC00 0x0000 0x1234 0xFC00 0xA218
convert "$root/bed.stl" 0
said "$root/bed.stl"
materials "$root/bed.stl" 000000f8 00c08040

exit $status

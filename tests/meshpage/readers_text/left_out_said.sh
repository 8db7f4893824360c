#!/usr/bin/env bash
# meshpage as users run it, on VRML and X3D files with shapes it does not
# read: a file with a model says once, in a line "grep '^meshpage:'" finds,
# what it left out, and writes the faces it read; a file with nothing else
# gives that list as why it gave no model, in its one line; a file of face
# sets only says nothing of the kind.
# Usage: left_out_said.sh MESHPAGE
set -euo pipefail
meshpage=$1
root=${TW_TEST_SCRATCH:?}/left_out_said
rm -rf "$root"
mkdir -p "$root/tmp" "$root/docs"
export TMPDIR=$root/tmp TARNWELL_COMMON_DOCUMENTS=$root/docs TARNWELL_REGISTRY_FILE=$root/registry.reg
export TARNWELL_OPENER=true

triangle='Shape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] } coordIndex [ 0 1 2 -1 ] } }'
printf '#VRML V2.0 utf8\nTransform { children [\n%s\n%s\n%s\n%s\n%s\n%s\n] }\n%s\n%s\n' "$triangle" \
  'Shape { geometry Box { size 1 1 1 } }' 'Shape { geometry Cylinder { } }' 'Shape { geometry Box { } }' \
  'Shape { geometry IndexedLineSet { coord USE C coordIndex [ 0 1 ] } }' 'Shape { geometry USE Roof }' \
  'DEF Chair Group { children [ Shape { geometry Box { } } ] } Inline { url "garden.wrl" }' \
  'Transform { children [ USE Chair USE Chair ] }' >"$root/house.wrl"
printf '#VRML V2.0 utf8\n%s\n' "$triangle" >"$root/whole.wrl"
printf '<?xml version="1.0"?>\n<X3D><Scene><Shape><Box/></Shape><Transform><Shape><Box/></Shape></Transform></Scene></X3D>\n' \
  >"$root/boxes.x3d"

status=0
check() {  # file, exit status, faces written (empty: no model), the line said (empty: none)
  local file=$1 want=$2 faces=$3 said=$4 got=0
  local err=$root/$(basename "$file").err
  rm -rf "$TMPDIR/Tarnwell.tmp"
  printf '%s\n' "$file" | "$meshpage" 2>"$err" >/dev/null || got=$?
  if [ "$got" != "$want" ]; then
    echo "FAIL $file: exit status $got, not $want"; cat "$err"; status=1; return
  fi
  local lines
  lines=$(grep '^meshpage:' "$err" | grep -c 'left out (' || true)
  if [ -n "$said" ]; then
    if [ "$(grep -cFx "meshpage: $said" "$err" || true)" != 1 ] || [ "$lines" != 1 ]; then
      echo "FAIL $file: not said once: meshpage: $said"; cat "$err"; status=1
    fi
  elif [ "$lines" != 0 ]; then
    echo "FAIL $file: said"; cat "$err"; status=1
  fi
  local qmo
  qmo=$( (find "$TMPDIR/Tarnwell.tmp" -name '*.qmo' 2>/dev/null || true) | head -n 1)
  if [ -n "$faces" ] && { [ -z "$qmo" ] || [ "$(grep -c '^f ' "$qmo")" != "$faces" ]; }; then
    echo "FAIL $file: no model of $faces faces written"; cat "$err"; status=1
  elif [ -z "$faces" ] && [ -n "$qmo" ]; then
    echo "FAIL $file: a model written"; cat "$err"; status=1
  fi
}

check "$root/house.wrl" 0 1 "left out (only IndexedFaceSet shapes are read, USE and Inline are not followed):\
 3 Box, 1 Cylinder, 1 IndexedLineSet, 1 Inline, 3 shapes by USE: $root/house.wrl"
check "$root/whole.wrl" 0 1 ""
check "$root/boxes.x3d" 1 "" "no model read from it (left out (only IndexedFaceSet and IndexedLineSet shapes are\
 read, USE is not followed): 2 Box), nothing written: $root/boxes.x3d"
exit $status

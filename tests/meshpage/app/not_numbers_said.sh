#!/usr/bin/env bash
# meshpage as users run it, on STL, OBJ, PLY and AMF files whose vertex
# coordinates are written "nan", "-nan", "inf", "-inf" or as a word: the faces
# that use such a vertex are left out and said in one line; the others are
# written, with exit status 0. A file whose every face uses one writes nothing,
# exits 1 and says why in one line.
# Usage: not_numbers_said.sh MESHPAGE
set -euo pipefail
meshpage=$1
# The scratch folders, $root among them.
source "$(dirname "$0")/../../support/program_folders.sh"

# Each file: the vertices (0 0 0) (1 0 0) (0 1 0), a fourth of the word given
# (W: its x; the others 0), a fifth "1.5abc 1 1"; faces 1 2 3, 2 3 4, 3 2 5
# (1-based), or with ALL=1 only those that name the fourth.
stl() {  # file word all
  local facet='facet normal 0 0 1\nouter loop\nvertex %s\nvertex %s\nvertex %s\nendloop\nendfacet\n'
  {
    echo "solid s"
    [ "$3" = 1 ] || printf "$facet" "0 0 0" "1 0 0" "0 1 0"
    printf "$facet" "1 0 0" "0 1 0" "$2 0 0"
    [ "$3" = 1 ] || printf "$facet" "0 1 0" "1 0 0" "1.5abc 1 1"
    printf "$facet" "0 1 0" "$2 0 0" "1 1 0"
    echo "endsolid s"
  } >"$1"
}
obj() {
  {
    printf 'v 0 0 0\nv 1 0 0\nv 0 1 0\nv %s 0 0\nv 1.5abc 1 1\nv 1 1 0\n' "$2"
    [ "$3" = 1 ] || printf 'f 1 2 3\nf 3 2 5\n'
    printf 'f 2 3 4\nf 3 4 6\n'
  } >"$1"
}
ply() {
  local faces=4
  [ "$3" = 1 ] && faces=2
  {
    printf 'ply\nformat ascii 1.0\nelement vertex 6\nproperty float x\nproperty float y\nproperty float z\n'
    printf 'element face %s\nproperty list uchar int vertex_indices\nend_header\n' $faces
    printf '0 0 0\n1 0 0\n0 1 0\n%s 0 0\n1.5abc 1 1\n1 1 0\n' "$2"
    [ "$3" = 1 ] || printf '3 0 1 2\n3 2 1 4\n'
    printf '3 1 2 3\n3 2 3 5\n'
  } >"$1"
}
amf() {
  local v='<vertex><coordinates><x>%s</x><y>%s</y><z>%s</z></coordinates></vertex>\n'
  local t='<triangle><v1>%s</v1><v2>%s</v2><v3>%s</v3></triangle>\n'
  {
    printf '<?xml version="1.0"?>\n<amf><object id="1"><mesh><vertices>\n'
    printf "$v" 0 0 0 1 0 0 0 1 0 "$2" 0 0 1.5abc 1 1 1 1 0
    printf '</vertices><volume>\n'
    [ "$3" = 1 ] || printf "$t" 0 1 2 2 1 4
    printf "$t" 1 2 3 2 3 5
    printf '</volume></mesh></object></amf>\n'
  } >"$1"
}

status=0
# check FILE STATUS FACES LINE: the exit status, LINE once among the lines of
# the error stream that begin "meshpage:" and no other such line, and FACES
# faces in the model text (none written for status 1).
check() {
  local file=$1 want=$2 faces=$3 line=$4 got=0
  local err=$root/$(basename "$file").err
  rm -rf "$TMPDIR/Tarnwell.tmp"
  printf '%s\n' "$file" | "$meshpage" 2>"$err" >/dev/null || got=$?
  local said others qmo written=0
  said=$(grep -cxF -- "$line" "$err" || true)
  others=$(grep '^meshpage:' "$err" | grep -cvxF -- "$line" || true)
  qmo=$( (find "$TMPDIR/Tarnwell.tmp" -name '*.qmo' 2>/dev/null || true) | head -n 1)
  [ -n "$qmo" ] && written=$(grep -c '^f ' "$qmo" || true)
  if [ "$got" != "$want" ] || [ "$said" != 1 ] || [ "$others" != 0 ] || [ "$written" != "$faces" ]; then
    echo "FAIL $file: status $got (want $want), line said $said times, $others other lines, $written faces (want $faces)"
    echo "  wanted: $line"
    sed 's/^/  | /' "$err"
    status=1
  fi
}

for format in stl obj ply amf; do
  for word in nan -nan inf -inf blah; do
    file=$root/$format$word.$format
    "$format" "$file" "$word" 0
    check "$file" 0 2 "meshpage: 2 faces and 0 lines with values that are not finite numbers left out: $file"
    file=$root/all$format$word.$format
    "$format" "$file" "$word" 1
    check "$file" 1 0 "meshpage: nothing to draw (2 faces and 0 lines with values that are not finite numbers left out), nothing written: $file"
  done
done
# One face left out: the count agrees with its noun.
printf 'v 0 0 0\nv 1 0 0\nv 0 1 0\nv a 0 0\nf 1 2 3\nf 2 3 4\n' >"$root/one.obj"
check "$root/one.obj" 0 1 "meshpage: 1 face and 0 lines with values that are not finite numbers left out: $root/one.obj"
exit $status

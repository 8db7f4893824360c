#!/usr/bin/env bash
# The built meshpage program, answered on its standard input, on files whose
# conversion tells the user something: each case expects the exit status, its
# line exactly once on the error stream, and the model text written or not.
# Usage: program_messages.sh MESHPAGE
set -euo pipefail
meshpage=$1
# CTest points TMPDIR at a scratch folder that may not be there yet.
if [ -n "${TMPDIR:-}" ]; then mkdir -p -m 700 "$TMPDIR"; fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TMPDIR=$work/tmp TARNWELL_COMMON_DOCUMENTS=$work/docs TARNWELL_REGISTRY_FILE=$work/registry.reg
export TARNWELL_OPENER=true TZ=UTC0
mkdir -p -m 700 "$TMPDIR" "$TARNWELL_COMMON_DOCUMENTS"
mkdir -p "$work/m"
cd "$work/m"

triangle='v 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl red\nf 1 2 3\n'
printf "mtllib gone.mtl\n$triangle" >gone.obj
printf "mtllib fifo.mtl\n$triangle" >fifo.obj
mkfifo fifo.mtl
header='element vertex 3\nproperty float x\nproperty float y\nproperty float z\nend_header\n'
{ printf "ply\nformat binary_little_endian 1.0\n$header"; head -c 36 /dev/zero; } >horse.ply
{ printf "ply\r\nformat binary_big_endian 1.0\r\n$header"; head -c 36 /dev/zero; } >big.ply
# Archives inside an archive are not opened: one that holds only archives
# (and files that are no models) names them; one with a model beside them
# gives it. 7z writes them (the setup installs it).
mkdir -p zips/docs
printf 'solid s\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nendloop\nendfacet\nendsolid s\n' \
  >zips/pickup.stl
echo 'read me' >zips/docs/readme.txt
(
  cd zips
  7z a -tzip pickup.zip pickup.stl >/dev/null
  cp pickup.zip scene.zae
  7z a -tzip ../physics.zip pickup.zip >/dev/null
  7z a -tzip ../assets.zip pickup.zip scene.zae docs >/dev/null
  7z a -tzip ../beside.zip pickup.zip pickup.stl >/dev/null
)

failed=0
# check FILE STATUS QMO LINE: converts FILE (of this folder); expects the
# exit status, LINE once on the error stream (an empty LINE: no line of
# meshpage's at all), and a ".qmo" written (QMO 1) or none (0).
check() {
  local file=$1 want=$2 qmo=$3 line=$4 status=0
  rm -rf "$TMPDIR/Tarnwell.tmp"
  # A pipe opened for the library would hold the program: the time limit ends it.
  printf '%s\n' "$work/m/$file" | timeout 60 "$meshpage" >/dev/null 2>"$work/err" || status=$?
  local said written once=1
  if [ -n "$line" ]; then
    said=$(tr '\r' '\n' <"$work/err" | grep -cxF -- "$line" || true)
  else
    said=$(tr '\r' '\n' <"$work/err" | grep -c '^meshpage:' || true) once=0
  fi
  written=$( (find "$TMPDIR/Tarnwell.tmp" -name '*.qmo' 2>/dev/null || true) | wc -l)
  if [ "$status" != "$want" ] || [ "$said" != "$once" ] || [ "$written" != "$qmo" ]; then
    echo "FAILED $file: status $status (want $want), line said $said times, $written .qmo (want $qmo)"
    echo "  wanted: $line"
    sed 's/^/  | /' "$work/err"
    failed=1
  else
    echo "ok $file"
  fi
}

check gone.obj 0 1 "meshpage: material library not found: gone.mtl: $work/m/gone.obj"
check fifo.obj 0 1 "meshpage: material library not readable: fifo.mtl: $work/m/fifo.obj"
check horse.ply 1 0 "meshpage: no model read from it (binary PLY is not read, only ASCII PLY), nothing written: $work/m/horse.ply"
check big.ply 1 0 "meshpage: no model read from it (binary PLY is not read, only ASCII PLY), nothing written: $work/m/big.ply"
check physics.zip 1 0 "meshpage: no model read from it (pickup.zip is an archive inside the archive and is not opened),\
 nothing written: $work/m/physics.zip"
check assets.zip 1 0 "meshpage: no model read from it (pickup.zip and scene.zae are archives inside the archive and are\
 not opened), nothing written: $work/m/assets.zip"
check beside.zip 0 1 ""
exit $failed

#!/usr/bin/env bash
# Races meshpage against another converter users would pick (assimp's command
# line tool, `assimp export IN OUT.obj -jiv`) on the same generated sphere of a
# million triangles in every format the generator writes (binary STL, OBJ,
# ASCII PLY, COLLADA, X3D, 3DS, 3MF, AMF, VRML 2, AC3D, Metasequoia). The two
# run alternately, three times each per file; the medians, their ratio and
# both peaks of resident memory are printed, with meshpage's time against the
# OBJ of the same mesh (x obj), its peak against the model text (for 3MF the
# unpacked model part), its system time and its minor page faults. Formats the
# peer does not read (VRML 2, Metasequoia) run meshpage alone.
#
#   bench/compare.sh [--install-peer] [--cores N] [--formats a,b,...]
#                    [--peer-limit SECONDS] [--peer-written] [TRIANGLES]
#
# --install-peer  installs the peer (Debian's assimp-utils) with apt-get first;
#                 without it a missing peer is skipped and only meshpage runs.
# --cores N       runs both programs on N cores only (taskset).
# --formats       the extensions to run (default: all; obj always runs first).
# --peer-limit    stops a peer run after this many seconds (default 120); the
#                 peer then runs once for that file and its time shows as ">N".
# --peer-written  the COLLADA, X3D, 3DS and 3MF files are written by the peer
#                 from the generated OBJ (`assimp export sphere.obj sphere.EXT`),
#                 as a user of the peer would have them, in place of the
#                 generator's more compact ones.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)

install=0 cores= triangles=1000000 peer_limit=120 peer_written=0
formats=stl,obj,ply,dae,x3d,3ds,3mf,amf,wrl,ac,mqo
while [ $# -gt 0 ]; do
  case "$1" in
    --install-peer) install=1 ;;
    --cores) cores=$2; shift ;;
    --formats) formats=$2; shift ;;
    --peer-limit) peer_limit=$2; shift ;;
    --peer-written) peer_written=1 ;;
    *) triangles=$1 ;;
  esac
  shift
done

if [ "$install" = 1 ] && ! command -v assimp >/dev/null; then
  apt-get install -y -q assimp-utils >/dev/null
fi
command -v /usr/bin/time >/dev/null || apt-get install -y -q time >/dev/null

build=$top/build-bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target meshpage bench_make_sphere >/dev/null

work=$build/compare
rm -rf "$work"
mkdir -p "$work/in" "$work/out"
"$build/bench/compare/bench_make_sphere" "$triangles" "$work/in"

export TMPDIR=$work/tmp TARNWELL_COMMON_DOCUMENTS=$work/docs TARNWELL_REGISTRY_FILE=$work/registry.reg
export TARNWELL_OPENER=true
mkdir -p "$TMPDIR" "$TARNWELL_COMMON_DOCUMENTS"
chmod 700 "$TMPDIR" "$TARNWELL_COMMON_DOCUMENTS"
scripts/local_settings.sh

pin=()
[ -n "$cores" ] && pin=(taskset -c "0-$((cores - 1))")

# One timed run: prints "seconds peak_KiB system_seconds minor_faults".
timed() {
  local out=$work/time.txt
  /usr/bin/time -f '%e %M %S %R' -o "$out" "${pin[@]}" "$@" >/dev/null 2>"$work/stderr.txt" || {
    echo "failed: $*" >&2
    cat "$work/stderr.txt" >&2
    return 1
  }
  tail -n 1 "$out"
}

run_meshpage() {
  rm -rf "$TMPDIR/Tarnwell.tmp"
  printf '%s\n' "$1" | timed "$build/meshpage/app/meshpage"
  find "$TMPDIR" -name '*.html' -path '*/meshpage/2*' | grep -q . || {
    echo "meshpage wrote no page for $1" >&2
    return 1
  }
}

# A peer run stopped at the limit prints "stopped".
run_peer() {
  rm -f "$work/out/peer.obj" "$work/out/peer.mtl"
  local status=0
  /usr/bin/time -f '%e %M %S %R' -o "$work/time.txt" "${pin[@]}" \
    timeout "$peer_limit" assimp export "$1" "$work/out/peer.obj" -jiv >/dev/null 2>"$work/stderr.txt" || status=$?
  if [ "$status" = 124 ]; then
    echo stopped
  elif [ "$status" != 0 ]; then
    echo "failed: assimp export $1" >&2
    cat "$work/stderr.txt" >&2
    return 1
  else
    tail -n 1 "$work/time.txt"
  fi
}

median() { sort -g | sed -n 2p; }
column_of() { printf '%s\n' "${@:2}" | cut -d' ' -f"$1"; }

# The model text's size in bytes: the file, or a 3MF package's model part.
text_size() {
  case "$1" in
    *.3mf) unzip -Z -l "$1" 2>/dev/null | awk '/\.model$/ { print $4; exit }' ;;
    *) stat -c %s "$1" ;;
  esac
}

peer_reads() { [ "$have_peer" = 1 ] && assimp listext | tr ';' '\n' | grep -qx "\*\.$1"; }

have_peer=0
command -v assimp >/dev/null && have_peer=1
[ "$have_peer" = 1 ] || echo "(assimp not found: only meshpage runs; --install-peer installs it)"
if [ "$peer_written" = 1 ]; then
  [ "$have_peer" = 1 ] || { echo "--peer-written needs the peer (--install-peer installs it)" >&2; exit 1; }
  for ext in dae x3d 3ds 3mf; do
    assimp export "$work/in/sphere.obj" "$work/in/sphere.$ext" >/dev/null
  done
  echo "COLLADA, X3D, 3DS and 3MF written by the peer"
fi
echo "cores: ${cores:-all ($(nproc))}, triangles: $triangles"
printf '%-5s %8s %8s %6s %8s %7s %9s %6s %9s %6s %8s\n' \
  file "MB" meshpage "x obj" peer ratio "peak ours" "/text" "peak peer" "sys" faults
t_obj=
list=obj
for ext in ${formats//,/ }; do [ "$ext" = obj ] || list+=" $ext"; done
for ext in $list; do
  file=$work/in/sphere.$ext
  ours=() theirs=()
  peer=0
  peer_reads "$ext" && peer=1
  for _ in 1 2 3; do
    ours+=("$(run_meshpage "$file")")
    if [ "$peer" = 1 ]; then
      theirs+=("$(run_peer "$file")")
      [ "${theirs[-1]}" = stopped ] && peer=2
    fi
  done
  t_ours=$(column_of 1 "${ours[@]}" | median)
  m_ours=$(column_of 2 "${ours[@]}" | sort -g | tail -n 1)
  sys=$(column_of 3 "${ours[@]}" | median)
  faults=$(column_of 4 "${ours[@]}" | median)
  [ "$ext" = obj ] && t_obj=$t_ours
  size=$(stat -c %s "$file")
  text=$(text_size "$file")
  vs_obj=$(awk -v a="$t_ours" -v b="$t_obj" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
  per_text=$(awk -v m="$m_ours" -v t="$text" 'BEGIN { printf "%.2f", (t > 0 ? m * 1024 / t : 0) }')
  mb=$(awk -v s="$size" 'BEGIN { printf "%.1f", s / 1e6 }')
  if [ "$peer" = 2 ]; then
    ratio=$(awk -v a="$peer_limit" -v b="$t_ours" 'BEGIN { printf ">%.0fx", (b > 0 ? a / b : 0) }')
    printf '%-5s %8s %7ss %6s %7ss %7s %5d MiB %6s %9s %5ss %8s\n' "$ext" "$mb" "$t_ours" "$vs_obj" \
      ">$peer_limit" "$ratio" $((m_ours / 1024)) "$per_text" - "$sys" "$faults"
  elif [ "$peer" = 1 ]; then
    t_peer=$(column_of 1 "${theirs[@]}" | median)
    m_peer=$(column_of 2 "${theirs[@]}" | sort -g | tail -n 1)
    ratio=$(awk -v a="$t_peer" -v b="$t_ours" 'BEGIN { printf "%.1fx", (b > 0 ? a / b : 0) }')
    printf '%-5s %8s %7ss %6s %7ss %7s %5d MiB %6s %5d MiB %5ss %8s\n' "$ext" "$mb" "$t_ours" "$vs_obj" \
      "$t_peer" "$ratio" $((m_ours / 1024)) "$per_text" $((m_peer / 1024)) "$sys" "$faults"
  else
    printf '%-5s %8s %7ss %6s %8s %7s %5d MiB %6s %9s %5ss %8s\n' "$ext" "$mb" "$t_ours" "$vs_obj" - - \
      $((m_ours / 1024)) "$per_text" - "$sys" "$faults"
  fi
done

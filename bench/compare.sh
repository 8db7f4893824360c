#!/usr/bin/env bash
# Races meshpage against another converter users would pick (assimp's command
# line tool, `assimp export IN OUT.obj -jiv`) on the same generated sphere of a
# million triangles as binary STL, OBJ and ASCII PLY. The two run alternately,
# three times each per file; the medians, their ratio and both peaks of
# resident memory are printed.
#
#   bench/compare.sh [--install-peer] [--cores N] [TRIANGLES]
#
# --install-peer  installs the peer (Debian's assimp-utils) with apt-get first;
#                 without it a missing peer is skipped and only meshpage runs.
# --cores N       runs both programs on N cores only (taskset).
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)

install=0 cores= triangles=1000000
while [ $# -gt 0 ]; do
  case "$1" in
    --install-peer) install=1 ;;
    --cores) cores=$2; shift ;;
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

# One timed run: prints "seconds peak_KiB".
timed() {
  local out=$work/time.txt
  /usr/bin/time -f '%e %M' -o "$out" "${pin[@]}" "$@" >/dev/null 2>"$work/stderr.txt" || {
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

run_peer() {
  rm -f "$work/out/peer.obj" "$work/out/peer.mtl"
  timed assimp export "$1" "$work/out/peer.obj" -jiv
}

median() { sort -g | sed -n 2p; }

have_peer=0
command -v assimp >/dev/null && have_peer=1
[ "$have_peer" = 1 ] || echo "(assimp not found: only meshpage runs; --install-peer installs it)"
echo "cores: ${cores:-all ($(nproc))}"
printf '%-6s %10s %10s %8s %12s %12s\n' file meshpage peer ratio "peak ours" "peak peer"
for ext in stl obj ply; do
  file=$work/in/sphere.$ext
  ours=() theirs=()
  for _ in 1 2 3; do
    ours+=("$(run_meshpage "$file")")
    [ "$have_peer" = 1 ] && theirs+=("$(run_peer "$file")")
  done
  t_ours=$(printf '%s\n' "${ours[@]}" | cut -d' ' -f1 | median)
  m_ours=$(printf '%s\n' "${ours[@]}" | cut -d' ' -f2 | sort -g | tail -n 1)
  if [ "$have_peer" = 1 ]; then
    t_peer=$(printf '%s\n' "${theirs[@]}" | cut -d' ' -f1 | median)
    m_peer=$(printf '%s\n' "${theirs[@]}" | cut -d' ' -f2 | sort -g | tail -n 1)
    ratio=$(awk -v a="$t_peer" -v b="$t_ours" 'BEGIN { printf "%.1fx", (b > 0 ? a / b : 0) }')
    printf '%-6s %9ss %9ss %8s %8d MiB %8d MiB\n' "$ext" "$t_ours" "$t_peer" "$ratio" $((m_ours / 1024)) $((m_peer / 1024))
  else
    printf '%-6s %9ss %10s %8s %8d MiB %12s\n' "$ext" "$t_ours" - - $((m_ours / 1024)) -
  fi
done

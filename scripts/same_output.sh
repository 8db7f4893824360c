#!/usr/bin/env bash
# Converts each model file with two meshpage binaries and compares what they
# write: the .qmo, the page, the texture copies, the reader's dumps and the
# error stream, with the time stamps, build stamps and work-folder paths of
# each run blanked. Used to show that a change of the code leaves the output
# byte for byte as it was.
#
#   scripts/same_output.sh OLD_MESHPAGE NEW_MESHPAGE FILE...
#
# Prints one line per file that differs (and a diff of the first lines that
# differ); exits 1 when any file differs.
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Both run under the same file name: the work folder is named after it.
mkdir -p "$work/old-bin" "$work/new-bin"
cp "$1" "$work/old-bin/meshpage"
cp "$2" "$work/new-bin/meshpage"
old=$work/old-bin/meshpage new=$work/new-bin/meshpage
shift 2

# Runs one binary on one file in a fresh work area; leaves the normalized
# output in $work/$2.txt.
run() {
  local bin=$1 tag=$2 file=$3 area=$work/$2
  rm -rf "$area"
  mkdir -p "$area/tmp" "$area/docs"
  chmod 700 "$area/tmp" "$area/docs"
  printf '%s\n' "$file" | TMPDIR=$area/tmp TARNWELL_COMMON_DOCUMENTS=$area/docs \
    TARNWELL_REGISTRY_FILE=$area/registry.reg TARNWELL_OPENER=true TZ=UTC0 \
    timeout 600 "$bin" >/dev/null 2>"$area/stderr" || echo "exit $?" >>"$area/stderr"
  {
    echo "== stderr"
    # The prompt, and the progress meter, which redraws with carriage returns
    # as time passes.
    tr '\r' '\n' <"$area/stderr" | grep -v '^> \|^3D ?\|^ *$\| \.\.\. *( [0-9]* / [0-9]* )' || true
    local root=$area/tmp/Tarnwell.tmp
    [ -d "$root" ] || return 0
    (cd "$root" && find . -type f | sort) | while read -r f; do
      case "$f" in */DbgDump/*) continue ;; esac
      echo "== $(sed -E 's#/[0-9]{8}/#/DATE/#; s#/[0-9]{6}(_[0-9]+)?/#/TIME/#; s#/[0-9]{4}_([0-9]+)#/HHMM_\1#' <<<"$f")"
      case "$f" in
        *.qmo | *.mtl | *.obj | *.html | *.htm)
          sed -E "s#$area#AREA#g; /^#\t\t(OBJ Exporter|EXE|Time|Save)/d; s#[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}(:[0-9]{2})?#STAMP#g; s#^(mtllib +)[0-9]{4}_#\1HHMM_#" "$root/$f" ;;
        *) sha256sum <"$root/$f" ;;
      esac
    done
  } | sed "s#$area#AREA#g" >"$work/$tag.txt"
}

status=0
for file in "$@"; do
  file=$(realpath "$file")
  run "$old" old "$file"
  run "$new" new "$file"
  if ! cmp -s "$work/old.txt" "$work/new.txt"; then
    echo "differs: $file"
    diff "$work/old.txt" "$work/new.txt" | head -n 12 || true
    status=1
  fi
done
exit $status

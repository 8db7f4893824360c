#!/usr/bin/env bash
# The browser check of a wall drawn as one concave face, as some modellers
# write it, in a plane tilted against every axis:
#   doorway  a wall with a doorway from its bottom edge to above its middle
#   window   a wall with a window in its middle, the window's outline joined
#            to the wall's by an edge gone along twice
# The page draws every face as the fan from its first corner; the wall must
# be drawn with its opening open (browser_check.js --hole).
# Usage: run_faces_browser_test.sh MESHPAGE doorway|window [SCREENSHOT.png]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/model_folder.sh"
case $2 in
  doorway) corners="0 0  3 0  3 6  7 6  7 0  10 0  10 8  0 8" ;;
  window) corners="0 0  10 0  10 8  0 8  0 4  3 4  3 6  7 6  7 2  3 2  3 4  0 4" ;;
  *)
    echo "unknown variant $2" >&2
    exit 2
    ;;
esac
# (x, y) of the wall at (x, 0.9 y, 0.3 y + 0.1 x): tilted, and no longer
# lying along an axis.
set -- "$1" "$2" "${3:-}"
awk -v c="$corners" 'BEGIN {
  n = split(c, v, " ")
  for (i = 1; i < n; i += 2) printf "v %g %g %g\n", v[i], 0.9 * v[i + 1], 0.3 * v[i + 1] + 0.1 * v[i]
  printf "f"
  for (i = 1; i <= n / 2; i++) printf " %d", i
  printf "\n"
}' >"$model/wall.obj"
"$here/run_browser_test.sh" "$1" "$model/wall.obj" "$3" --hole yes

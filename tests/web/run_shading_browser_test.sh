#!/usr/bin/env bash
# The browser check of how a model of one colour is shaded: a generated
# relief-like sphere (tests/web/relief_model.js), drawn in one of these ways:
#   white  an OBJ with no mtllib, as scans come: meshpage draws it white
#   far    the same far from the origin, as scans often lie: placed where a
#          light that shines from the origin lights its back
#   grey   a mid-grey material
#   red    a red material
#   clay   a texture of one clay colour (a TGA, which meshpage writes as PNG)
# The page must draw it shaded, not washed out, and about as bright as its
# colour (browser_check.js --plain).
# Usage: run_shading_browser_test.sh MESHPAGE white|far|grey|red|clay [SCREENSHOT.png]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/model_folder.sh"
case $2 in
  white) options=() colour=ffffff ;;
  far) options=(--at -450 1000 -350) colour=ffffff ;;
  grey) options=(--colour 0.5 0.5 0.5) colour=808080 ;;
  red) options=(--colour 0.8 0.1 0.1) colour=cc1a1a ;;
  clay) options=(--texture c89664) colour=c89664 ;;
  *)
    echo "unknown variant $2" >&2
    exit 2
    ;;
esac
node "$here/relief_model.js" "$model/relief.obj" "${options[@]}"
check=(--plain "$colour")
# The hue too where it is not grey.
case $2 in red|clay) check+=(--colour "$colour") ;; esac
"$here/run_browser_test.sh" "$1" "$model/relief.obj" "${3:-}" "${check[@]}"

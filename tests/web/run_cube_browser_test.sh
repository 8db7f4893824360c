#!/usr/bin/env bash
# The browser check of the textured cube made over in one of these ways:
#   tga      its texture a generated 8 x 8 TGA of one colour, with no PNG,
#            JPEG or BMP of its name beside it, as COLLADA and 3DS models
#            often are. The page must draw the cube in that colour (browsers
#            draw no TGA: meshpage writes it as a PNG).
#   missing  a red material naming a texture that is not there. The page must
#            draw the cube red (its colour), not black.
# Usage: run_cube_browser_test.sh MESHPAGE tga|missing [SCREENSHOT.png]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
samples=$here/../../samples/textured_cube
source "$here/model_folder.sh"
sed 's/textured_cube\.mtl/cube.mtl/' "$samples/textured_cube.obj" > "$model/cube.obj"
case $2 in
  tga)
    sed 's/checker\.png/green.tga/' "$samples/textured_cube.mtl" > "$model/cube.mtl"
    # The header: true colour (type 2), 8 x 8 pixels of 24 bits; then 64
    # pixels as blue, green, red: #20D040.
    {
      printf '\0\0\2\0\0\0\0\0\0\0\0\0\10\0\10\0\30\0'
      for _ in $(seq 64); do printf '\100\320\40'; done
    } > "$model/green.tga"
    colour=20d040
    ;;
  missing)
    printf 'newmtl checker\nKd 1 0 0\nmap_Kd missing.png\n' > "$model/cube.mtl"
    colour=ff0000
    ;;
  *)
    echo "unknown variant $2" >&2
    exit 2
    ;;
esac
"$here/run_browser_test.sh" "$1" "$model/cube.obj" "${3:-}" --colour "$colour"

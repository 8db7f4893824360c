#!/usr/bin/env bash
# The browser check of a box written as an AC3D model, one polygon object of
# twelve triangles, made over in one of these ways:
#   colours   each side's two triangles of two materials, red and blue, as a
#             car's body and windows are surfaces of one object. The page
#             must draw the box in both colours, not all in the last one.
#   missing   a red material and a texture that is not there. The page must
#             draw the box red (its colour), not white.
#   sgi       a red material and a texture in SGI's format, which the page
#             cannot show. The page must draw the box red, not white.
#   textured  a red material and a green texture beside it. The page must
#             draw the box green: the texture as it is, not tinted by the
#             material's colour.
# Usage: run_ac3d_browser_test.sh MESHPAGE colours|missing|sgi|textured [SCREENSHOT.png]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/model_folder.sh"
# An 8 x 8 TGA of one colour: true colour (type 2), 24 bits; the pixels as blue, green, red.
tga() {
  printf '\0\0\2\0\0\0\0\0\0\0\0\0\10\0\10\0\30\0'
  for _ in $(seq 64); do printf "$1"; done
}
# The box: the materials, the object's texture line, the material of each
# side's second triangle (its first is material 0).
box() {
  printf 'AC3Db\n%s' "$1"
  printf 'OBJECT world\nkids 1\nOBJECT poly\nname "box"\n%s' "$2"
  printf 'numvert 8\n-1 -1 -1\n1 -1 -1\n1 1 -1\n-1 1 -1\n-1 -1 1\n1 -1 1\n1 1 1\n-1 1 1\nnumsurf 12\n'
  for side in "0 3 2 1" "4 5 6 7" "0 1 5 4" "1 2 6 5" "2 3 7 6" "3 0 4 7"; do
    set -- $side
    printf 'SURF 0x10\nmat 0\nrefs 3\n%s 0 0\n%s 1 0\n%s 1 1\n' "$1" "$2" "$3"
    printf 'SURF 0x10\nmat %s\nrefs 3\n%s 0 0\n%s 1 1\n%s 0 1\n' "$second" "$1" "$3" "$4"
  done
  printf 'kids 0\n'
}
material() {  # name, r g b
  printf 'MATERIAL "%s" rgb %s  amb 0.2 0.2 0.2  emis 0 0 0  spec 0 0 0  shi 10  trans 0\n' "$1" "$2"
}
red=$(material red "1 0 0")
second=0
case $2 in
  colours)
    second=1
    box "$red
$(material blue "0 0 1")
" "" >"$model/car.ac"
    colour=ff0000,0000ff
    ;;
  missing)
    box "$red
" 'texture "missing.png"
' >"$model/car.ac"
    colour=ff0000
    ;;
  sgi)
    # An SGI image header (magic 01 DA, verbatim, 1 byte a channel, 3
    # dimensions, 8 x 8 x 3), then its pixels.
    {
      printf '\1\332\0\1\0\3\0\10\0\10\0\3'
      head -c 500 /dev/zero
      head -c 192 /dev/zero | tr '\0' '\100'
    } >"$model/paint.rgb"
    box "$red
" 'texture "paint.rgb"
' >"$model/car.ac"
    colour=ff0000
    ;;
  textured)
    tga '\100\320\40' >"$model/green.tga"  # #20D040
    box "$red
" 'texture "green.tga"
' >"$model/car.ac"
    colour=20d040
    ;;
  *)
    echo "unknown variant $2" >&2
    exit 2
    ;;
esac
"$here/run_browser_test.sh" "$1" "$model/car.ac" "${3:-}" --colour "$colour"

#!/usr/bin/env bash
# The browser check of a model textured by a TGA picture, as COLLADA and 3DS
# models often are: the textured cube with a generated 8 x 8 TGA of one
# colour and no PNG, JPEG or BMP of its name beside it. The page must draw
# the cube in that colour (browsers draw no TGA: meshpage writes it as a PNG).
# Usage: run_tga_browser_test.sh MESHPAGE [SCREENSHOT.png]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
samples=$here/../../samples/textured_cube
# CTest points TMPDIR at a scratch folder that may not be there yet.
if [ -n "${TMPDIR:-}" ]; then mkdir -p -m 700 "$TMPDIR"; fi
model=$(mktemp -d)
trap 'rm -rf "$model"' EXIT
sed 's/textured_cube\.mtl/tga_cube.mtl/' "$samples/textured_cube.obj" > "$model/tga_cube.obj"
sed 's/checker\.png/green.tga/' "$samples/textured_cube.mtl" > "$model/tga_cube.mtl"
# The header: true colour (type 2), 8 x 8 pixels of 24 bits; then 64 pixels
# as blue, green, red: #20D040.
{
  printf '\0\0\2\0\0\0\0\0\0\0\0\0\10\0\10\0\30\0'
  for _ in $(seq 64); do printf '\100\320\40'; done
} > "$model/green.tga"
"$here/run_browser_test.sh" "$1" "$model/tga_cube.obj" "${2:-}" --colour 20d040

#!/usr/bin/env bash
# The browser check of the textured cube made over in one of these ways:
#   tga      its texture a generated 8 x 8 TGA of one colour, with no PNG,
#            JPEG or BMP of its name beside it, as COLLADA and 3DS models
#            often are. The page must draw the cube in that colour (browsers
#            draw no TGA: meshpage writes it as a PNG).
#   missing  a red material naming a texture that is not there. The page must
#            draw the cube red (its colour), not black.
#   dae      the cube as a COLLADA file whose effect declares a specular map
#            (purple) after the diffuse one (green), as exporters write them.
#            The page must draw the cube in its diffuse colour, green.
#   emission the COLLADA cube with an unlit constant effect whose emission is
#            magenta. The page must draw it magenta (its emission), not in a
#            default colour.
#   param    the COLLADA cube whose diffuse is a parameter of the effect, navy.
#            The page must draw it navy, not grey.
# Usage: run_cube_browser_test.sh MESHPAGE tga|missing|dae|emission|param [SCREENSHOT.png]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
samples=$here/../../samples/textured_cube
source "$here/model_folder.sh"
sed 's/textured_cube\.mtl/cube.mtl/' "$samples/textured_cube.obj" > "$model/cube.obj"
cube=$model/cube.obj
# An 8 x 8 TGA of one colour: true colour (type 2), 24 bits; the pixels as blue, green, red.
tga() {
  printf '\0\0\2\0\0\0\0\0\0\0\0\0\10\0\10\0\30\0'
  for _ in $(seq 64); do printf "$1"; done
}
# The cube as a COLLADA file with the effect libraries given (its material
# "mat" draws the effect "fx").
dae_cube() {
  cube=$model/cube.dae
  {
    printf '<?xml version="1.0"?>\n<COLLADA version="1.4.1"><asset><unit meter="0.01"/><up_axis>Z_UP</up_axis></asset>\n'
    printf '%s\n' "$1"
    printf '<library_materials><material id="mat"><instance_effect url="#fx"/></material></library_materials>\n'
    printf '<library_geometries><geometry id="box"><mesh>'
    printf '<source id="p"><float_array count="24">-1 -1 -1 1 -1 -1 1 1 -1 -1 1 -1 -1 -1 1 1 -1 1 1 1 1 -1 1 1</float_array>'
    printf '<technique_common><accessor count="8" stride="3"/></technique_common></source>'
    printf '<source id="t"><float_array count="8">0 0 1 0 1 1 0 1</float_array>'
    printf '<technique_common><accessor count="4" stride="2"/></technique_common></source>'
    printf '<vertices id="v"><input semantic="POSITION" source="#p"/></vertices>'
    printf '<polylist count="6" material="m"><input semantic="VERTEX" source="#v" offset="0"/>'
    printf '<input semantic="TEXCOORD" source="#t" offset="1"/><vcount>4 4 4 4 4 4</vcount>'
    printf '<p>0 0 3 1 2 2 1 3 4 0 5 1 6 2 7 3 0 0 1 1 5 2 4 3 1 0 2 1 6 2 5 3 2 0 3 1 7 2 6 3 3 0 0 1 4 2 7 3</p>'
    printf '</polylist></mesh></geometry></library_geometries>\n'
    printf '<library_visual_scenes><visual_scene id="s"><node id="n"><instance_geometry url="#box"><bind_material>'
    printf '<technique_common><instance_material symbol="m" target="#mat"/></technique_common>'
    printf '</bind_material></instance_geometry></node></visual_scene></library_visual_scenes>\n'
    printf '<scene><instance_visual_scene url="#s"/></scene></COLLADA>\n'
  } > "$cube"
}
case $2 in
  tga)
    sed 's/checker\.png/green.tga/' "$samples/textured_cube.mtl" > "$model/cube.mtl"
    tga '\100\320\40' > "$model/green.tga"  # #20D040
    colour=20d040
    ;;
  dae)
    tga '\100\320\40' > "$model/green.tga"
    tga '\300\40\240' > "$model/purple.tga"  # #A020C0
    param() {  # sid, image id: a surface and its sampler
      printf '<newparam sid="%s-surface"><surface type="2D"><init_from>%s</init_from></surface></newparam>' "$1" "$2"
      printf '<newparam sid="%s-sampler"><sampler2D><source>%s-surface</source></sampler2D></newparam>' "$1" "$1"
    }
    dae_cube "$(printf '<library_images><image id="diffuse"><init_from>green.tga</init_from></image>'
      printf '<image id="specular"><init_from>purple.tga</init_from></image></library_images>\n'
      printf '<library_effects><effect id="fx"><profile_COMMON>%s%s' "$(param diffuse diffuse)" "$(param specular specular)"
      printf '<technique sid="common"><phong><diffuse><texture texture="diffuse-sampler" texcoord="UV"/></diffuse>'
      printf '<specular><texture texture="specular-sampler" texcoord="UV"/></specular></phong></technique>'
      printf '</profile_COMMON></effect></library_effects>')"
    colour=20d040
    ;;
  emission)
    dae_cube '<library_effects><effect id="fx"><profile_COMMON><technique sid="common"><constant>
<emission><color>1 0 1 1</color></emission></constant></technique></profile_COMMON></effect></library_effects>'
    colour=ff00ff
    ;;
  param)
    dae_cube '<library_effects><effect id="fx"><newparam sid="navy"><float3>0 0 0.5</float3></newparam>
<profile_COMMON><technique sid="common"><lambert><diffuse><param ref="navy"/></diffuse></lambert></technique>
</profile_COMMON></effect></library_effects>'
    colour=000080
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
"$here/run_browser_test.sh" "$1" "$cube" "${3:-}" --colour "$colour"

#!/usr/bin/env bash
# meshpage as users run it, on VRML and X3D files with shapes it does not
# read: a file with a model says once, in a line "grep '^meshpage:'" finds,
# what it left out, and writes the faces it read; a file with nothing else
# gives that list as why it gave no model, in its one line; a file of face
# sets only says nothing of the kind. Placements that the VRML, X3D, 3MF,
# COLLADA and AC3D readers do not apply are said the same way, the model
# written as without them, and so are the COLLADA primitives not read and
# instances not followed, positions not read and other documents named; a
# COLLADA file draws only the scene it names, from every library. The AMF
# reader's colours and constellations, the MQO reader's mirrored objects and
# the PLY reader's elements other than vertex and face and face colours, and
# the XML elements nested deeper than the parser keeps are said the same way.
# Usage: left_out_said.sh MESHPAGE
set -euo pipefail
meshpage=$1
root=${TW_TEST_SCRATCH:?}/left_out_said
rm -rf "$root"
mkdir -p "$root/tmp" "$root/docs"
export TMPDIR=$root/tmp TARNWELL_COMMON_DOCUMENTS=$root/docs TARNWELL_REGISTRY_FILE=$root/registry.reg
export TARNWELL_OPENER=true

triangle='Shape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] } coordIndex [ 0 1 2 -1 ] } }'
printf '#VRML V2.0 utf8\nTransform { children [\n%s\n%s\n%s\n%s\n%s\n%s\n] }\n%s\n%s\n' "$triangle" \
  'Shape { geometry Box { size 1 1 1 } }' 'Shape { geometry Cylinder { } }' 'Shape { geometry Box { } }' \
  'Shape { geometry IndexedLineSet { coord USE C coordIndex [ 0 1 ] } }' 'Shape { geometry USE Roof }' \
  'DEF Chair Group { children [ Shape { geometry Box { } } ] } Inline { url "garden.wrl" }' \
  'Transform { children [ USE Chair USE Chair ] }' >"$root/house.wrl"
printf '#VRML V2.0 utf8\n%s\n' "$triangle" >"$root/whole.wrl"
printf '<?xml version="1.0"?>\n<X3D><Scene><Shape><Box/></Shape><Transform><Shape><Box/></Shape></Transform></Scene></X3D>\n' \
  >"$root/boxes.x3d"

# Placements the readers do not apply: one file per reader.
printf '#VRML V1.0 ascii\nSeparator { Translation { translation 5 0 0 }\n%s\n%s\n}\n' \
  'Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0 ] }' 'IndexedFaceSet { coordIndex [ 0, 1, 2, -1 ] }' >"$root/placed1.wrl"
printf '#VRML V2.0 utf8\nTransform { rotation 0 0 1 1.57 children [ %s ] }\n' "$triangle" >"$root/placed2.wrl"
printf '#X3D V3.3 utf8\nPROFILE Interchange\nTransform { scale 2 2 2 children [ %s ] }\n' "$triangle" \
  >"$root/placed.x3dv"
printf '<?xml version="1.0"?>\n<X3D><Scene><Transform translation="0 0 1"><Shape><IndexedFaceSet coordIndex="0 1 2">%s' \
  '<Coordinate point="0 0 0 1 0 0 0 1 0"/></IndexedFaceSet></Shape></Transform></Scene></X3D>' >"$root/placed.x3d"
mesh='<mesh><vertices><vertex x="0" y="0" z="0"/><vertex x="1" y="0" z="0"/><vertex x="0" y="1" z="0"/></vertices><triangles><triangle v1="0" v2="1" v3="2"/></triangles></mesh>'
printf '<?xml version="1.0"?>\n<model unit="millimeter"><resources><object id="1">%s</object><object id="2">%s</object>%s%s\n' \
  "$mesh" '<components><component objectid="1" transform="1 0 0 0 1 0 0 0 1 5 0 0"/></components>' \
  '</object></resources><build><item objectid="2" transform="1 0 0 0 1 0 0 0 1 0 9 0"/><item objectid="1"/>' \
  '</build></model>' >"$root/assembly.model"
printf '<?xml version="1.0"?>\n<COLLADA><asset><up_axis>Z_UP</up_axis></asset><library_geometries>%s%s%s\n' \
  '<geometry id="g"><mesh><source id="p"><float_array>0 0 0 1 0 0 0 1 0</float_array><technique_common><accessor stride="3"/></technique_common></source><vertices id="v"><input semantic="POSITION" source="#p"/></vertices>' \
  '<triangles count="1"><input semantic="VERTEX" source="#v" offset="0"/><p>0 1 2</p></triangles></mesh></geometry></library_geometries>' \
  '<library_visual_scenes><visual_scene id="s"><node id="n"><translate>0 0 4</translate><instance_geometry url="#g"/></node></visual_scene></library_visual_scenes></COLLADA>' \
  >"$root/placed.dae"

# COLLADA: what the scene drawn leaves out (primitives not read, instances
# not followed) is said in the same line; only the scene the file names is
# drawn.
dae() {  # file, the geometries besides g (one triangle), the visual scenes, more after them
  printf '<?xml version="1.0"?>\n<COLLADA><asset><up_axis>Z_UP</up_axis></asset><library_geometries>%s%s</library_geometries>%s%s</COLLADA>\n' \
    "$(dae_geometry g '<triangles count="1"><input semantic="VERTEX" source="#v" offset="0"/><p>0 1 2</p></triangles>')" \
    "$2" "<library_visual_scenes>$3</library_visual_scenes>" "${4:-}" >"$root/$1"
}
dae_geometry() {  # id, primitives
  printf '<geometry id="%s"><mesh><source id="p"><float_array>0 0 0 1 0 0 0 1 0</float_array><technique_common><accessor stride="3"/></technique_common></source><vertices id="v"><input semantic="POSITION" source="#p"/></vertices>%s</mesh></geometry>' "$1" "$2"
}
lines=$(dae_geometry l '<lines count="1"><input semantic="VERTEX" source="#v" offset="0"/><p>0 1</p></lines>')
dae lines.dae "$lines" '<visual_scene id="s"><node><instance_geometry url="#l"/></node></visual_scene>'
dae floor.dae "" '<visual_scene id="s"><node><instance_node url="#storey"/><instance_node url="#roof"/></node></visual_scene>'
dae building.dae "$lines" '<visual_scene id="s"><node><rotate>0 0 1 30</rotate><instance_geometry url="#g"/><instance_geometry url="#l"/></node><node><instance_geometry url="#l"/><instance_controller url="#skin"/><instance_node url="#storey"/></node></visual_scene>'
bowl='<node><instance_geometry url="#g"/><instance_node url="#x"/></node>'
dae bowl.dae "" "<visual_scene id=\"a\">$bowl</visual_scene><visual_scene id=\"b\">$bowl</visual_scene><visual_scene id=\"c\">$bowl</visual_scene>" \
  '<scene><instance_visual_scene url="#b"/></scene>'
# Every library of a kind is read; positions of another stride than 3 are
# not read and said; a url names this document by its file name, and
# another document's element is said with that document's name.
flat() {  # id, stride, numbers
  printf '<geometry id="%s"><mesh><source id="p"><float_array>%s</float_array><technique_common><accessor stride="%s"/></technique_common></source><vertices id="v"><input semantic="POSITION" source="#p"/></vertices><triangles count="1"><input semantic="VERTEX" source="#v" offset="0"/><p>0 1 2</p></triangles></mesh></geometry>' "$1" "$3" "$2"
}
moved() {  # x, geometry
  printf '<node><matrix>1 0 0 %s 0 1 0 0 0 0 1 0 0 0 0 1</matrix><instance_geometry url="#%s"/></node>' "$1" "$2"
}
dae libraries.dae "" "<visual_scene id=\"s\">$(moved 0 g)$(moved 2 g2)$(moved 4 g3)</visual_scene>" \
  "<library_geometries>$(flat g2 3 '0 0 0 1 0 0 0 1 0')</library_geometries><library_geometries>$(flat g3 3 '0 0 0 1 0 0 0 1 0')</library_geometries>"
dae scenes.dae "" "<visual_scene id=\"a\">$(moved 0 g)</visual_scene>" \
  "<library_visual_scenes><visual_scene id=\"b\">$(moved 2 g)$(moved 4 g)</visual_scene></library_visual_scenes><scene><instance_visual_scene url=\"#a\"/></scene>"
dae flat.dae "$(flat xy 2 '0 0 1 0 0 1')" '<visual_scene id="s"><node><instance_geometry url="#xy"/></node></visual_scene>'
dae five.dae "$(flat five 5 '0 9 0 9 0 1 9 0 9 0 0 9 1 9 0')" \
  '<visual_scene id="s"><node><instance_geometry url="#g"/><instance_geometry url="#five"/></node></visual_scene>'
dae self.dae "" '<visual_scene id="s"><node><instance_geometry url="./self.dae#g"/></node></visual_scene>'
dae elsewhere.dae "" '<visual_scene id="s"><node><instance_geometry url="other.dae#g"/></node></visual_scene>'

status=0
check() {  # file, exit status, faces written (empty: no model), the line said (empty: none)
  local file=$1 want=$2 faces=$3 said=$4 got=0
  local err=$root/$(basename "$file").err
  rm -rf "$TMPDIR/Tarnwell.tmp"
  printf '%s\n' "$file" | "$meshpage" 2>"$err" >/dev/null || got=$?
  if [ "$got" != "$want" ]; then
    echo "FAIL $file: exit status $got, not $want"; cat "$err"; status=1; return
  fi
  local lines want_lines=0
  lines=$(grep '^meshpage:' "$err" | grep -c 'left out (' || true)
  case $said in *'left out ('*) want_lines=1 ;; esac
  if [ -n "$said" ]; then
    if [ "$(grep -cFx "meshpage: $said" "$err" || true)" != 1 ] || [ "$lines" != "$want_lines" ]; then
      echo "FAIL $file: not said once: meshpage: $said"; cat "$err"; status=1
    fi
  elif [ "$lines" != 0 ]; then
    echo "FAIL $file: said"; cat "$err"; status=1
  fi
  local qmo
  # The model written, not a COLLADA reader's dump.
  qmo=$( (find "$TMPDIR/Tarnwell.tmp" -name "$(basename "${file%.*}").qmo" 2>/dev/null || true) | head -n 1)
  if [ -n "$faces" ] && { [ -z "$qmo" ] || [ "$(grep -c '^f ' "$qmo")" != "$faces" ]; }; then
    echo "FAIL $file: no model of $faces faces written"; cat "$err"; status=1
  elif [ -z "$faces" ] && [ -n "$qmo" ]; then
    echo "FAIL $file: a model written"; cat "$err"; status=1
  fi
}

check "$root/house.wrl" 0 1 "left out (only IndexedFaceSet shapes are read, USE and Inline are not followed):\
 3 Box, 1 Cylinder, 1 IndexedLineSet, 1 Inline, 3 shapes by USE: $root/house.wrl"
check "$root/whole.wrl" 0 1 ""
check "$root/boxes.x3d" 1 "" "no model read from it (left out (only IndexedFaceSet and IndexedLineSet shapes are\
 read, USE is not followed): 2 Box), nothing written: $root/boxes.x3d"
applied='transforms are not applied)'
check "$root/placed1.wrl" 0 1 "left out (only IndexedFaceSet shapes are read, USE is not followed, $applied:\
 1 Translation: $root/placed1.wrl"
check "$root/placed2.wrl" 0 1 "left out (only IndexedFaceSet shapes are read, USE is not followed, $applied:\
 1 Transform: $root/placed2.wrl"
check "$root/placed.x3dv" 0 1 "left out (only IndexedFaceSet shapes are read, USE is not followed, $applied:\
 1 Transform: $root/placed.x3dv"
check "$root/placed.x3d" 0 1 "left out (only IndexedFaceSet and IndexedLineSet shapes are read, USE is not followed,\
 $applied: 1 Transform: $root/placed.x3d"
check "$root/assembly.model" 0 1 "left out (build items, components and base materials are not read: each object is\
 drawn once, where its mesh lies): 1 build item, 1 component, 1 object placed more than once: $root/assembly.model"
check "$root/placed.dae" 0 1 "left out (node transforms other than matrix are not applied): 1 translate:\
 $root/placed.dae"
check "$root/lines.dae" 1 "" "no model read from it (left out (only polylist and triangles are read): 1 lines), nothing\
 written: $root/lines.dae"
check "$root/floor.dae" 1 "" "no model read from it (left out (instance_node and instance_controller are not\
 followed): 2 instance_node), nothing written: $root/floor.dae"
check "$root/building.dae" 0 1 "left out (only polylist and triangles are read, instance_node and instance_controller\
 are not followed, node transforms other than matrix are not applied): 1 instance_controller, 1 instance_node,\
 1 lines, 1 rotate: $root/building.dae"
check "$root/bowl.dae" 0 1 "left out (instance_node and instance_controller are not followed): 1 instance_node:\
 $root/bowl.dae"
check "$root/libraries.dae" 0 3 ""
check "$root/scenes.dae" 0 1 ""
check "$root/flat.dae" 1 "" "no model read from it (left out (only positions of stride 3 are read): 1 positions source\
 of stride 2), nothing written: $root/flat.dae"
check "$root/five.dae" 0 1 "left out (only positions of stride 3 are read): 1 positions source of stride 5:\
 $root/five.dae"
check "$root/self.dae" 0 1 ""
check "$root/elsewhere.dae" 1 "" "no model read from it (left out (other documents are not read): 1 instance_geometry\
 of other.dae), nothing written: $root/elsewhere.dae"
if grep -q 'one point' "$root/flat.dae.err"; then echo "FAIL flat.dae: said as one point"; status=1; fi

# Elements nested deeper than the XML parser keeps are left out and said;
# the rest of the file is read. A file with nothing else to draw gives it as
# why no model was read.
nested() {  # element, levels
  local open close
  open=$(printf "<$1>%.0s" $(seq "$2"))
  close=$(printf "</$1>%.0s" $(seq "$2"))
  printf '%s%s' "$open" "$close"
}
dae deep.dae "" '<visual_scene id="s"><node><instance_geometry url="#g"/></node></visual_scene>' \
  "<extra>$(nested technique 10000)</extra>"
groups=$(nested Group 10000)
printf '<?xml version="1.0"?>\n<X3D><Scene>%s%s%s</Scene></X3D>\n' "${groups%%</Group>*}" \
  '<Shape><IndexedFaceSet coordIndex="0 1 2"><Coordinate point="0 0 0 1 0 0 0 1 0"/></IndexedFaceSet></Shape>' \
  "</Group>${groups#*</Group>}" >"$root/deep.x3d"
deeper='left out (elements nested deeper than 10000 levels are not read)'
check "$root/deep.dae" 0 1 "$deeper: 2 elements: $root/deep.dae"
check "$root/deep.x3d" 1 "" "no model read from it ($deeper: 5 elements), nothing written: $root/deep.x3d"

# A refusal names what left nothing to draw, never a transform not applied:
# a triangle whose input offset names no index of <p> is short of its count
# (said in the one line, not in one of its own); one whose corners lie on
# one point is that.
one_geometry() {  # file, the triangles' input offset and indices, the node's transform
  printf '<?xml version="1.0"?>\n<COLLADA><library_geometries>%s</library_geometries>%s</COLLADA>\n' \
    "$(dae_geometry g "<triangles count=\"1\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"$2\"/><p>$3</p></triangles>")" \
    "<library_visual_scenes><visual_scene id=\"s\"><node>$4<instance_geometry url=\"#g\"/></node></visual_scene></library_visual_scenes>" \
    >"$root/$1"
}
one_geometry offset.dae 3 '0 1 2' '<translate>0 0 4</translate>'
one_geometry turned.dae 0 '0 0 0' '<rotate>0 0 1 30</rotate>'
check "$root/offset.dae" 1 "" "no model read from it (0 of 1 face read, the file holds fewer than it declares),\
 nothing written: $root/offset.dae"
if grep -q 'declares: ' "$root/offset.dae.err"; then echo "FAIL offset.dae: said on its own"; status=1; fi
check "$root/turned.dae" 1 "" "nothing to draw (all its vertices lie on one point), nothing written: $root/turned.dae"

# An effect without profile_COMMON is not read (its part is drawn in the
# default colour): said by its profile; one with profile_COMMON beside is read.
bound='<instance_geometry url="#m"><bind_material><technique_common><instance_material symbol="m" target="#mat"/></technique_common></bind_material></instance_geometry>'
for profile in profile_CG profile_GLSL profile_GLES profile_COMMON; do
  effect="<$profile><technique sid=\"t\"/></$profile>"
  [ $profile = profile_COMMON ] && effect='<profile_CG/><profile_COMMON><technique sid="t"><lambert><diffuse><color>1 0 0 1</color></diffuse></lambert></technique></profile_COMMON>'
  dae "$profile.dae" "$(dae_geometry m '<triangles count="1" material="m"><input semantic="VERTEX" source="#v" offset="0"/><p>0 1 2</p></triangles>')" "<visual_scene id=\"s\"><node>$bound</node></visual_scene>" \
    "<library_effects><effect id=\"fx\">$effect</effect></library_effects><library_materials><material id=\"mat\"><instance_effect url=\"#fx\"/></material></library_materials>"
done
for profile in profile_CG profile_GLSL profile_GLES; do
  check "$root/$profile.dae" 0 1 "left out (only profile_COMMON effects are read): 1 $profile effect: $root/$profile.dae"
done
check "$root/profile_COMMON.dae" 0 1 ""

# AC3D: a group's loc does not move its kids and no rot is applied; an
# object's own loc moves its own vertices and is not said.
quad='numvert 4\n0 0 0\n1 0 0\n1 1 0\n0 1 0\nnumsurf 1\nSURF 0x10\nmat 0\nrefs 4\n0 0 0\n1 0 0\n2 1 1\n3 0 1\nkids 0\n'
printf "AC3Db\nMATERIAL \"m\" rgb 1 1 1  amb 0.2 0.2 0.2  emis 0 0 0  spec 0 0 0  shi 10  trans 0\nOBJECT world\nkids 1\n%b$quad%b$quad" \
  'OBJECT group\nname "dial"\nloc 0 0.4 0\nkids 2\nOBJECT poly\nname "face"\n' \
  'OBJECT poly\nname "needle"\nloc 0 0 0.01\nrot 0 -1 0 1 0 0 0 0 1\n' >"$root/instrument.ac"
printf "AC3Db\nOBJECT world\nkids 1\nOBJECT poly\nloc 0 0 5\nrot 1 0 0 0 1 0 0 0 1\n$quad" >"$root/own.ac"
check "$root/instrument.ac" 0 2 "left out (rot and the loc of an object with children are not applied): 1 loc, 1 rot:\
 $root/instrument.ac"
check "$root/own.ac" 0 1 ""
# The variant that layers textures (".acc", read by its content): an object's
# first texture line is its texture, the others that name one are said.
mkdir -p "$root/track"
printf '\211PNG\r\n\032\n rest of a png' >"$root/track/road.png"
printf "AC3Db\nMATERIAL \"m\" rgb 1 1 1  amb 0.2 0.2 0.2  emis 0 0 0  spec 0 0 0  shi 10  trans 0\nOBJECT world\nkids 1\n%b$quad" \
  'OBJECT poly\nname "road"\ntexture "road.png" base\ntexture "road.png" tiled\ntexture empty_texture_no_mapping skids\ntexture "shadow.png" shad\n' \
  >"$root/track/track.acc"
check "$root/track/track.acc" 0 1 "left out (only an object's first texture is drawn): 2 texture lines after an object's\
 first: $root/track/track.acc"

# AMF: colours other than a volume's own (its material's, its triangles') and
# constellations are said where they would show; a file of volume colours
# only says nothing; a file from which nothing is drawn has them in its one
# line.
red='<color><r>1</r><g>0</g><b>0</b></color>'
amf_vertex() { printf '<vertex><coordinates><x>%s</x><y>%s</y><z>0</z></coordinates></vertex>' "$1" "$2"; }
amf_square="<vertices>$(amf_vertex 0 0)$(amf_vertex 1 0)$(amf_vertex 1 1)$(amf_vertex 0 1)</vertices>"
amf_point="<vertices>$(amf_vertex 0 0)$(amf_vertex 0 0)$(amf_vertex 0 0)</vertices>"
amf_triangle() { printf '<triangle>%s<v1>%s</v1><v2>%s</v2><v3>%s</v3></triangle>' "${4:-}" "$1" "$2" "$3"; }
amf() {  # file, the root's children
  printf '<?xml version="1.0" encoding="UTF-8"?>\n<amf unit="millimeter">%s</amf>\n' "$2" >"$root/$1"
}
amf halves.amf "<material id=\"2\">$red</material><object id=\"1\"><mesh>$amf_square<volume materialid=\"2\">\
$(amf_triangle 0 1 2 "$red")$(amf_triangle 0 2 3)</volume></mesh></object><constellation id=\"3\">\
<instance objectid=\"1\"><deltax>5</deltax></instance></constellation>"
amf own.amf "<material id=\"2\">$red</material><object id=\"1\"><mesh>$amf_square<volume materialid=\"2\">$red\
$(amf_triangle 0 1 2)</volume></mesh></object>"
amf point.amf "<material id=\"2\">$red</material><object id=\"1\"><mesh>$amf_point<volume materialid=\"2\">\
$(amf_triangle 0 1 2)</volume></mesh></object>"
colors='only a volume'"'"'s own color is read'
check "$root/halves.amf" 0 2 "left out ($colors, constellations are not placed): 1 constellation, 1 triangle color,\
 1 volume color by material: $root/halves.amf"
check "$root/own.amf" 0 1 ""
# A colour not read takes nothing away: it is no reason why nothing is drawn.
check "$root/point.amf" 1 "" "nothing to draw (all its vertices lie on one point), nothing written: $root/point.amf"

# MQO: an object with a mirror above 0 is drawn as the half the file stores
# and said; one with mirror 0 is not.
mqo() {  # file, mirror, vertices
  printf 'Metasequoia Document\r\nFormat Text Ver 1.0\r\nObject "fish" {\r\n\tmirror %s\r\n\tmirror_axis 1\r\n%b%b}\r\nEof\r\n' \
    "$2" "\tvertex 3 {\r\n$3\t}\r\n" '\tface 1 {\r\n\t\t3 V(0 1 2)\r\n\t}\r\n' >"$root/$1"
}
mqo fish.mqo 1 '\t\t0 0 0\r\n\t\t1 0 0\r\n\t\t1 1 0\r\n'
mqo unmirrored.mqo 0 '\t\t0 0 0\r\n\t\t1 0 0\r\n\t\t1 1 0\r\n'
mqo dot.mqo 2 '\t\t0 0 0\r\n\t\t0 0 0\r\n\t\t0 0 0\r\n'
check "$root/fish.mqo" 0 1 "left out (mirrored halves are not drawn): 1 object mirrored: $root/fish.mqo"
check "$root/unmirrored.mqo" 0 1 ""
check "$root/dot.mqo" 1 "" "nothing to draw (all its vertices lie on one point; left out (mirrored halves are not\
 drawn): 1 object mirrored), nothing written: $root/dot.mqo"

# PLY: elements other than vertex and face (triangle strips, edges) and the
# faces' own colours are not read: said, the model written as without them; a
# file of strips alone gives them as why it gave no model.
ply() {  # file, the header's elements after the vertices, the data lines after the vertices
  printf 'ply\nformat ascii 1.0\nelement vertex 4\nproperty float x\nproperty float y\nproperty float z\n%bend_header\n%b' \
    "$2" "0 0 0\n1 0 0\n1 1 0\n0 1 0\n$3" >"$root/$1"
}
ply_faces='element face 1\nproperty list uchar int vertex_indices\n'
ply_strips='element tristrips 1\nproperty list int int vertex_indices\n'
ply strips.ply "$ply_strips" '8 0 1 2 3 -1 1 2 3\n'
ply stripped.ply "$ply_faces$ply_strips" '3 0 1 2\n6 0 1 2 -1 1 3\n'
ply edged.ply "${ply_faces}element edge 2\nproperty int vertex1\nproperty int vertex2\n" '3 0 1 2\n0 1\n1 2\n'
ply painted.ply "${ply_faces}property uchar red\nproperty uchar green\nproperty uchar blue\n" '3 0 1 2 255 0 0\n'
ply plain.ply "$ply_faces" '3 0 1 2\n'
elements='only vertex and face elements are read'
check "$root/strips.ply" 1 "" "no model read from it (left out ($elements): 1 tristrips element of 2 strips), nothing\
 written: $root/strips.ply"
check "$root/stripped.ply" 0 1 "left out ($elements): 1 tristrips element of 2 strips: $root/stripped.ply"
check "$root/edged.ply" 0 1 "left out ($elements): 2 edge elements: $root/edged.ply"
check "$root/painted.ply" 0 1 "left out (face colours are not read): 1 face colour: $root/painted.ply"
check "$root/plain.ply" 0 1 ""

# Coordinates by USE: said by their node's kind, never as faces whose corners
# name no vertex; a file of nothing else gives that as why it gave no model.
used='Shape { geometry IndexedFaceSet { coord USE C coordIndex [ 0 1 2 -1 ] } }'
printf '#VRML V2.0 utf8\n%s\n%s\n' "$used" "$used" >"$root/coords.wrl"
printf '#X3D V3.3 utf8\nPROFILE Interchange\n%s\n%s\n' "$used" "$triangle" >"$root/coords.x3dv"
printf '#VRML V1.0 ascii\nSeparator { DEF C Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0 ] }\n%s\n}\n%s\n' \
  'IndexedFaceSet { coordIndex [ 0, 1, 2, -1 ] }' 'Separator { USE C IndexedFaceSet { coordIndex [ 0, 1, 2, -1 ] } }' \
  >"$root/coords1.wrl"
xused='<Shape><IndexedFaceSet coordIndex="0 1 2 -1"><Coordinate USE="c"/></IndexedFaceSet></Shape>'
printf '<?xml version="1.0"?>\n<X3D><Scene>%s%s</Scene></X3D>\n' "$xused" "$xused" >"$root/coords.x3d"
printf '<?xml version="1.0"?>\n<X3D><Scene>%s%s</Scene></X3D>\n' "$xused" \
  '<Shape><IndexedFaceSet coordIndex="0 1 2"><Coordinate DEF="c" point="0 0 0 1 0 0 0 1 0"/></IndexedFaceSet></Shape>' \
  >"$root/coords2.x3d"
use='USE is not followed)'
check "$root/coords.wrl" 1 "" "no model read from it (left out (only IndexedFaceSet shapes are read, $use:\
 2 Coordinate by USE), nothing written: $root/coords.wrl"
check "$root/coords.x3dv" 0 1 "left out (only IndexedFaceSet shapes are read, $use: 1 Coordinate by USE:\
 $root/coords.x3dv"
check "$root/coords1.wrl" 0 1 "left out (only IndexedFaceSet shapes are read, $use: 1 Coordinate3 by USE:\
 $root/coords1.wrl"
check "$root/coords.x3d" 1 "" "no model read from it (left out (only IndexedFaceSet and IndexedLineSet shapes are\
 read, $use: 2 Coordinate by USE), nothing written: $root/coords.x3d"
check "$root/coords2.x3d" 0 1 "left out (only IndexedFaceSet and IndexedLineSet shapes are read, $use:\
 1 Coordinate by USE: $root/coords2.x3d"
for file in coords.wrl coords.x3dv coords1.wrl coords.x3d coords2.x3d; do
  if grep -q 'name no vertex\|one point' "$root/$file.err"; then
    echo "FAIL $file: said as faces or points"; cat "$root/$file.err"; status=1
  fi
done

# VRML as the file means it: a material by USE and a Color node are said
# where a shape is drawn; a PROTO's body is no content, its instances are
# said by the PROTO's name; a Humanoid's lists of its joints by USE are no
# shapes by USE; a file without a header, or with it after a comment, is
# read as its nodes show.
tri() {  # x, the appearance and the face set's other fields
  printf 'Shape { %s geometry IndexedFaceSet { coord Coordinate { point [ %s 0 0, %s 0 0, %s 1 0 ] } %s coordIndex [ 0 1 2 ] } }' \
    "${2:-}" "$1" "$(($1 + 1))" "$1" "${3:-}"
}
red='appearance Appearance { material DEF RED Material { diffuseColor 1 0 0 } }'
used='appearance Appearance { material USE RED }'
colored='color Color { color [ 1 1 1 ] } colorPerVertex FALSE'
printf '#VRML V2.0 utf8\n%s\n%s\n%s\n%s\n%s\n%s\n' "$(tri 0 "$red")" "$(tri 2 "$used")" "$(tri 4 "$used")" \
  "$(tri 6 "" "$colored")" "$(tri 8 "" "$colored")" "$(tri 10 "$used" "$colored")" >"$root/colours.wrl"
printf '#VRML V2.0 utf8\nPROTO Tri [ field SFColor c 1 0 0 ] { %s }\nTri { } Tri { c 0 1 0 } Tri { }\n' \
  "$(tri 0 'appearance Appearance { material Material { diffuseColor IS c } }')" >"$root/tris.wrl"
printf '#VRML V2.0 utf8\n%s\n%s\n%s\n' \
  'PROTO Joint [ exposedField MFNode children [ ] ] { Transform { children IS children } }' \
  'PROTO Humanoid [ exposedField MFNode humanoidBody [ ] exposedField MFNode joints [ ] ] { Group { children IS humanoidBody } }' \
  "Humanoid { humanoidBody [ DEF j1 Joint { children [ $(tri 0) DEF j2 Joint { children [ $(tri 2) ] } ] } ] joints [ USE j1 USE j2 ] }" \
  >"$root/humanoid.wrl"
printf 'Transform { children [ %s ] }\n' "$(tri 0)" >"$root/part.wrl"
printf '# arm: elbow link\n#VRML V2.0 utf8\nTransform { children [ %s ] }\n' "$(tri 0)" >"$root/part2.wrl"
check "$root/colours.wrl" 0 6 "left out (only IndexedFaceSet shapes are read, $use: 3 Color, 3 Material by USE:\
 $root/colours.wrl"
check "$root/tris.wrl" 1 "" "no model read from it (left out (only IndexedFaceSet shapes are read, $use: 3 Tri),\
 nothing written: $root/tris.wrl"
check "$root/humanoid.wrl" 0 2 ""
check "$root/part.wrl" 0 1 ""
check "$root/part2.wrl" 0 1 ""
if grep -q 'no faces' "$root/tris.wrl.err"; then echo "FAIL tris.wrl: said as no faces"; status=1; fi

# A texture and texture coordinates by USE are said by the node the DEF
# names where a shape is drawn; X3D's own humanoid lists its joints by USE
# as the PROTO does; in XML X3D a PROTO's body is no content either, its
# instances said by the PROTO's name.
wood='appearance Appearance { texture DEF WOOD ImageTexture { url "wood.png" } }'
printf '#VRML V2.0 utf8\n%s\n%s\n' "$(tri 0 "$wood" 'texCoord DEF TC TextureCoordinate { point [ 0 0, 1 0, 0 1 ] }')" \
  "$(tri 2 'appearance Appearance { texture USE WOOD }' 'texCoord USE TC')" >"$root/wood.wrl"
printf '#VRML V1.0 ascii\nSeparator { DEF WOOD Texture2 { filename "wood.png" }\n%s\n%s\n}\n%s\n' \
  'DEF TC TextureCoordinate2 { point [ 0 0, 1 0, 0 1 ] }' 'Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0 ] } IndexedFaceSet { coordIndex [ 0, 1, 2, -1 ] }' \
  'Separator { USE WOOD USE TC Coordinate3 { point [ 2 0 0, 3 0 0, 2 1 0 ] } IndexedFaceSet { coordIndex [ 0, 1, 2, -1 ] } }' \
  >"$root/wood1.wrl"
xtri() {  # the appearance, the face set's other children
  printf '<Shape><Appearance>%s</Appearance><IndexedFaceSet coordIndex="0 1 2"><Coordinate point="0 0 0 1 0 0 0 1 0"/>%s%s' \
    "$1" "$2" '</IndexedFaceSet></Shape>'
}
printf '<?xml version="1.0"?>\n<X3D><Scene>%s%s</Scene></X3D>\n' \
  "$(xtri '<ImageTexture DEF="wood" url="wood.png"/>' '<TextureCoordinate DEF="tc" point="0 0 1 0 0 1"/>')" \
  "$(xtri '<ImageTexture USE="wood"/>' '<TextureCoordinate USE="tc"/>')" >"$root/wood.x3d"
printf '<?xml version="1.0"?>\n<X3D><Scene><ProtoDeclare name="Tri"><ProtoInterface>%s</ProtoInterface><ProtoBody>%s%s\n' \
  '<field name="c" type="SFColor" value="1 0 0" accessType="initializeOnly"/>' \
  "$(xtri '<Material><IS><connect nodeField="diffuseColor" protoField="c"/></IS></Material>' '')" \
  '</ProtoBody></ProtoDeclare><ProtoInstance name="Tri"/><ProtoInstance name="Tri"/><ProtoInstance name="Tri"/></Scene></X3D>' \
  >"$root/tris.x3d"
printf '<?xml version="1.0"?>\n<X3D><Scene><HAnimHumanoid><HAnimJoint DEF="j1" containerField="skeleton">%s%s%s\n' \
  "<HAnimSegment>$(xtri '' '')</HAnimSegment><HAnimJoint DEF=\"j2\"><HAnimSegment>$(xtri '' '')</HAnimSegment>" \
  '</HAnimJoint></HAnimJoint><HAnimJoint USE="j1" containerField="joints"/><HAnimJoint USE="j2" containerField="joints"/>' \
  '</HAnimHumanoid></Scene></X3D>' >"$root/humanoid.x3d"
printf '#X3D V3.3 utf8\nPROFILE Full\nHAnimHumanoid { skeleton [ DEF j1 HAnimJoint { children [ %s ] } ] joints [ USE j1 ] }\n' \
  "$(tri 0)" >"$root/humanoid.x3dv"
check "$root/wood.wrl" 0 2 "left out (only IndexedFaceSet shapes are read, $use: 1 ImageTexture by USE,\
 1 TextureCoordinate by USE: $root/wood.wrl"
check "$root/wood1.wrl" 0 2 "left out (only IndexedFaceSet shapes are read, $use: 1 Texture2 by USE,\
 1 TextureCoordinate2 by USE: $root/wood1.wrl"
check "$root/wood.x3d" 0 2 "left out (only IndexedFaceSet and IndexedLineSet shapes are read, $use:\
 1 ImageTexture by USE, 1 TextureCoordinate by USE: $root/wood.x3d"
check "$root/tris.x3d" 1 "" "no model read from it (left out (only IndexedFaceSet and IndexedLineSet shapes are\
 read, $use: 3 Tri), nothing written: $root/tris.x3d"
check "$root/humanoid.x3d" 0 2 ""
check "$root/humanoid.x3dv" 0 1 ""

# A texture named by a list of alternatives: the first entry found that is
# an image is copied beside the page; with none, the first is said by itself.
# No quote reaches the .qmo.
mkdir -p "$root/palms" "$root/tex"
printf '\001\332\001\001\000\002 rest of an rgb' >"$root/palms/palmtop.rgb"
printf '\211PNG\r\n\032\n rest of a png' >"$root/palms/palmtop.png"
textured='Shape { appearance Appearance { texture ImageTexture { url [ %s ] } } geometry IndexedFaceSet {
 coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] } texCoord TextureCoordinate { point [ 0 0, 1 0, 0 1 ] }
 coordIndex [ 0 1 2 -1 ] } }'
printf "#VRML V2.0 utf8\n$textured\n" '"palmtop.rgb" "palmtop.png"' >"$root/palms/palms.wrl"
printf '<?xml version="1.0"?>\n<X3D><Scene><Shape><Appearance><ImageTexture url=%s/></Appearance>%s%s\n' \
  "'\"tex.png\" \"http://host/maps/tex-big.png\"'" '<IndexedFaceSet coordIndex="0 1 2"><Coordinate point="0 0 0 1 0 0 0 1 0"/>' \
  '<TextureCoordinate point="0 0 1 0 0 1"/></IndexedFaceSet></Shape></Scene></X3D>' >"$root/tex/tex.x3d"
texture() {  # file, the map_Kd line's name, the line said (empty: none)
  local file=$1 map=$2 said=$3 err=$root/$(basename "$1").err got=0
  rm -rf "$TMPDIR/Tarnwell.tmp"
  printf '%s\n' "$file" | "$meshpage" 2>"$err" >/dev/null || got=$?
  local qmo
  qmo=$( (find "$TMPDIR/Tarnwell.tmp" -name '*.qmo' 2>/dev/null || true) | head -n 1)
  if [ "$got" != 0 ] || [ -z "$qmo" ] || [ "$(grep -c '^f ' "$qmo")" != 1 ]; then
    echo "FAIL $file: no model of 1 face written (exit status $got)"; cat "$err"; status=1; return
  fi
  if [ "$(grep '^ *map_Kd' "$qmo" | tr -d '\r' | sed 's/^ *//')" != "map_Kd $map" ] || grep -q "[\"']" "$qmo"; then
    echo "FAIL $file: not map_Kd $map"; grep -n "map_Kd\|[\"']" "$qmo"; status=1
  fi
  if [ -n "$said" ] && [ "$(grep -cFx "meshpage: $said" "$err" || true)" != 1 ]; then
    echo "FAIL $file: not said once: meshpage: $said"; cat "$err"; status=1
  fi
  if [ "$(grep -c '^meshpage: texture' "$err" || true)" != "$([ -n "$said" ] && echo 1 || echo 0)" ] ||
    grep '^meshpage: texture' "$err" | grep -q "[\"']"; then
    echo "FAIL $file: texture lines"; cat "$err"; status=1
  fi
}
texture "$root/palms/palms.wrl" palmtop.png ""
[ -f "$(dirname "$(find "$TMPDIR/Tarnwell.tmp" -name '*.qmo' | head -n 1)")/palmtop.png" ] ||
  { echo "FAIL palms.wrl: palmtop.png not copied"; status=1; }
texture "$root/tex/tex.x3d" tex.png "texture not found: tex.png: $root/tex/tex.x3d"
printf "#VRML V2.0 utf8\n$textured\n" '"palmtop.rgb"' >"$root/palms/rgb.wrl"
texture "$root/palms/rgb.wrl" palmtop.rgb "texture in a format the page cannot show (SGI image): palmtop.rgb:\
 $root/palms/rgb.wrl"
# AC3D: the layered track draws its first texture, said of nothing; a
# texture not found or of a format the page cannot show leaves its part in
# its material's colour (red), which the page draws in its place.
texture "$root/track/track.acc" road.png ""
mkdir -p "$root/car"
printf '\001\332\000\001\000\003\000\010\000\010\000\003' >"$root/car/paint.rgb"
for name in paint.rgb gone.png; do
  printf "AC3Db\nMATERIAL \"red\" rgb 1 0 0  amb 0.2 0.2 0.2  emis 0 0 0  spec 0 0 0  shi 10  trans 0\nOBJECT world\nkids 1\n%b$quad" \
    "OBJECT poly\nname \"body\"\ntexture \"$name\"\n" >"$root/car/${name%.*}.ac"
done
texture "$root/car/paint.ac" paint.rgb "texture in a format the page cannot show (SGI image): paint.rgb:\
 $root/car/paint.ac"
grep -q '^#   Kd 1 0 0 ' "$(find "$TMPDIR/Tarnwell.tmp" -name '*.qmo' | head -n 1)" ||
  { echo "FAIL paint.ac: not kept red"; status=1; }
texture "$root/car/gone.ac" gone.png "texture not found: gone.png: $root/car/gone.ac"
grep -q '^#   Kd 1 0 0 ' "$(find "$TMPDIR/Tarnwell.tmp" -name '*.qmo' | head -n 1)" ||
  { echo "FAIL gone.ac: not kept red"; status=1; }
exit $status

// 3MF packages, and their bare ".model" parts, read into a GonsA.
//
//   GonsA model = ThreeMF_ToGonsA(context);   // no parts when nothing was read
//
// A package (a ZIP archive) is unpacked and the model part that its root
// relationships name is read (package_relationships.h); when they name none
// that is there, the first ".model" file of its folder tree. Any other file
// is read as the model part itself. The root must be "model". Every
// "resources" element at any depth gives the parts of its objects
// (threemf_objects.h), coloured through its own textures, colours, materials
// and texture-coordinate group (threemf_resources.h). The build section, its
// transforms, components and base material groups are not read: each object
// with a mesh is placed as defined, once. Where that changes what is drawn
// (a build item or a component that moves an object, an object built more
// than once, colours of base material groups) one line says so, with counts
// (threemf_placements.h, TellLeftOut). An object's mesh is the first
// "mesh" below it; where objects nest, that mesh is read for the outermost of
// them only. The model is scaled to millimetres by the root's "unit"
// ("micron" and unknown units count as millimetres), not turned.
//
// Texture paths are resolved beside a bare model file. In a package they are
// read from the package root (the folder above the model part's folder) and
// only files inside the unpacked package are ever named.
#pragma once
#include "lib/text/text.h"
#include "lib/xml/xml_element.h"
#include "meshpage/io/read_context.h"
#include "meshpage/model/gons.h"
#include "meshpage/readers_xml/threemf_objects.h"

// The factor of a "unit" text (exact, case-sensitive); 1.0 for any other.
double ThreeMF_UnitFactor(const Text& unit);

// The package or bare model part the source holds. With
// options.normalsRedone the parts get no normals. The vertices and
// triangles of the meshes go into compact lists while the model part is
// parsed (threemf_compact.h).
GonsA ThreeMF_ToGonsA(const ReadContext& context);
// The parts of every "resources" element in the element's subtree, the
// element included, in document order.
GonsA ThreeMF_FindResources(const Xml_E& element);
// The parts of one "resources" element (an empty model for any other element).
GonsA ThreeMF_ReadResources(const Xml_E& element);
// The model part's tree: every object's parts, scaled by the unit, texture
// paths as written; an empty model unless the root is "model". With
// way.leftOut, what is left out is counted there.
GonsA ThreeMF_TreeToGonsA(const Xml_E& root, const ThreeMF_MeshWay& way = {});

// The OBJ and MTL writer: a model as Wavefront OBJ text with its materials,
// UTF-8 with a byte-order mark and CR LF line ends.
//
// Any extension other than "obj" (in practice ".qmo") gives one file whose
// material lines follow the geometry and whose "mtllib" line names the file
// itself. The extension "obj" gives the same text, whose "mtllib" line names
// a separate ".mtl" file written beside it. The model is turned by -90 degrees
// about X on the way out; the OBJ reader turns it back.
//
//   if (!Export_OBJ(model, dir + "/cube.qmo")) ...   // false when a save failed
#pragma once
#include "lib/text/text.h"
#include "meshpage/model/gons.h"

// The build stamps of the header: the writer source's time stamp and name,
// the build date and time, and the program path.
struct ObjStamps {
  Text sourceTime;   // "%Y/%m/%d %H:%M:%S"
  Text sourceName;
  Text buildDate;    // "%Y/%m/%d"
  Text buildTime;    // "%H:%M:%S"
  Text programPath;
};
// This build's own stamps (the compiler's dates honour SOURCE_DATE_EPOCH).
ObjStamps BuildObjStamps();

// Writes the OBJ text (and the separate MTL file for ".obj"); true when every
// file was written completely. The model is not changed.
[[nodiscard]] bool Export_OBJ(const GonsA& model, const Text& path);
[[nodiscard]] bool Export_OBJ(const GonsA& model, const Text& path, const ObjStamps& stamps);

// One material block, its lines each followed by "\r\n".
Text Export_MTL(const GonsMtl& material, const Text& outputPath);
// The texture path as written after "map_Kd ": the bare file name when the
// texture lies in the output's folder, else the path unchanged.
Text RelativeTexturePath(const Text& outputPath, const Text& texture);

// Numbers rounded to 17 significant digits, written with 15 (7) decimals,
// trailing zeros and a bare point removed; scientific beyond +-1e50.
Text NumToText(double value);
Text FloatToText(float value);
Text Vec3dToText(const Vec3d& v, const Text& separator);
Text Vec3fToText(const Vec3f& v, const Text& separator);
Text Vec2fToText(const Vec2f& v, const Text& separator);

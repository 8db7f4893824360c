// The STL reader on a file of the input's bytes, also with the conversion's
// option (which must leave out only the normals), and its ASCII parser on the
// same bytes as text (content may send the file to the binary parser).
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/support/coordinate_checks.h"
#include "fuzz/support/fuzz_folder.h"
#include "fuzz/support/fuzz_input.h"
#include "meshpage/readers_text/stl.h"
#include "tests/support/read_file.h"

namespace {

// The reader numbers vertices and normals itself: every corner names one of its part's.
bool IndicesInRange(const GonsA& model) {
  for (const Gons& part : model)
    for (const Face& face : part.faces)
      for (const CornerIdx& c : face)
        if (c.vertex < 0 || static_cast<size_t>(c.vertex) >= part.vertices.size() || c.normal < 0 ||
            static_cast<size_t>(c.normal) >= part.normals.size())
          return false;
  return true;
}

// The same parts, vertices and corners, without normals.
bool SameButNormals(const GonsA& plain, const GonsA& redone) {
  if (plain.size() != redone.size()) return false;
  for (size_t i = 0; i < plain.size(); ++i) {
    const Gons& a = plain[i];
    const Gons& b = redone[i];
    if (a.GetColor() != b.GetColor() || !b.normals.empty() || a.vertices.size() != b.vertices.size() ||
        a.faces.size() != b.faces.size())
      return false;
    if (!a.vertices.empty() && std::memcmp(a.vertices.data(), b.vertices.data(), a.vertices.size() * sizeof(Vec3d)) != 0)
      return false;
    for (size_t f = 0; f < a.faces.size(); ++f) {
      if (a.faces[f].size() != b.faces[f].size()) return false;
      for (size_t c = 0; c < a.faces[f].size(); ++c)
        if (b.faces[f][c] != CornerIdx{a.faces[f][c].vertex, -1, -1}) return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzzsupport::Folder().Fresh("model.stl", data, size);
  const GonsA model = testsupport::ReadFile(STL_FileToGonsA, path);
  fuzzsupport::Check(IndicesInRange(model), "STL corners name vertices and normals of their part");
  fuzzsupport::Check(SameButNormals(model, testsupport::ReadFile(STL_FileToGonsA, path, {.normalsRedone = true})),
                     "STL read for the conversion leaves out only the normals");
  const std::string_view text = fuzzsupport::AsText(data, size);
  const StlSolid ascii = STL_ParseASCII(text);
  const GonsA asciiModel = STL_ToGonsA(ascii);
  fuzzsupport::Check(IndicesInRange(asciiModel), "ASCII STL corners name vertices and normals of their part");
  fuzzsupport::CheckCoordinatesAreNumbers(text, asciiModel, "ASCII STL vertices are the text's numbers or NaN");
  // A vertex field that holds no number reads as NaN, whatever else the line holds.
  const StlSolid seven = STL_ParseASCII(fuzzsupport::WordsAsSeven(text, "vertex"));
  bool same = seven.facets.size() == ascii.facets.size();
  for (size_t f = 0; same && f < ascii.facets.size(); ++f) {
    const StlFacet &a = ascii.facets[f], &b = seven.facets[f];
    same = fuzzsupport::SameButSeven(a.corner1, b.corner1) && fuzzsupport::SameButSeven(a.corner2, b.corner2) &&
           fuzzsupport::SameButSeven(a.corner3, b.corner3);
  }
  fuzzsupport::Check(same, "an ASCII STL vertex field that holds no number reads as NaN");
  return 0;
}

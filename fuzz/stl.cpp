// The STL reader on a file of the input's bytes, also with the conversion's
// option (which must leave out only the normals), and its ASCII parser on the
// same bytes as text (content may send the file to the binary parser).
// The parts are checked against a plain grouping of the facets by colour, and
// the ASCII faces against the loops of the text, counted apart from the reader;
// the text with its line ends written mixed gives the same ASCII model.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/support/coordinate_checks.h"
#include "fuzz/support/fuzz_folder.h"
#include "fuzz/support/fuzz_input.h"
#include "fuzz/support/line_ends.h"
#include "fuzz/support/same_parts.h"
#include "meshpage/io/model_source.h"
#include "meshpage/io/parse_helpers.h"
#include "meshpage/io/text_file.h"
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

// Equal values, -0.0 as 0.0 (the search shares them), NaN as NaN.
bool SameValue(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }
bool SamePoint(const Vec3d& a, const Vec3d& b) { return SameValue(a.x, b.x) && SameValue(a.y, b.y) && SameValue(a.z, b.z); }

// A facet's colour as the definition gives it: a word without colour the
// default colour, else its own.
int32_t FacetColor(uint16_t word) { return word & 0x8000 ? StlAttrColor(word) : kStlSinglePartColor; }

// The parts are the distinct colours in the order of their first facet, each
// face its facet's corners (and a long loop's others) in file order; no part
// is black unless a colour word gives black and another part stands beside it.
bool PartsByColour(const StlSolid& solid, const GonsA& model) {
  std::vector<int32_t> colors;
  std::vector<std::vector<size_t>> facetsOf;
  for (size_t f = 0; f < solid.facets.size(); ++f) {
    const int32_t color = FacetColor(solid.facets[f].attribute);
    size_t p = 0;
    while (p < colors.size() && colors[p] != color) ++p;
    if (p == colors.size()) {
      colors.push_back(color);
      facetsOf.emplace_back();
    }
    facetsOf[p].push_back(f);
  }
  if (colors.size() == 1 && colors[0] == 0) colors[0] = kStlSinglePartColor;
  if (model.size() != colors.size()) return false;
  size_t loop = 0;
  std::vector<std::vector<Vec3d>> cornersOf(solid.facets.size());
  for (size_t f = 0; f < solid.facets.size(); ++f) {
    const StlFacet& facet = solid.facets[f];
    cornersOf[f] = {facet.corner1, facet.corner2, facet.corner3};
    if (loop < solid.longLoops.size() && solid.longLoops[loop].facet == f) {
      const StlLongLoop& l = solid.longLoops[loop++];
      cornersOf[f].insert(cornersOf[f].end(), solid.moreCorners.begin() + static_cast<ptrdiff_t>(l.first),
                          solid.moreCorners.begin() + static_cast<ptrdiff_t>(l.first + l.count));
    }
  }
  for (size_t p = 0; p < model.size(); ++p) {
    const Gons& part = model[p];
    if (part.GetColor() != colors[p] || part.faces.size() != facetsOf[p].size()) return false;
    for (size_t q = 0; q < p; ++q)
      if (model[q].GetColor() == part.GetColor()) return false;
    if (part.GetColor() == 0 && model.size() == 1) return false;
    for (size_t i = 0; i < part.faces.size(); ++i) {
      const std::vector<Vec3d>& want = cornersOf[facetsOf[p][i]];
      if (part.faces[i].size() != want.size()) return false;
      for (size_t c = 0; c < want.size(); ++c)
        if (!SamePoint(part.vertices[static_cast<size_t>(part.faces[i][c].vertex)], want[c])) return false;
    }
  }
  return true;
}

// Up to four blank-separated tokens of a line.
struct Words {
  std::string_view at[4];
  size_t count = 0;
  explicit Words(std::string_view line) {
    size_t i = 0;
    while (count < 4) {
      while (i < line.size() && kBlankSet.Has(line[i])) ++i;
      if (i >= line.size()) break;
      const size_t from = i;
      while (i < line.size() && !kBlankSet.Has(line[i])) ++i;
      at[count++] = line.substr(from, i - from);
    }
  }
};

// The vertex lines of each loop of an ASCII text that its "endloop" closes.
std::vector<size_t> ClosedLoops(std::string_view text) {
  enum class Level { kOuter, kSolid, kFacet, kLoop } level = Level::kOuter;
  std::vector<size_t> loops;
  size_t vertices = 0;
  std::string_view line;
  for (LineCursor c(text); c.Next(line);) {
    const Words w(line);
    if (w.count == 0) continue;
    const std::string_view first = w.at[0];
    if (level == Level::kOuter && first == "solid") {
      level = Level::kSolid;
    } else if (level == Level::kSolid && (first == "facet" || first == "endsolid")) {
      level = first == "facet" ? Level::kFacet : Level::kOuter;
    } else if (level == Level::kFacet && first == "outer" && w.count >= 2 && w.at[1] == "loop") {
      level = Level::kLoop;
      vertices = 0;
    } else if (level == Level::kFacet && first == "endfacet") {
      level = Level::kSolid;
    } else if (level == Level::kLoop && first == "vertex" && w.count >= 4) {
      ++vertices;
    } else if (level == Level::kLoop && first == "endloop") {
      loops.push_back(vertices);
      level = Level::kFacet;
    }
  }
  return loops;
}

// A loop of three or more vertices is one face of as many corners; one of
// fewer gives none, never a triangle with a corner the text did not give.
bool FacesAsLoops(std::string_view text, const StlSolid& solid, const GonsA& model) {
  std::vector<size_t> drawn;
  uint64_t shortLoops = 0;
  for (size_t n : ClosedLoops(text)) {
    if (n >= 3) drawn.push_back(n);
    else ++shortLoops;
  }
  if (solid.shortLoops != shortLoops || solid.facets.size() != drawn.size()) return false;
  if (model.size() > 1 || (model.empty() != drawn.empty())) return false;
  if (model.empty()) return true;
  if (model[0].GetColor() != StlAttrColor(kStlAsciiAttribute) || model[0].faces.size() != drawn.size()) return false;
  for (size_t f = 0; f < drawn.size(); ++f)
    if (model[0].faces[f].size() != drawn[f]) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzzsupport::Folder().Fresh("model.stl", data, size);
  const GonsA model = testsupport::ReadFile(STL_FileToGonsA, path);
  fuzzsupport::Check(IndicesInRange(model), "STL corners name vertices and normals of their part");
  fuzzsupport::Check(SameButNormals(model, testsupport::ReadFile(STL_FileToGonsA, path, {.normalsRedone = true})),
                     "STL read for the conversion leaves out only the normals");
  ModelSource source(path);
  fuzzsupport::Check(PartsByColour(ReadSTL(source), model),
                     "STL parts are the distinct colours, each facet in its colour's part, in file order");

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
  fuzzsupport::Check(FacesAsLoops(text, ascii, asciiModel),
                     "ASCII STL faces are the loops of three or more vertices, with all their corners");
  const std::string mixed = fuzzsupport::MixLineEnds(text, text);
  fuzzsupport::Check(fuzzsupport::SameModel(STL_ToGonsA(STL_ParseASCII(mixed)), asciiModel),
                     "an ASCII STL with its line ends mixed reads the same");
  return 0;
}

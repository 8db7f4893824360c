// STL models, ASCII or binary, read into a GonsA.
//
//   GonsA model = STL_FileToGonsA(context);   // no parts when nothing was read
//
// ReadSTL decides by content whether a file is ASCII or binary (never by its
// extension; text in which the ASCII reader finds no facet but whose bytes
// hold zeros is a binary file cut short), reads the facets into an StlSolid,
// and STL_ToGonsA makes one part per colour, in the order of its first facet:
// a colour word (bit 15 set) gives its colour, a word without colour the
// default one (so a file whose words alternate makes two parts, not one per
// facet). The model is not rotated or scaled. A binary file that holds fewer
// records than its header counts (cut short) gives those it holds, and says
// how many of how many on the error stream.
//
// An ASCII loop of more than three vertices is drawn as one face of all its
// corners, in order; one of fewer than three gives no facet. Both are said
// once, with counts, on the error stream.
//
// The readers work on one buffer: the binary one decodes its records straight
// from the file's bytes, the ASCII one walks the decoded text line by line
// without copying lines. When the caller computes the normals afresh
// (ReadOptions::normalsRedone), binary records go into the parts without an
// StlFacet each, and the facets' normals are left out: corners get none.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "lib/text/text.h"
#include "meshpage/io/model_source.h"
#include "meshpage/io/read_context.h"
#include "meshpage/model/gons.h"

// The attribute word of every facet read from ASCII text.
constexpr uint16_t kStlAsciiAttribute = 0xE208;
// The colour of the facets whose attribute word carries none (bit 15
// clear), and of a lone part whose word gives colour 0.
constexpr int32_t kStlSinglePartColor = 0xC08040;
// Vertex and normal searches compare at most the first and the last this many entries.
constexpr uint32_t kStlSearchLimit = 10000;

// One triangle as read from the file; the normal is used as written.
class StlFacet {
 public:
  Vec3d corner1, corner2, corner3;
  Vec3d normal;
  uint16_t attribute = 0;

  Vec3d GetCorner1() const { return corner1; }
  Vec3d GetCorner2() const { return corner2; }
  Vec3d GetCorner3() const { return corner3; }
  Vec3d GetNormal() const { return normal; }
  uint16_t GetAttr() const { return attribute; }
  bool SetCorner1(const Vec3d& p) { corner1 = p; return true; }
  bool SetCorner2(const Vec3d& p) { corner2 = p; return true; }
  bool SetCorner3(const Vec3d& p) { corner3 = p; return true; }
  bool SetNormal(const Vec3d& n) { normal = n; return true; }
  bool SetAttr(uint16_t a) { attribute = a; return true; }
};

// An ASCII loop of more than three vertices: its facet holds the first
// three, StlSolid::moreCorners the others from `first` on.
struct StlLongLoop {
  size_t facet = 0;
  size_t first = 0;
  size_t count = 0;
};

// The facets of one file in file order, and the binary header's text
// (empty for ASCII input). ASCII loops that do not hold three vertices:
// those of more, in facet order, with their corners beyond the third; and
// how many held fewer, which give no facet.
class StlSolid {
 public:
  std::vector<StlFacet> facets;
  std::vector<StlLongLoop> longLoops;
  std::vector<Vec3d> moreCorners;
  uint64_t shortLoops = 0;
  Text text;

  bool SetValue(const Text& value) { text = value; return true; }
  Text GetValue() const { return text; }
};

// ReadSTL, STL_ToGonsA, and the model named after the path; with the
// context's options.normalsRedone leaving out what the caller replaces (see
// above).
GonsA STL_FileToGonsA(const ReadContext& context);

// ASCII or binary by content; an empty StlSolid for a missing or unusable file.
StlSolid ReadSTL(ModelSource& source);
// The encoding an XML declaration, an HTML charset or a VRML/X3D "utf8" in the
// text names (8, 16, 74), or 0.
unsigned DetectTextEncoding(const Text& text);

// The readers over the text or the bytes of a file; the binary one gives
// nothing below 134 bytes (header, count and one record).
StlSolid STL_ParseASCII(std::string_view text);
StlSolid STL_ParseBinary(const Bytes& bytes);

// One part per colour (see above), each face in the part of its facet's
// colour, in file order; vertices and normals shared within a part as far as
// the bounded search finds them.
GonsA STL_ToGonsA(const StlSolid& solid);
// 0 when bit 15 is clear; else the 5-bit fields (red 10-14, green 5-9,
// blue 0-4) times 8, red in the low byte.
int32_t StlAttrColor(uint16_t attribute);

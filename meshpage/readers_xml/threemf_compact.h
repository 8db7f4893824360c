// The vertices and triangles of 3MF meshes kept in compact lists while the
// model part is parsed, instead of one tree node each.
//
//   ThreeMF_Compactor compactor;
//   const Xml_E root = ParseXml(text, &compactor);
//   GonsA model = ThreeMF_TreeToGonsA(root, &compactor.lists);
//
// The parser offers the compactor every child of a "vertices" or
// "triangles" element; a "vertex" or "triangle" written as a plain empty tag
// (see XmlPlainTag: no references, no odd spacing, no children) goes into
// the lists, and a run of them in a row becomes one childless marker element
// whose value is the run's number. Anything else (a comment between them, an
// element with children or with "&" in a value) stays in the tree as the
// parser reads it, so the reader meets the marker runs (XmlTakenRuns) and
// the tree's elements in document order and reads both the same way.
//
// A run is read in blocks of the text on several threads: the text ahead is
// cut at fixed byte steps, each block reads the plain tags that start in it
// (from the first "<" after its cut) until its end or the first thing that
// is not such a tag, and the blocks are joined in order while each began
// where the one before it stopped. A cut inside a comment or a value only
// ever lies in a block after one that stopped early, which is not joined:
// the parser reads on from the stop, and the lists are what reading the tags
// one by one gives, whatever the threads or the block size.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "lib/text/text.h"
#include "lib/xml/xml_element.h"
#include "meshpage/model/parallel_blocks.h"
#include "meshpage/model/vectors.h"
#include "meshpage/readers_xml/xml_parser.h"

// A texture index not written.
inline constexpr int64_t kThreeMfNoTexture = INT64_MIN;

// One triangle's attributes as the reader uses them; the colour slot holds
// the later of "colorid" and "p1".
struct ThreeMF_TriangleRecord {
  // The vertex indices: -1 when not written, -2 for a negative number.
  int32_t vertex[3] = {-1, -1, -1};
  // The texture indices: "p1", "p2", "p3" with "p2", else "cv1".."cv3".
  int64_t texture[3] = {kThreeMfNoTexture, kThreeMfNoTexture, kThreeMfNoTexture};
  std::string_view pid;
  std::string_view color;
  bool p2 = false;
};

// The record of a triangle from its attributes in the order written (the
// last of a name counts).
class ThreeMF_TriangleAttributes {
 public:
  void Add(std::string_view name, std::string_view value);
  ThreeMF_TriangleRecord Record() const;

 private:
  std::string_view text_[10];
};

// The "x", "y", "z" of a vertex from its attributes (the last of a name
// counts; missing values read as 0, values that hold no number as NaN).
class ThreeMF_VertexAttributes {
 public:
  void Add(std::string_view name, std::string_view value);
  Vec3d Point() const;

 private:
  std::string_view text_[3];
};

struct ThreeMF_Compact {
  // A triangle without its strings: pid, colour and "p2" are a style.
  struct Triangle {
    int32_t vertex[3];
    uint32_t style;
  };
  struct Style {
    std::string pid, color;
    bool p2 = false;
  };

  // Left unset where they grow: the threads that fill them touch them first.
  UnsetVector<Vec3d> vertices;
  XmlTakenRuns vertexRuns;
  UnsetVector<Triangle> triangles;
  // The texture indices of triangles, once any triangle had one (earlier
  // triangles have none): at most one entry per triangle.
  std::vector<std::array<int64_t, 3>> textures;
  XmlTakenRuns triangleRuns;
  std::vector<Style> styles;

  // Triangle k of the list as the reader reads it.
  ThreeMF_TriangleRecord Record(size_t k) const;
};

// Bytes of text per block of a run; tests and fuzzing give small blocks.
inline constexpr size_t kThreeMfRunBlockBytes = size_t{1} << 17;

class ThreeMF_Compactor : public XmlTaker {
 public:
  explicit ThreeMF_Compactor(size_t blockBytes = kThreeMfRunBlockBytes);
  ~ThreeMF_Compactor() override;
  ThreeMF_Compactor(const ThreeMF_Compactor&) = delete;
  ThreeMF_Compactor& operator=(const ThreeMF_Compactor&) = delete;

  bool Take(Xml_E& child, Xml_E& parent) override;
  size_t TakeText(std::string_view text, size_t at, Xml_E& parent) override;

  ThreeMF_Compact lists;

 private:
  // What one block of a run read.
  struct Block;

  uint32_t StyleOf(std::string_view pid, std::string_view color, bool p2);
  // The items of the first count blocks of the wave added to the lists.
  void Join(size_t count, std::string_view text, Xml_E& parent, bool inVertices);

  size_t blockBytes_;
  // The blocks of a wave, kept so that their room serves the next waves.
  std::vector<Block> blocks_;
  // Where the last wave stopped inside a run, and the blocks of the next
  // wave: a run read on grows its waves, a new run starts with one block.
  size_t resumeAt_ = std::string_view::npos;
  size_t resumeBlocks_ = 1;
  std::unordered_map<std::string, uint32_t> styleIndex_;
};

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
// counts; missing or unreadable values read as 0).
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

  std::vector<Vec3d> vertices;
  XmlTakenRuns vertexRuns;
  std::vector<Triangle> triangles;
  // The texture indices of triangles, once any triangle had one (earlier
  // triangles have none): at most one entry per triangle.
  std::vector<std::array<int64_t, 3>> textures;
  XmlTakenRuns triangleRuns;
  std::vector<Style> styles;

  // Triangle k of the list as the reader reads it.
  ThreeMF_TriangleRecord Record(size_t k) const;
};

class ThreeMF_Compactor : public XmlTaker {
 public:
  bool Take(Xml_E& child, Xml_E& parent) override;
  size_t TakeText(std::string_view text, size_t at, Xml_E& parent) override;

  ThreeMF_Compact lists;

 private:
  uint32_t StyleOf(const ThreeMF_TriangleRecord& record);

  XmlPlainTag tag_;
  std::unordered_map<std::string, uint32_t> styleIndex_;
};

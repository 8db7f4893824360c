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
// parser reads it, so the reader meets the marker runs and the tree's
// elements in document order and reads both the same way. The markers'
// names hold 64 random bits drawn per parse, so no element of a file passes
// for one.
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
  // A run of a list: [begin, end).
  struct Run {
    size_t begin = 0, end = 0;
  };
  // A triangle without its strings: pid, colour and "p2" are a style.
  struct Triangle {
    int32_t vertex[3];
    uint32_t style;
  };
  struct Style {
    std::string pid, color;
    bool p2 = false;
  };

  Text vertexMark, triangleMark;
  std::vector<Vec3d> vertices;
  std::vector<Run> vertexRuns;
  std::vector<Triangle> triangles;
  // The texture indices of triangles, once any triangle had one (earlier
  // triangles have none): at most one entry per triangle.
  std::vector<std::array<int64_t, 3>> textures;
  std::vector<Run> triangleRuns;
  std::vector<Style> styles;

  // The run a marker element stands for; null for any other element.
  const Run* VertexRun(const Xml_E& e) const { return RunOf(e, vertexMark, vertexRuns); }
  const Run* TriangleRun(const Xml_E& e) const { return RunOf(e, triangleMark, triangleRuns); }
  // Triangle k of the list as the reader reads it.
  ThreeMF_TriangleRecord Record(size_t k) const;

 private:
  static const Run* RunOf(const Xml_E& e, const Text& mark, const std::vector<Run>& runs);
};

class ThreeMF_Compactor : public XmlTaker {
 public:
  ThreeMF_Compactor();
  bool Take(Xml_E& child, Xml_E& parent) override;
  size_t TakeText(std::string_view text, size_t at, Xml_E& parent) override;

  ThreeMF_Compact lists;

 private:
  // Ends the parent's current run of that list at its new size, or starts a
  // run with a marker.
  static void Extend(Xml_E& parent, const Text& mark, std::vector<ThreeMF_Compact::Run>& runs, Text& lastValue,
                     size_t size);
  uint32_t StyleOf(const ThreeMF_TriangleRecord& record);

  XmlPlainTag tag_;
  // The value of the marker of each list's last run.
  Text lastVertexRun_, lastTriangleRun_;
  std::unordered_map<std::string, uint32_t> styleIndex_;
};

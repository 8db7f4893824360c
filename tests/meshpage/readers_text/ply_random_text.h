// Randomised ASCII PLY texts for the PLY reader's equivalence tests: every
// awkward case the reader must take in its stride, drawn from a seed.
//
//   const std::string text = testsupport::RandomPlyText(seed);
//
// Line ends LF, CR LF, CR or mixed; blank lines anywhere; elements in any
// order among unknown ones; unknown scalar and list properties between the
// known ones; declared counts larger or smaller than the lines; short lines
// and extra tokens; repeated, negative-zero, infinite and "nan" (read as 0)
// coordinates;
// normals and colours (integer or float) present or absent and changing
// between runs of faces; indices outside the vertices; lists longer than
// their lines; texcoord lists (odd lengths too) and texture numbers; edge
// and tristrips elements and face colours, which are not read; now and then
// a line that begins with a quote.
#pragma once
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace testsupport {

class RandomPly {
 public:
  explicit RandomPly(uint32_t seed) : rng_(seed) {}

  std::string Text() {
    const int vertices = Pick(0, 60), faces = Pick(0, 120);
    const bool normals = Chance(50), colors = Chance(60), floatColors = Chance(30);
    const bool texcoords = Chance(40), texnumber = Chance(40), indexFirst = Chance(70);
    end_ = Pick(0, 3);

    // Header: the vertex and face elements among others, in any order.
    std::vector<std::string> elements;
    std::string vertex = "element vertex " + std::to_string(Declared(vertices)) + "\n";
    std::vector<std::string> vertexProperties = {"property float x\n", "property float y\n", "property float z\n"};
    if (normals) vertexProperties.insert(vertexProperties.end(), {"property float nx\n", "property float ny\n",
                                                                  "property float nz\n"});
    if (colors) {
      const char* type = floatColors ? "float" : "uchar";
      for (const char* c : {"red", "green", "blue", "alpha"})
        if (Chance(80)) vertexProperties.push_back(std::string("property ") + type + " " + c + "\n");
    }
    // Unknown properties at random places (the reading of x, y and z then shifts).
    // 0 a coordinate, 6 a colour, 1 an unknown scalar, 2 an unknown list.
    std::vector<int> vertexKinds(vertexProperties.size(), 0);
    for (size_t p = normals ? 6 : 3; p < vertexKinds.size(); ++p) vertexKinds[p] = 6;
    for (int n = Pick(0, 2); n > 0; --n) {
      const size_t at = static_cast<size_t>(Pick(0, static_cast<int>(vertexProperties.size())));
      const bool list = Chance(50);
      vertexProperties.insert(vertexProperties.begin() + static_cast<long>(at),
                              list ? "property list uchar float extra\n" : "property double quality\n");
      vertexKinds.insert(vertexKinds.begin() + static_cast<long>(at), list ? 2 : 1);
    }
    for (const std::string& p : vertexProperties) vertex += p;

    std::string face = "element face " + std::to_string(Declared(faces)) + "\n";
    std::vector<int> faceKinds;  // 3 indices, 4 texcoord, 5 texnumber, 1 scalar, 2 list
    if (indexFirst) faceKinds.push_back(3);
    if (texcoords) faceKinds.push_back(4);
    if (texnumber) faceKinds.push_back(5);
    if (!indexFirst) faceKinds.push_back(3);
    for (int n = Pick(0, 2); n > 0; --n)
      faceKinds.insert(faceKinds.begin() + Pick(0, static_cast<int>(faceKinds.size())), Chance(50) ? 1 : 2);
    for (int kind : faceKinds) {
      face += kind == 3   ? (Chance(80) ? "property list uchar int vertex_indices\n" : "property list uchar uint vertex_index\n")
              : kind == 4 ? "property list uchar float texcoord\n"
              : kind == 5 ? "property int texnumber\n"
              : kind == 1 ? (face.size() % 2 == 0 ? "property uchar flags\n" : "property uchar red\n")
                          : "property list uint int tags\n";
    }
    struct Other {
      std::string header;
      int lines;
    };
    std::vector<Other> others;
    for (int n = Pick(0, 2); n > 0; --n) {
      const int lines = Pick(0, 4);
      // Odd counts name a tristrips element, whose lines read "1 2" as a list of one index.
      others.push_back({(lines % 2 == 0 ? "element edge " : "element tristrips ") + std::to_string(lines) +
                             (lines % 2 == 0 ? "\nproperty int vertex1\nproperty int vertex2\n"
                                             : "\nproperty list int int vertex_indices\n"),
                         lines});
    }

    std::string header = "ply" + End() + "format ascii 1.0" + End();
    for (int t = Pick(0, 3); t > 0; --t) header += "comment TextureFile tex" + std::to_string(t) + ".png" + End();
    header += "comment made by a test" + End();
    // Order of the elements: vertex (0), face (1), others (2 + i).
    std::vector<int> order = {0, 1};
    for (size_t i = 0; i < others.size(); ++i) order.insert(order.begin() + Pick(0, static_cast<int>(order.size())), 2 + static_cast<int>(i));
    if (Chance(30)) std::swap(order.front(), order.back());
    std::string data;
    for (int e : order) {
      if (e == 0) {
        header += Ends(vertex);
        for (int v = 0; v < vertices; ++v) data += Blanks() + VertexLine(vertexKinds, floatColors) + End();
      } else if (e == 1) {
        header += Ends(face);
        for (int f = 0; f < faces; ++f)
          data += Blanks() + FaceLine(faceKinds, vertices, faces > 0 ? f * vertices / faces : 0) + End();
      } else {
        header += Ends(others[static_cast<size_t>(e - 2)].header);
        for (int l = 0; l < others[static_cast<size_t>(e - 2)].lines; ++l) data += Blanks() + "1 2" + End();
      }
    }
    if (Chance(10)) data += (Chance(50) ? "\"quoted" : "'quoted") + End() + "3 0 1 2' 1 2" + End();
    data += Blanks();
    return header + "end_header" + End() + data;
  }

 private:
  int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }
  bool Chance(int percent) { return Pick(0, 99) < percent; }

  // The count the header declares: mostly the lines there are, else more or fewer.
  int Declared(int lines) {
    const int roll = Pick(0, 9);
    return roll < 7 ? lines : roll < 9 ? lines + Pick(1, 5) : std::max(0, lines - Pick(1, 5));
  }

  std::string End() {
    switch (end_ == 3 ? Pick(0, 2) : end_) {
      case 0: return "\n";
      case 1: return "\r\n";
      default: return "\r";
    }
  }
  // Each "\n" of a header piece as the text's line end.
  std::string Ends(const std::string& piece) {
    std::string out;
    for (char c : piece) out += c == '\n' ? End() : std::string(1, c);
    return out;
  }
  std::string Blanks() {
    std::string out;
    while (Chance(8)) out += (Chance(50) ? std::string() : Chance(50) ? " " : " \t ") + End();
    return out;
  }

  std::string Coordinate() {
    static const char* const kValues[] = {"0", "1", "-1", "0.5", "-0", "2.25", "1e3", "nan", "1e999", "-1e999", "3", "0.1"};
    const int roll = Pick(0, 19);
    if (roll < 12) return kValues[roll];
    return std::to_string(Pick(-4, 4)) + "." + std::to_string(Pick(0, 9));
  }
  std::string Color(bool unit) {
    if (unit) return Chance(50) ? "1" : Chance(50) ? "0" : "0.5";
    return Chance(40) ? "255" : Chance(50) ? "0" : std::to_string(Pick(0, 300));
  }

  // Values for each declared vertex property; sometimes short, sometimes with extra tokens.
  std::string VertexLine(const std::vector<int>& kinds, bool floatColors) {
    std::string line;
    const size_t shortAt = Chance(5) ? static_cast<size_t>(Pick(0, static_cast<int>(kinds.size()))) : kinds.size();
    for (size_t p = 0; p < kinds.size() && p < shortAt; ++p) {
      if (!line.empty()) line += Chance(10) ? "\t" : " ";
      if (kinds[p] == 1) {
        line += Coordinate();
      } else if (kinds[p] == 2) {
        const int n = Pick(0, 3);
        line += std::to_string(n);
        for (int k = 0; k < n; ++k) line += " " + Coordinate();
      } else if (kinds[p] == 0) {
        line += Coordinate();
      } else {
        // Colours stay the same for a while, so faces form runs.
        if (Chance(15)) color_ = Color(floatColors);
        line += color_;
      }
    }
    if (Chance(5)) line += " 9 9";
    return line;
  }

  // Indices mostly a little after near, some anywhere or outside the vertices.
  std::string FaceLine(const std::vector<int>& kinds, int vertices, int near) {
    if (Chance(30)) texnumber_ = Pick(-1, 3);
    std::string line;
    for (int kind : kinds) {
      if (!line.empty()) line += " ";
      if (kind == 3) {
        const int n = Pick(0, 9) < 8 ? 3 + Pick(0, 1) : Pick(0, 6);
        std::string values;
        for (int k = 0; k < n; ++k) {
          if (Chance(3)) break;  // the line ends before its list does
          const int index = Chance(5)    ? Pick(-3, vertices + 3)
                            : Chance(20) ? Pick(0, std::max(vertices - 1, 0))
                                         : std::min(near + Pick(0, 3), std::max(vertices - 1, 0));
          values += " " + std::to_string(index);
        }
        line += (Chance(2) ? "-1" : std::to_string(n)) + values;
      } else if (kind == 4) {
        const int n = Chance(80) ? 8 : Pick(0, 9);
        line += std::to_string(n);
        for (int k = 0; k < n; ++k) line += " " + (Chance(50) ? std::string(Chance(50) ? "0" : "1") : Coordinate());
      } else if (kind == 5) {
        line += std::to_string(texnumber_);
      } else if (kind == 1) {
        line += std::to_string(Pick(0, 9));
      } else {
        const int n = Pick(0, 2);
        line += std::to_string(n);
        for (int k = 0; k < n; ++k) line += " 7";
      }
    }
    return line;
  }

  std::mt19937 rng_;
  int end_ = 0;
  int texnumber_ = -1;
  std::string color_ = "0";
};

inline std::string RandomPlyText(uint32_t seed) { return RandomPly(seed).Text(); }

}  // namespace testsupport

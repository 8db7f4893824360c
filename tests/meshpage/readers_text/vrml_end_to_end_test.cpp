// VRML files through meshpage's prompt: ".wrl", ".x3dv" and a file found to
// be VRML by its content, VRML 1 and 2, with each producer's rules for turning
// and scaling, down to the ".qmo", the page and the copied texture.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/meshpage/prompt_session.h"
#include "tests/support/whole_file.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadWholeFile;

using Point = std::tuple<double, double, double>;

class VrmlEndToEnd : public testsupport::PromptSession {
 protected:
  static std::vector<std::string> Files(const fs::path& folder) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

  // The "v" points and the number of "f" and "g" lines of a written model.
  struct Written {
    std::set<Point> points;
    size_t faces = 0;
    size_t groups = 0;
    std::string text;
    // In the order written: the "v" points, the "vt" coordinates, and of
    // every "f" corner its point and texture coordinate (1-based; 0: none).
    std::vector<Point> vertices;
    std::vector<std::pair<double, double>> uvs;
    std::vector<std::pair<size_t, size_t>> corners;
  };
  static Written ReadQmo(const fs::path& path) {
    Written w;
    w.text = ReadWholeFile(path);
    std::istringstream lines(w.text);
    for (std::string line; std::getline(lines, line);) {
      std::istringstream words(line);
      std::string key;
      words >> key;
      if (key == "v") {
        double x, y, z;
        words >> x >> y >> z;
        w.points.insert({x, y, z});
        w.vertices.push_back({x, y, z});
      }
      if (key == "vt") {
        double u = 0, v = 0;
        words >> u >> v;
        w.uvs.push_back({u, v});
      }
      if (key == "f") {
        ++w.faces;
        for (std::string corner; words >> corner;) {
          size_t v = 0, t = 0;
          char slash = 0;
          std::istringstream(corner) >> v >> slash >> t;
          w.corners.push_back({v, t});
        }
      }
      if (key == "g") ++w.groups;
    }
    return w;
  }

};

// Two triangles of a unit square at height 3, the second shape at x + 5.
std::string Vrml2Scene(const std::string& header) {
  auto shape = [](const std::string& def, double x, const std::string& appearance) {
    const std::string a = std::to_string(x), b = std::to_string(x + 1);
    return "DEF " + def + " Shape {\n  appearance Appearance {\n" + appearance +
           "  }\n  geometry IndexedFaceSet {\n    coord Coordinate { point [ " + a + " 0 3, " + b + " 0 3, " + b +
           " 1 3, " + a + " 1 3 ] }\n    texCoord TextureCoordinate { point [ 0 0, 1 0, 1 1, 0 1 ] }\n"
           "    coordIndex [ 0 1 2 -1 0 2 3 -1 ]\n    texCoordIndex [ 0 1 2 -1 0 2 3 -1 ]\n  }\n}\n";
  };
  return header + "# two squares\nTransform { children [\n" +
         shape("Left", 0, "    material Material { diffuseColor 1 0.5 0 }\n") +
         shape("Right", 5, "    texture ImageTexture { url [ \"maps/wood#2.png\" \"other.png\" ] }\n") + "] }\n";
}

std::string Vrml1Scene(const std::string& header) {
  auto separator = [](double x) {
    const std::string a = std::to_string(x), b = std::to_string(x + 1);
    return "Separator {\n  Material { diffuseColor 0 0 1 }\n  Coordinate3 { point [ " + a + " 0 3, " + b + " 0 3, " +
           b + " 1 3 ] }\n  IndexedFaceSet { coordIndex [ 0, 1, 2, -1 ] }\n}\n";
  };
  return header + "Separator {\n" + separator(0) + separator(5) + "}\n";
}

const char kPng[] = "\x89PNG\r\n\x1a\n....";

TEST_F(VrmlEndToEnd, Vrml2WithoutSignature) {
  fs::create_directories(scratch_.Join("maps"));
  scratch_.Write("maps/wood#2.png", std::string(kPng, sizeof kPng - 1));
  scratch_.Write("scene.wrl", Vrml2Scene("#VRML V2.0 utf8\n"));
  const std::vector<fs::path> out = Convert({"scene.wrl"});
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(Files(out[0]), (std::vector<std::string>{"scene.html", "scene.qmo", "wood32.png"}));
  const Written w = ReadQmo(out[0] / "scene.qmo");
  // The copy of the texture has a safe name. Turned a quarter about x and
  // scaled by 1000 when read; the writer turns back.
  EXPECT_EQ(w.points, (std::set<Point>{{0, 0, 3000},
                                       {1000, 0, 3000},
                                       {1000, 1000, 3000},
                                       {0, 1000, 3000},
                                       {5000, 0, 3000},
                                       {6000, 0, 3000},
                                       {6000, 1000, 3000},
                                       {5000, 1000, 3000}}));
  EXPECT_EQ(w.faces, 4u);
  EXPECT_NE(w.text.find("usemtl  Left"), std::string::npos);
  EXPECT_NE(w.text.find("usemtl  Right"), std::string::npos);
  EXPECT_NE(w.text.find("map_Kd wood32.png"), std::string::npos);
  EXPECT_NE(w.text.find("#00007fff"), std::string::npos);
}

TEST_F(VrmlEndToEnd, ClassicX3dWithPartPerShapeSignature) {
  scratch_.Write("scene.x3dv", Vrml2Scene("#X3D V3.0 utf8\n# K.Tessaron 4.2\n"));
  const std::vector<fs::path> out = Convert({"scene.x3dv"});
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(Files(out[0]), (std::vector<std::string>{"scene.html", "scene.qmo"}));
  const Written w = ReadQmo(out[0] / "scene.qmo");
  // Kept as read; the writer's turn takes (x, y, z) to (x, z, -y).
  EXPECT_EQ(w.points, (std::set<Point>{{0, 3, 0}, {1, 3, 0}, {1, 3, -1}, {0, 3, -1}, {5, 3, 0}, {6, 3, 0}, {6, 3, -1}, {5, 3, -1}}));
  EXPECT_EQ(w.faces, 4u);
  EXPECT_NE(w.text.find("usemtl  Left"), std::string::npos);
  EXPECT_NE(w.text.find("usemtl  Right"), std::string::npos);
}

TEST_F(VrmlEndToEnd, FilesKnownByContentAndMergingSignatures) {
  // No extension a reader claims: the header makes them VRML.
  scratch_.Write("merged2.txt", Vrml2Scene("#VRML V2.0 utf8\n# VELKARN\n"));
  scratch_.Write("merged1.txt", Vrml1Scene("#VRML V1.0 ascii\n# Cobblewright\n"));
  scratch_.Write("plain1.wrl", Vrml1Scene("#VRML V1.0 ascii\n"));
  const std::vector<fs::path> out = Convert({"merged2.txt", "merged1.txt", "plain1.wrl"});
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(Files(out[0]), (std::vector<std::string>{"merged2.html", "merged2.qmo"}));
  const Written two = ReadQmo(out[0] / "merged2.qmo");
  EXPECT_EQ(two.points.size(), 8u);
  EXPECT_TRUE(two.points.count({6, 3, -1}));
  EXPECT_EQ(two.faces, 4u);
  // One part: the first shape's name and colour.
  EXPECT_NE(two.text.find("usemtl  Left"), std::string::npos);
  EXPECT_EQ(two.text.find("usemtl  Right"), std::string::npos);

  const Written one = ReadQmo(out[1] / "merged1.qmo");
  EXPECT_EQ(one.points, (std::set<Point>{{0, 3, 0}, {1, 3, 0}, {1, 3, -1}, {5, 3, 0}, {6, 3, 0}, {6, 3, -1}}));
  EXPECT_EQ(one.faces, 2u);
  EXPECT_EQ(one.groups, 2u);  // one part: its group line, and the closing one

  const Written plain = ReadQmo(out[2] / "plain1.qmo");
  EXPECT_EQ(plain.points, (std::set<Point>{{0, 0, 3000}, {1000, 0, 3000}, {1000, 1000, 3000}, {5000, 0, 3000},
                                           {6000, 0, 3000}, {6000, 1000, 3000}}));
  EXPECT_EQ(plain.faces, 2u);
  EXPECT_EQ(plain.groups, 4u);
}

// Texture coordinates without texCoordIndex: each corner of the written
// faces takes the texture coordinate its vertex index names in the file.
TEST_F(VrmlEndToEnd, TextureCoordinatesByTheVertexIndices) {
  scratch_.Write("wood.png", std::string(kPng, sizeof kPng - 1));
  scratch_.Write("square.wrl",
                 "#VRML V2.0 utf8\nShape { appearance Appearance { texture ImageTexture { url \"wood.png\" } }\n"
                 "geometry IndexedFaceSet { coord Coordinate { point [ 0 0 3, 1 0 3, 1 1 3, 0 1 3 ] }\n"
                 "texCoord TextureCoordinate { point [ 0.1 0.2, 0.9 0.2, 0.9 0.8, 0.1 0.8 ] }\n"
                 "coordIndex [ 0 1 2 -1 0 2 3 -1 ] } }\n");
  const std::vector<fs::path> out = Convert({"square.wrl"});
  ASSERT_EQ(out.size(), 1u);
  const std::map<Point, std::pair<double, double>> uvOf = {{{0, 0, 3000}, {0.1, 0.2}},
                                                           {{1000, 0, 3000}, {0.9, 0.2}},
                                                           {{1000, 1000, 3000}, {0.9, 0.8}},
                                                           {{0, 1000, 3000}, {0.1, 0.8}}};
  const Written w = ReadQmo(out[0] / "square.qmo");
  EXPECT_EQ(w.corners.size(), 6u);
  for (const auto& [v, t] : w.corners) {
    ASSERT_TRUE(v >= 1 && v <= w.vertices.size() && t >= 1 && t <= w.uvs.size()) << v << "/" << t;
    ASSERT_EQ(uvOf.count(w.vertices[v - 1]), 1u) << v;
    const auto [u, tv] = uvOf.at(w.vertices[v - 1]);
    EXPECT_NEAR(w.uvs[t - 1].first, u, 1e-6) << v << "/" << t;
    EXPECT_NEAR(w.uvs[t - 1].second, tv, 1e-6) << v << "/" << t;
  }
}

// Empty shapes between the two squares write nothing: two parts, each with
// its one material block.
TEST_F(VrmlEndToEnd, EmptyShapesWriteNoParts) {
  std::string empty;
  for (int i = 0; i < 50; ++i) empty += "Shape{}\nShape { appearance Appearance { material Material { } } }\n";
  std::string scene = Vrml2Scene("#VRML V2.0 utf8\n" + empty);
  scene.insert(scene.find("DEF Right"), empty);
  scratch_.Write("scene.wrl", scene + empty);
  const std::vector<fs::path> out = Convert({"scene.wrl"});
  ASSERT_EQ(out.size(), 1u);
  const Written w = ReadQmo(out[0] / "scene.qmo");
  EXPECT_EQ(w.points.size(), 8u);
  EXPECT_EQ(w.faces, 4u);
  EXPECT_EQ(w.groups, 4u);  // two parts: a group line and a closing one each
  size_t materials = 0;
  for (size_t at = 0; (at = w.text.find("newmtl ", at)) != std::string::npos; ++at) ++materials;
  EXPECT_EQ(materials, 2u);
}

}  // namespace

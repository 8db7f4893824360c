#include "meshpage/readers_text/ac3d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/support/dump_lines.h"
#include "tests/support/marked_lines.h"
#include "tests/support/meshpage/not_numbers.h"
#include "tests/support/read_file.h"
#include "tests/support/said_lines.h"
#include "tests/support/scratch.h"

namespace {

const std::string kMaterials =
    "MATERIAL \"red\" rgb 1 0 0  amb 0.2 0.2 0.2  emis 0 0 0  spec 0.5 0.5 0.5  shi 10  trans 0\n"
    "MATERIAL \"orange\" rgb 1 0.5 0  amb 0.2 0.2 0.2  emis 0 0 0  spec 0.5 0.5 0.5  shi 10  trans 0\n";

// A polygon object: its name line, other lines, a unit quad at height z and
// one surface of material mat over it (no "kids" line).
std::string Quad(const std::string& name, double z, int mat, const std::string& extra = "") {
  const std::string h = std::to_string(z);
  return "OBJECT poly\nname " + name + "\n" + extra + "numvert 4\n0 0 " + h + "\n1 0 " + h + "\n1 1 " + h + "\n0 1 " +
         h + "\nnumsurf 1\nSURF 0x10\nmat " + std::to_string(mat) + "\nrefs 4\n0 0 0\n1 1 0\n2 1 1\n3 0 1\n";
}

std::string World(int kids, const std::string& objects) {
  return "AC3Db\n" + kMaterials + "OBJECT world\nkids " + std::to_string(kids) + "\n" + objects;
}

// The model's own turn taken back: (x, y, z) was turned to (x, -z, y).
Vec3d Unturned(const Vec3d& v) { return Vec3d(v.x, v.z, -v.y); }

void ExpectNear(const Vec3d& a, const Vec3d& b) {
  EXPECT_NEAR(a.x, b.x, 1e-12);
  EXPECT_NEAR(a.y, b.y, 1e-12);
  EXPECT_NEAR(a.z, b.z, 1e-12);
}

// The model of the text written as "m.ac" in the scratch folder, and the
// lines its reading wrote to the debug dump.
struct ReadBack {
  GonsA model;
  std::vector<std::string> dump;
};
ReadBack ReadWritten(const testsupport::Scratch& scratch, const std::string& text) {
  scratch.Write("m.ac", text);
  ReadBack out;
  out.dump = testsupport::DumpLinesOf([&] { out.model = testsupport::ReadFile(AC3D_ToGonsA, scratch.Join("m.ac")); });
  return out;
}

TEST(Ac3dTest, QuadWithMaterialUnderTheWorld) {
  const GonsA model = AC3D_TextToGonsA(World(1, Quad("\"quad\"", 2, 1) + "kids 0\n"), "/no/such/folder/quad.ac");
  ASSERT_EQ(model.size(), 1u);
  EXPECT_EQ(model.name, "/no/such/folder/quad.ac");
  const Gons& part = model[0];
  EXPECT_EQ(part.name, "quad");
  EXPECT_EQ(part.color, 0x007FFF);
  EXPECT_TRUE(part.texture.empty());
  ASSERT_EQ(part.vertices.size(), 4u);
  const std::vector<Vec3d> expected = {Vec3d(0, 0, 2), Vec3d(1, 0, 2), Vec3d(1, 1, 2), Vec3d(0, 1, 2)};
  for (size_t i = 0; i < 4; ++i) ExpectNear(Unturned(part.vertices[i]), expected[i]);
  ASSERT_EQ(part.faces.size(), 1u);
  ASSERT_EQ(part.faces[0].size(), 4u);
  // Every corner has a texture coordinate of its own.
  EXPECT_EQ(part.texCoords, (std::vector<Vec2d>{{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
  for (int c = 0; c < 4; ++c) {
    EXPECT_EQ(part.faces[0][c].vertex, c);
    EXPECT_EQ(part.faces[0][c].texCoord, c);
    ASSERT_GE(part.faces[0][c].normal, 0);
    // The quad faces up (+z), turned with the model.
    ExpectNear(Unturned(part.normals[part.faces[0][c].normal]), Vec3d(0, 0, 1));
  }
}

TEST(Ac3dTest, MaterialColors) {
  struct Case {
    const char* line;
    int32_t color;
  } cases[] = {
      {"MATERIAL \"m\" rgb 1 0.5 0 amb 0.2 0.2 0.2", 0x007FFF},
      {"MATERIAL \"m\" rgb 0.8 0.8 0.8  amb 1", 0xCCCCCC},
      // Four tokens from "rgb" on are too few.
      {"MATERIAL \"m\" rgb 1 0.5 0", kAc3dDefaultColor},
      // A short list keeps the default instead of reading what follows.
      {"MATERIAL \"m\" rgb 1 0.5", kAc3dDefaultColor},
      {"MATERIAL \"m\" rgb 1 0.5 amb 0.2 0.2 0.2", kAc3dDefaultColor},
      {"MATERIAL \"m\" rgb", kAc3dDefaultColor},
      {"MATERIAL \"m\" amb 0.2 0.2 0.2 spec 1 1 1", kAc3dDefaultColor},
      // The search starts at the first "rgb", in the name too.
      {"MATERIAL \"rgbish\" rgb 1 0 0 amb 0.2 0.2 0.2", kAc3dDefaultColor},
      // Each component times 255, truncated, low 8 bits.
      {"MATERIAL \"m\" rgb 2 -0.5 0.999 amb", 0xFE81FE},
      {"MATERIAL \"m\" rgb .5 +1 -0 amb", 0x00FF7F},
  };
  for (const Case& c : cases) EXPECT_EQ(AC3D_MaterialColor(c.line), c.color) << c.line;
}

TEST(Ac3dTest, LocationMovesOnlyItsOwnBlock) {
  const std::string text = World(1, "OBJECT poly\nname \"parent\"\nloc 1 2 3\nnumvert 1\n0 0 0\nkids 1\n" +
                                        Quad("child", 0, 0) + "kids 0\n");
  const GonsA model = AC3D_TextToGonsA(text, "m.ac");
  ASSERT_EQ(model.size(), 2u);
  ASSERT_EQ(model[0].vertices.size(), 1u);
  ExpectNear(Unturned(model[0].vertices[0]), Vec3d(1, 2, 3));
  ExpectNear(Unturned(model[1].vertices[0]), Vec3d(0, 0, 0));
}

TEST(Ac3dTest, GroupsGiveNothingEachPolygonObjectAPart) {
  const std::string text = World(1, "OBJECT group\nname \"g\"\nloc 5 5 5\nkids 2\n" + Quad("a", 0, 0) +
                                        "kids 0\n" + Quad("b", 1, 0) + "kids 0\n");
  const GonsA model = AC3D_TextToGonsA(text, "m.ac");
  ASSERT_EQ(model.size(), 2u);
  EXPECT_EQ(model[0].name, "a");
  EXPECT_EQ(model[1].name, "b");
  ExpectNear(Unturned(model[1].vertices[0]), Vec3d(0, 0, 1));
}

// A textured part keeps its material's colour: the page draws the texture
// where it can, and the colour where it cannot.
TEST(Ac3dTest, TexturedPartFoundBesideTheModel) {
  testsupport::Scratch scratch;
  scratch.Write("maps/wood.png", "png");
  scratch.Write("box.ac", World(1, Quad("box", 0, 0, "texture \"maps/wood.png\"\n") + "kids 0\n"));
  const GonsA model = testsupport::ReadFile(AC3D_ToGonsA, scratch.Join("box.ac"));
  ASSERT_EQ(model.size(), 1u);
  EXPECT_EQ(model[0].texture, scratch.Join("maps/wood.png"));
  EXPECT_EQ(model[0].color, 0x0000FF);
}

// Each surface is drawn in its own material's colour: an object whose
// surfaces name materials of several colours gives one part per colour, in
// the order of their first surfaces, each with its surfaces in file order,
// the vertices they name and their own texture coordinates. An object of
// one colour gives the one part it always gave, with all its vertices.
TEST(Ac3dTest, EachSurfaceInItsMaterialsColour) {
  // Red, orange, and a second red: two materials of one colour.
  const std::string materials = kMaterials + "MATERIAL \"red too\" rgb 1 0 0  amb 0.2 0.2 0.2  emis 0 0 0\n";
  // Surface k is the triangle (k, k + 1, k + 2) of six points on a row,
  // each corner's texture coordinate (its vertex, k); a line surface
  // (marked by a negative material) is the open line (k, k + 1).
  struct Part {
    int32_t color;
    std::vector<int> surfaces;
    size_t vertices;
  };
  struct Case {
    const char* what;
    std::vector<const char*> mats;  // each surface's "mat" line, "" for none; "L" before it makes a line
    std::vector<Part> parts;
  } cases[] = {
      {"one material", {"mat 0", "mat 0"}, {{0x0000FF, {0, 1}, 6}}},
      {"two materials of one colour", {"mat 0", "mat 2"}, {{0x0000FF, {0, 1}, 6}}},
      {"no material", {"", ""}, {{0xFFFFFF, {0, 1}, 6}}},
      {"two colours", {"mat 0", "mat 1"}, {{0x0000FF, {0}, 3}, {0x007FFF, {1}, 3}}},
      {"colours taking turns",
       {"mat 1", "mat 0", "mat 2", "mat 1"},
       {{0x007FFF, {0, 3}, 6}, {0x0000FF, {1, 2}, 4}}},
      {"a material none of the file's is white", {"mat 0", "mat 7", "mat -1", ""},
       {{0x0000FF, {0}, 3}, {0xFFFFFF, {1, 2, 3}, 5}}},
      {"a line of another colour", {"mat 0", "Lmat 1", "mat 0"}, {{0x0000FF, {0, 2}, 5}, {0x007FFF, {1}, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = "OBJECT poly\nname \"car\"\nnumvert 6\n";
    for (int v = 0; v < 6; ++v) text += std::to_string(v) + " " + std::to_string(v % 2) + " 0\n";
    text += "numsurf " + std::to_string(c.mats.size()) + "\n";
    for (size_t k = 0; k < c.mats.size(); ++k) {
      const std::string mat = c.mats[k];
      const bool line = !mat.empty() && mat[0] == 'L';
      text += std::string(line ? "SURF 0x02\n" : "SURF 0x10\n") + (line ? mat.substr(1) : mat) + "\n";
      text += "refs " + std::to_string(line ? 2 : 3) + "\n";
      for (size_t v = k; v < k + (line ? 2 : 3); ++v)
        text += std::to_string(v) + " " + std::to_string(v) + " " + std::to_string(k) + "\n";
    }
    const GonsA model =
        AC3D_TextToGonsA("AC3Db\n" + materials + "OBJECT world\nkids 1\n" + text + "kids 0\n", "m.ac");
    ASSERT_EQ(model.size(), c.parts.size());
    for (size_t p = 0; p < model.size(); ++p) {
      const Gons& part = model[p];
      EXPECT_EQ(part.name, "car");
      EXPECT_EQ(part.color, c.parts[p].color) << "part " << p;
      EXPECT_EQ(part.vertices.size(), c.parts[p].vertices) << "part " << p;
      // Each face and line as the surfaces it came from: the points it
      // names (x is the object's vertex number), with their texture
      // coordinates.
      std::vector<int> surfaces;
      for (const Face& face : part.faces) {
        ASSERT_EQ(face.size(), 3u);
        const int k = static_cast<int>(std::lround(Unturned(part.vertices[static_cast<size_t>(face[0].vertex)]).x));
        surfaces.push_back(k);
        for (int v = 0; v < 3; ++v) {
          EXPECT_EQ(Unturned(part.vertices[static_cast<size_t>(face[v].vertex)]).x, k + v);
          EXPECT_EQ(part.texCoords[static_cast<size_t>(face[v].texCoord)], Vec2d(k + v, k));
        }
      }
      for (const Polyline& line : part.lines) {
        ASSERT_EQ(line.size(), 2u);
        const int k = static_cast<int>(std::lround(Unturned(part.vertices[static_cast<size_t>(line[0])]).x));
        EXPECT_EQ(Unturned(part.vertices[static_cast<size_t>(line[1])]).x, k + 1);
        surfaces.push_back(k);
      }
      std::sort(surfaces.begin(), surfaces.end());
      EXPECT_EQ(surfaces, c.parts[p].surfaces) << "part " << p;
    }
  }
}

// The corners of the faces of one part, as vertex indices.
std::vector<std::vector<int32_t>> Corners(const Gons& part) {
  std::vector<std::vector<int32_t>> out;
  for (const Face& f : part.faces) {
    out.emplace_back();
    for (const CornerIdx& c : f) out.back().push_back(c.vertex);
  }
  return out;
}

TEST(Ac3dTest, SurfaceLists) {
  const std::string vertices = "numvert 4\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n";
  struct Case {
    const char* what;
    std::string surfaces;
    std::vector<std::vector<int32_t>> corners;
  } cases[] = {
      {"a reference line of fewer than three tokens does not count, the next surface's lines do",
       "numsurf 2\nSURF 0x10\nrefs 3\n0 0 0\n1 1\n2 0 1\nSURF 0x10\nmat 0\nrefs 3\n3 0 0\n2 0 0\n1 0 0\n",
       {{0, 2, 3}}},
      {"a count of one stores the first surface only",
       "numsurf 1\nSURF 0x10\nrefs 3\n0 0 0\n1 0 0\n2 0 0\nSURF 0x10\nrefs 3\n0 0 0\n2 0 0\n3 0 0\n",
       {{0, 1, 2}}},
      {"a surface without references is not stored",
       "numsurf 2\nSURF 0x10\nmat 0\nSURF 0x10\nrefs 3\n0 0 0\n1 0 0\n2 0 0\n", {{0, 1, 2}}},
      {"the kids line stores the surface read so far", "numsurf 5\nSURF 0x10\nrefs 2\n3 0 0\n0 0 0\n", {{3, 0}}},
      {"a later refs line replaces the corners", "numsurf 1\nSURF 0x10\nrefs 1\n1 0 0\nrefs 2\n2 0 0\n3 0 0\n",
       {{2, 3}}},
      {"indices go into the face as they stand", "numsurf 1\nSURF 0x10\nrefs 3\n0 0 0\n-4 0 0\n99 0 0\n",
       {{0, -4, 99}}},
  };
  for (const Case& c : cases) {
    const GonsA model = AC3D_TextToGonsA(World(1, "OBJECT poly\n" + vertices + c.surfaces + "kids 0\n"), "m.ac");
    ASSERT_EQ(model.size(), 1u) << c.what;
    EXPECT_EQ(Corners(model[0]), c.corners) << c.what;
  }
}

// The corners of every face, and the polylines, of the surfaces after the
// five vertices, by surface flags.
TEST(Ac3dTest, SurfaceTypes) {
  const std::string vertices = "numvert 5\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n0 2 0\n";
  auto surface = [](const std::string& flags, int corners) {
    std::string text = "SURF" + flags + "\nmat 0\nrefs " + std::to_string(corners) + "\n";
    for (int c = 0; c < corners; ++c) text += std::to_string(c) + " " + std::to_string(c) + " 0\n";
    return text;
  };
  using Lists = std::vector<std::vector<int32_t>>;
  struct Case {
    const char* what;
    std::string surfaces;
    Lists corners;
    Lists lines;
  } cases[] = {
      {"a polygon", surface(" 0x10", 4), {{0, 1, 2, 3}}, {}},
      {"a polygon without flags", surface("", 4), {{0, 1, 2, 3}}, {}},
      {"a closed line ends on its first point", surface(" 0x21", 4), {}, {{0, 1, 2, 3, 0}}},
      {"an open line", surface(" 0x02", 3), {}, {{0, 1, 2}}},
      {"a closed line of two points", surface(" 0x01", 2), {}, {{0, 1, 0}}},
      {"a line of one point is that point", surface(" 0x02", 1), {}, {{0, 0}}},
      {"a closed line of one point", surface(" 0x31", 1), {}, {{0, 0}}},
      {"a strip: every odd triangle turned round", surface(" 0x14", 5), {{0, 1, 2}, {2, 1, 3}, {2, 3, 4}}, {}},
      {"a strip written in other flags", surface(" 0x34", 4), {{0, 1, 2}, {2, 1, 3}}, {}},
      {"a strip of three corners", surface(" 4", 3), {{0, 1, 2}}, {}},
      // A face of fewer than three corners: the conversion leaves it out and says so.
      {"a strip too short for a triangle is one face of its corners", surface(" 0x24", 2), {{0, 1}}, {}},
      {"an unknown type reads as a polygon", surface(" 0x13", 4), {{0, 1, 2, 3}}, {}},
      {"lines among polygons and strips",
       surface(" 0x10", 3) + surface(" 0x12", 2) + surface(" 0x14", 4) + surface(" 0x11", 5),
       {{0, 1, 2}, {0, 1, 2}, {2, 1, 3}},
       {{0, 1}, {0, 1, 2, 3, 4, 0}}},
  };
  for (const Case& c : cases) {
    const int count = static_cast<int>(std::count(c.surfaces.begin(), c.surfaces.end(), 'S'));
    const std::string text =
        World(1, "OBJECT poly\n" + vertices + "numsurf " + std::to_string(count) + "\n" + c.surfaces + "kids 0\n");
    GonsA model;
    const std::vector<std::string> dump = testsupport::DumpLinesOf([&] { model = AC3D_TextToGonsA(text, "m.ac"); });
    ASSERT_EQ(model.size(), 1u) << c.what;
    EXPECT_EQ(Corners(model[0]), c.corners) << c.what;
    EXPECT_EQ(model[0].lines, c.lines) << c.what;
    // Each corner keeps the texture coordinate of its reference line (u is the index).
    for (const Face& face : model[0].faces)
      for (const CornerIdx& corner : face)
        EXPECT_EQ(model[0].texCoords[static_cast<size_t>(corner.texCoord)], Vec2d(corner.vertex, 0)) << c.what;
    // Nothing is left out.
    EXPECT_EQ(dump, std::vector<std::string>()) << c.what;
  }
}

// A line is drawn in its material's colour, as a polygon is: lines and
// polygons of two colours are two parts.
TEST(Ac3dTest, LinesTakeTheirMaterialColour) {
  const std::string polygon = "SURF 0x10\nmat M\nrefs 3\n0 0 0\n1 1 0\n2 1 1\n";
  const std::string line = "SURF 0x12\nmat M\nrefs 2\n0 0 0\n1 1 0\n";
  const std::string closed = "SURF 0x21\nmat M\nrefs 3\n0 0 0\n1 1 0\n2 1 1\n";
  auto with = [](std::string surface, int mat) { return surface.replace(surface.find('M'), 1, std::to_string(mat)); };
  struct Case {
    const char* what;
    std::string surfaces;
    std::vector<int32_t> colors;  // of the parts
  } cases[] = {
      {"a red closed line", with(closed, 0), {0x0000FF}},
      {"an orange open line", with(line, 1), {0x007FFF}},
      {"a line after a polygon", with(polygon, 0) + with(line, 1), {0x0000FF, 0x007FFF}},
      {"a polygon after a line", with(line, 1) + with(polygon, 0), {0x007FFF, 0x0000FF}},
      {"a line of an unknown material", with(polygon, 0) + with(line, 9), {0x0000FF, 0xFFFFFF}},
      {"a line of the polygon's material", with(polygon, 0) + with(line, 0), {0x0000FF}},
  };
  for (const Case& c : cases) {
    const int count = static_cast<int>(std::count(c.surfaces.begin(), c.surfaces.end(), 'S'));
    const GonsA model = AC3D_TextToGonsA(
        World(1, "OBJECT poly\nnumvert 3\n0 0 0\n1 0 0\n1 1 0\nnumsurf " + std::to_string(count) + "\n" +
                     c.surfaces + "kids 0\n"),
        "m.ac");
    std::vector<int32_t> colors;
    for (const Gons& part : model) colors.push_back(part.color);
    EXPECT_EQ(colors, c.colors) << c.what;
  }
}

// Files shaped like what the modeller writes for lines: a file of lines only
// (a closed and an open line, each an object of its own), and a file that
// mixes a polygon object with a line object. Each line is a polyline of its
// part, turned with the model; lines have no texture coordinates.
TEST(Ac3dTest, FilesOfLines) {
  const std::string closedLine =
      "OBJECT poly\nname \"outline\"\nloc 0 0 1\nnumvert 4\n0 0 0\n2 0 0\n2 1 0\n0 1 0\nnumsurf 1\n"
      "SURF 0x21\nmat 0\nrefs 4\n0 0 0\n1 0 0\n2 0 0\n3 0 0\nkids 0\n";
  const std::string openLine =
      "OBJECT poly\nname \"path\"\nnumvert 3\n0 0 0\n1 1 1\n2 0 2\nnumsurf 1\n"
      "SURF 0x22\nmat 1\nrefs 3\n2 0 0\n1 0 0\n0 0 0\nkids 0\n";
  {
    const GonsA model = AC3D_TextToGonsA(World(2, closedLine + openLine), "lines.ac");
    ASSERT_EQ(model.size(), 2u);
    EXPECT_EQ(model[0].name, "outline");
    EXPECT_TRUE(model[0].faces.empty());
    EXPECT_TRUE(model[0].texCoords.empty());
    EXPECT_EQ(model[0].lines, (PolylineList{{0, 1, 2, 3, 0}}));
    EXPECT_EQ(model[0].color, 0x0000FF);
    ExpectNear(Unturned(model[0].vertices[2]), Vec3d(2, 1, 1));
    EXPECT_EQ(model[1].name, "path");
    EXPECT_EQ(model[1].lines, (PolylineList{{2, 1, 0}}));
    EXPECT_EQ(model[1].color, 0x007FFF);
  }
  {
    const GonsA model = AC3D_TextToGonsA(World(2, Quad("face", 0, 1) + "kids 0\n" + closedLine), "mixed.ac");
    ASSERT_EQ(model.size(), 2u);
    EXPECT_EQ(Corners(model[0]), (std::vector<std::vector<int32_t>>{{0, 1, 2, 3}}));
    EXPECT_TRUE(model[0].lines.empty());
    EXPECT_EQ(model[1].lines, (PolylineList{{0, 1, 2, 3, 0}}));
    EXPECT_TRUE(model[1].faces.empty());
  }
}

// A texture on an object of lines only is not looked up, and its lines keep
// their colour; an object with faces takes it.
TEST(Ac3dTest, LinesTakeNoTexture) {
  testsupport::Scratch scratch;
  scratch.Write("wood.png", "png");
  const auto [model, dump] = ReadWritten(scratch, World(2,
                              "OBJECT poly\nname \"line\"\ntexture \"gone.png\"\nnumvert 2\n0 0 0\n1 0 0\n"
                              "numsurf 1\nSURF 0x02\nmat 0\nrefs 2\n0 0 0\n1 0 0\nkids 0\n" +
                                  Quad("box", 0, 0, "texture \"wood.png\"\n") + "kids 0\n"));
  ASSERT_EQ(model.size(), 2u);
  EXPECT_EQ(model[0].texture, "");
  EXPECT_EQ(model[0].color, 0x0000FF);
  EXPECT_EQ(model[1].texture, scratch.Join("wood.png"));
  EXPECT_EQ(dump, std::vector<std::string>());
}

// Shaped like the ".acc" files of the modeller: rows of a height field
// written as triangle strips (flags 0x14 and 0x34: smooth, two-sided), each
// strip running up and down between two rows, so its triangles alternate in
// order; plus an outline as a closed line.
TEST(Ac3dTest, TriangleStripsOfARealShape) {
  constexpr int kColumns = 7, kRows = 5;  // vertices per row, rows
  std::string text = World(1, "");
  text += "OBJECT poly\nname \"terrain\"\nnumvert " + std::to_string(kColumns * kRows) + "\n";
  for (int y = 0; y < kRows; ++y)
    for (int x = 0; x < kColumns; ++x)
      text += std::to_string(x) + " " + std::to_string(y) + " " + std::to_string((x * y) % 3 * 0.1) + "\n";
  text += "numsurf " + std::to_string(kRows) + "\n";
  size_t triangles = 0;
  for (int y = 0; y + 1 < kRows; ++y) {
    text += y % 2 ? "SURF 0x34\nmat 1\n" : "SURF 0x14\nmat 1\n";
    text += "refs " + std::to_string(2 * kColumns) + "\n";
    for (int x = 0; x < kColumns; ++x)
      for (int v : {(y + 1) * kColumns + x, y * kColumns + x})
        text += std::to_string(v) + " " + std::to_string(x / 6.0) + " " + std::to_string(v / kColumns / 4.0) + "\n";
    triangles += 2 * kColumns - 2;
  }
  text += "SURF 0x21\nmat 0\nrefs 4\n0 0 0\n6 1 0\n34 1 1\n28 0 1\nkids 0\n";

  GonsA model;
  const std::vector<std::string> dump =
      testsupport::DumpLinesOf([&] { model = AC3D_TextToGonsA(text, "/models/terrain.acc"); });
  EXPECT_EQ(dump, std::vector<std::string>());
  // The strips are orange, the outline red: two parts.
  ASSERT_EQ(model.size(), 2u);
  const Gons& part = model[0];
  EXPECT_EQ(part.color, 0x007FFF);
  EXPECT_TRUE(part.lines.empty());
  EXPECT_EQ(model[1].color, 0x0000FF);
  ASSERT_EQ(model[1].lines.size(), 1u);
  std::vector<Vec3d> outline;
  for (int32_t v : model[1].lines[0]) outline.push_back(Unturned(model[1].vertices[static_cast<size_t>(v)]));
  EXPECT_EQ(outline, (std::vector<Vec3d>{Vec3d(0, 0, 0), Vec3d(6, 0, 0), Vec3d(6, 4, 0),
                                         Vec3d(0, 4, 0), Vec3d(0, 0, 0)}));
  ASSERT_EQ(part.faces.size(), triangles);
  for (size_t f = 0; f < part.faces.size(); ++f) {
    const Face& face = part.faces[f];
    ASSERT_EQ(face.size(), 3u);
    Vec3d p[3];
    for (int c = 0; c < 3; ++c) p[c] = Unturned(part.vertices[static_cast<size_t>(face[c].vertex)]);
    // Every triangle faces up, as the strips do.
    EXPECT_GT((p[1] - p[0]).Cross(p[2] - p[0]).z, 0) << "face " << f;
  }
}

// A texture that is not found keeps the name the model gives, said once
// however many objects name it, with the model.
TEST(Ac3dTest, MissingTextureKeepsItsNameSaidOnce) {
  testsupport::Scratch scratch;
  const auto [model, dump] = ReadWritten(scratch, World(3, Quad("box", 0, 0, "texture \"tex.png\"\n") + "kids 0\n" +
                                     Quad("lid", 1, 0, "texture \"maps/lid.png\"\n") + "kids 0\n" +
                                     Quad("top", 2, 0, "texture \"tex.png\"\n") + "kids 0\n"));
  ASSERT_EQ(model.size(), 3u);
  EXPECT_EQ(model[0].texture, "tex.png");
  EXPECT_EQ(model[1].texture, "maps/lid.png");
  EXPECT_EQ(model[2].texture, "tex.png");
  const std::string of = ": " + scratch.Join("m.ac");
  EXPECT_EQ(dump,
            (std::vector<std::string>{"texture not found: tex.png" + of, "texture not found: maps/lid.png" + of}));
}

// A texture not found, or found in a format the page cannot show, leaves
// the part in its material's colour (the conversion says which).
TEST(Ac3dTest, TexturesNotDrawnKeepTheColour) {
  testsupport::Scratch scratch;
  scratch.Write("palm.rgb", std::string("\x01\xDA\x00\x01\x00\x03\x00\x08\x00\x08\x00\x03", 12));
  const auto [model, dump] = ReadWritten(scratch, World(2, Quad("gone", 0, 1, "texture \"gone.png\"\n") +
                                                              "kids 0\n" + Quad("palm", 1, 0, "texture palm.rgb\n") +
                                                              "kids 0\n"));
  ASSERT_EQ(model.size(), 2u);
  EXPECT_EQ(model[0].texture, "gone.png");
  EXPECT_EQ(model[0].color, 0x007FFF);
  EXPECT_EQ(model[1].texture, scratch.Join("palm.rgb"));
  EXPECT_EQ(model[1].color, 0x0000FF);
  EXPECT_EQ(dump, std::vector<std::string>{"texture not found: gone.png: " + scratch.Join("m.ac")});
}

// An object's first "texture" line is its texture; the lines after it (the
// layers base, tiled, skids and shad of the ".acc" variant) are counted
// where they name a texture, and said once. "empty_texture_no_mapping"
// names no texture: a first line of it leaves the object untextured, and it
// is never looked for.
TEST(Ac3dTest, TextureLines) {
  testsupport::Scratch scratch;
  for (const char* file : {"track.png", "tiled.png", "shad.png"}) scratch.Write(file, "png");
  struct Case {
    const char* what;
    std::string lines;
    std::string texture;  // the part's texture below the scratch folder, "" for none
    uint64_t later;       // texture lines counted
  } cases[] = {
      {"one line", "texture \"track.png\"\n", "track.png", 0},
      {"the four layers",
       "texture \"track.png\" base\ntexture \"tiled.png\" tiled\ntexture empty_texture_no_mapping skids\n"
       "texture \"shad.png\" shad\n",
       "track.png", 2},
      {"one texture in two layers", "texture track.png base\ntexture track.png tiled\n", "track.png", 1},
      {"a first line of no texture",
       "texture empty_texture_no_mapping base\ntexture \"tiled.png\" tiled\n", "", 1},
      {"no texture at all", "texture \"empty_texture_no_mapping\"\n", "", 0},
      {"a later line of no texture", "texture track.png\ntexture empty_texture_no_mapping\n", "track.png", 0},
      {"a later line not found", "texture track.png\ntexture gone.png\n", "track.png", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text = World(2, Quad("road", 0, 0, c.lines) + "kids 0\n" +
                                          // Lines take no texture: their layers are not counted.
                                          "OBJECT poly\n" + c.lines +
                                          "numvert 2\n0 0 0\n1 0 0\nnumsurf 1\nSURF 0x02\nmat 0\nrefs 2\n"
                                          "0 0 0\n1 0 0\nkids 0\n");
    Ac3dLeftOut leftOut;
    GonsA model;
    const std::vector<std::string> dump = testsupport::DumpLinesOf(
        [&] { model = AC3D_TextToGonsA(text, scratch.Join("m.ac"), {}, &leftOut); });
    ASSERT_EQ(model.size(), 2u);
    EXPECT_EQ(model[0].texture, c.texture.empty() ? "" : scratch.Join(c.texture));
    EXPECT_EQ(model[0].color, 0x0000FF);
    EXPECT_EQ(model[1].texture, "");
    EXPECT_EQ(leftOut.textures, c.later);
    // Nothing is looked for but the first texture.
    EXPECT_EQ(dump, std::vector<std::string>());
  }
  // Through the entry, said once with the counts of every object.
  const std::string layered =
      Quad("road", 0, 0, "texture track.png base\ntexture tiled.png tiled\ntexture empty_texture_no_mapping\n") +
      "kids 0\n";
  const std::string text = World(3, layered + layered + Quad("kerb", 0, 0, "rot 0 1 0 -1 0 0 0 0 1\n") + "kids 0\n");
  scratch.Write("m.ac", text);
  const testsupport::Said said =
      testsupport::SaidBy([&] { testsupport::ReadFile(AC3D_ToGonsA, scratch.Join("m.ac")); });
  EXPECT_EQ(said, testsupport::SaidOnce("left out (rot and the loc of an object with children are not applied, only "
                                        "an object's first texture is drawn): 1 rot, 2 texture lines after an "
                                        "object's first: " +
                                        scratch.Join("m.ac")));
  EXPECT_EQ((Ac3dLeftOut{0, 0, 1}.Line()),
            "left out (only an object's first texture is drawn): 1 texture line after an object's first");
}

// The texture coordinates are placed as the object's "texrep" and "texoff"
// say: u * texrep + texoff, and the same for v; the last line of each
// counts, one without two numbers is passed over. Read in full and for the
// conversion (where corners that all give one coordinate share an entry).
TEST(Ac3dTest, TextureRepeatAndOffset) {
  struct Case {
    const char* what;
    std::string lines;
    Vec2d first, last;  // of the corners (0, 0) and (0.5, 0.25)
  } cases[] = {
      {"neither", "", {0, 0}, {0.5, 0.25}},
      {"a billboard of planks ten times across", "texrep 10 1\n", {0, 0}, {5, 0.25}},
      {"repeated and offset", "texrep 2 4\ntexoff 0.5 -1\n", {0.5, -1}, {1.5, 0}},
      {"offset only, after the vertices", "", {0.25, 0.5}, {0.75, 0.75}},
      {"the last of each", "texrep 3 3\ntexoff 1 1\ntexrep 2 2\ntexoff 0 0\n", {0, 0}, {1, 0.5}},
      {"one number is none", "texrep 8\ntexoff 1\n", {0, 0}, {0.5, 0.25}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const bool after = std::string(c.what).find("after") != std::string::npos;
    const std::string object = "OBJECT poly\n" + c.lines +
                               "numvert 3\n0 0 0\n1 0 0\n1 1 0\n" + (after ? "texoff 0.25 0.5\n" : "") +
                               "numsurf 1\nSURF 0x10\nmat 0\nrefs 3\n0 0 0\n1 0 0\n2 0.5 0.25\nkids 0\n";
    const GonsA model = AC3D_TextToGonsA(World(1, object), "m.ac");
    ASSERT_EQ(model.size(), 1u);
    const Gons& part = model[0];
    ASSERT_EQ(part.faces.size(), 1u);
    EXPECT_EQ(part.texCoords[static_cast<size_t>(part.faces[0][0].texCoord)], c.first);
    EXPECT_EQ(part.texCoords[static_cast<size_t>(part.faces[0][1].texCoord)], c.first);
    EXPECT_EQ(part.texCoords[static_cast<size_t>(part.faces[0][2].texCoord)], c.last);
    // Every corner at (0.5, 0.25): one shared entry when read for the conversion.
    std::string shared = object;
    const std::string corners = "0 0 0\n1 0 0\n2 0.5 0.25\n";
    shared.replace(shared.find(corners), corners.size(), "0 0.5 0.25\n1 0.5 0.25\n2 0.5 0.25\n");
    const GonsA conversion = AC3D_TextToGonsA(World(1, shared), "m.ac", ReadOptions{.normalsRedone = true});
    ASSERT_EQ(conversion.size(), 1u);
    EXPECT_EQ(conversion[0].texCoords, std::vector<Vec2d>{c.last});
  }
}

// Objects with nothing to draw between objects with content give no parts.
TEST(Ac3dTest, EmptyObjectsGiveNoParts) {
  std::string objects;
  for (int k = 0; k < 3; ++k) objects += "OBJECT poly\nkids 0\nOBJECT poly\nname \"empty\"\nnumsurf 0\nkids 0\n";
  const std::string text = World(4, objects + Quad("a", 0, 0) + "kids 0\n" + objects + Quad("b", 1, 1) +
                                        "kids 0\nOBJECT poly\nname \"point\"\nnumvert 1\n0 0 0\nkids 0\n" + objects);
  const GonsA model = AC3D_TextToGonsA(text, "m.ac");
  ASSERT_EQ(model.size(), 3u);
  EXPECT_EQ(model[0].name, "a");
  EXPECT_EQ(model[1].name, "b");
  // A point is something to draw.
  EXPECT_EQ(model[2].name, "point");
}

TEST(Ac3dTest, QuotedNamesKeepTheirBlanks) {
  struct Case {
    const char* line;
    const char* name;
  } cases[] = {
      {"name \"my box\"", "my box"},
      {"name 'my box'", "my box"},
      {"name my box", "my"},
      {"name \"box\"", "box"},
      {"name \"\"", ""},
      {"name", ""},
      {"name \"unclosed box", "\"unclosed box"},
  };
  for (const Case& c : cases) {
    const GonsA model =
        AC3D_TextToGonsA(World(1, "OBJECT poly\n" + std::string(c.line) + "\nnumvert 1\n0 0 0\nkids 0\n"), "m.ac");
    ASSERT_EQ(model.size(), 1u) << c.line;
    EXPECT_EQ(model[0].name, c.name) << c.line;
  }
}

// A count larger than its lines reads to the end of its block, never into the
// next object, which still comes out whole.
TEST(Ac3dTest, CountsLargerThanTheLinesStopAtTheBlockEnd) {
  struct Case {
    const char* what;
    std::string first;  // the first object, without its kids line
    size_t vertices, faces;
    std::vector<std::vector<int32_t>> corners;
  } cases[] = {
      {"numvert", "OBJECT poly\nname first\nnumvert 100\n0 0 0\n1 0 0\n1 1 0\n", 3, 0, {}},
      // The surface lines count as vertex lines where they hold three tokens.
      {"numvert before surfaces",
       "OBJECT poly\nname first\nnumvert 100\n0 0 0\n1 0 0\n1 1 0\nnumsurf 1\nSURF 0x10\nrefs 3\n0 0 0\n1 0 0\n2 0 0\n",
       6, 0, {}},
      {"numsurf",
       "OBJECT poly\nname first\nnumvert 3\n0 0 0\n1 0 0\n1 1 0\nnumsurf 50\nSURF 0x10\nrefs 3\n0 0 0\n1 0 0\n2 0 0\n",
       3, 1, {{0, 1, 2}}},
      {"refs",
       "OBJECT poly\nname first\nnumvert 3\n0 0 0\n1 0 0\n1 1 0\nnumsurf 1\nSURF 0x10\nrefs 70\n0 0 0\n2 0 0\n", 3, 1,
       {{0, 2}}},
      {"huge counts",
       "OBJECT poly\nname first\nnumvert 2147483647\n0 0 0\nnumsurf 2147483647\nSURF 0\nrefs 2147483647\n", 1, 0,
       {}},
  };
  for (const Case& c : cases) {
    for (const char* end : {"kids 0\n", ""}) {  // the block's kids line, or none before the next OBJECT
      const GonsA model = AC3D_TextToGonsA(World(2, c.first + end + Quad("second", 7, 0) + "kids 0\n"), "m.ac");
      ASSERT_EQ(model.size(), 2u) << c.what << " / " << end;
      EXPECT_EQ(model[0].name, "first");
      EXPECT_EQ(model[0].vertices.size(), c.vertices) << c.what << " / " << end;
      EXPECT_EQ(Corners(model[0]), c.corners) << c.what << " / " << end;
      EXPECT_EQ(model[1].name, "second") << c.what << " / " << end;
      ASSERT_EQ(model[1].vertices.size(), 4u) << c.what << " / " << end;
      ExpectNear(Unturned(model[1].vertices[2]), Vec3d(1, 1, 7));
      EXPECT_EQ(Corners(model[1]), (std::vector<std::vector<int32_t>>{{0, 1, 2, 3}})) << c.what << " / " << end;
      EXPECT_EQ(model[1].color, 0x0000FF) << c.what << " / " << end;
    }
  }
}

// A broken file says so in one debug-dump line; a sound one writes none.
TEST(Ac3dTest, DumpLines) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"a sound file", World(1, Quad("a", 0, 0) + "kids 0\n"), {}},
      {"counts beyond their block",
       World(2, "OBJECT poly\nnumvert 5\n0 0 0\n1 0 0\nkids 0\nOBJECT poly\nnumvert 3\n0 0 0\n1 0 0\n1 1 0\n"
                "numsurf 3\nSURF 0\nrefs 4\n0 0 0\n1 0 0\n2 0 0\nkids 0\n"),
       {"AC3D_ToGonsA   3 counted lists ended early, 0 corners name no vertex of their object   m.ac",
        "5 of 8 vertices, 1 of 3 surfaces and 3 of 4 corners read, the file holds fewer than it declares: m.ac"}},
      {"corners naming no vertex",
       World(1, "OBJECT poly\nnumvert 3\n0 0 0\n1 0 0\n1 1 0\nnumsurf 1\nSURF 0\nrefs 3\n0 0 0\n-1 0 0\n3 0 0\nkids 0\n"),
       {"AC3D_ToGonsA   0 counted lists ended early, 2 corners name no vertex of their object   m.ac"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(testsupport::DumpLinesOf([&] { AC3D_TextToGonsA(c.text, "m.ac"); }), c.lines) << c.what;
}

// A file whose counts ("kids", "numvert", "numsurf", "refs") declare more
// than its lines hold says once how many of how many it read, on the error
// stream and in the debug dump: "the file ends before the rest" when it
// stops at the end of the text, "the file holds fewer than it declares" when
// a block ends first. What was read is kept as before.
TEST(Ac3dTest, CountsTheLinesDoNotHold) {
  const std::string cutQuad = Quad("a", 0, 0);
  struct Case {
    const char* what;
    std::string text;
    size_t parts, faces;  // an object of vertices alone is a part
    const char* said;     // before ": m.ac"; empty for nothing
  } cases[] = {
      {"a sound file", World(1, cutQuad + "kids 0\n"), 1, 1, ""},
      {"a surface of no corners still counts",
       World(1, "OBJECT poly\nnumvert 3\n0 0 0\n1 0 0\n1 1 0\nnumsurf 2\nSURF 0x10\nmat 0\nSURF 0x10\nrefs 3\n"
                "0 0 0\n1 0 0\n2 0 0\nkids 0\n"),
       1, 1, ""},
      {"more objects than counted", World(1, cutQuad + "kids 0\n" + Quad("b", 1, 0) + "kids 0\n"), 2, 2, ""},
      {"cut between objects", World(2, cutQuad + "kids 0\n"), 1, 1,
       "1 of 2 objects read, the file ends before the rest"},
      {"cut below a group", World(1, "OBJECT group\nkids 2\n" + cutQuad + "kids 0\n"), 1, 1,
       "2 of 3 objects read, the file ends before the rest"},
      {"cut in the vertices", World(1, cutQuad.substr(0, cutQuad.find("1 1 "))), 1, 0,
       "2 of 4 vertices read, the file ends before the rest"},
      {"cut in the references", World(1, cutQuad.substr(0, cutQuad.find("2 1 1"))), 1, 0,
       "0 of 1 surface and 2 of 4 corners read, the file ends before the rest"},
      {"cut before the kids line: the open surface is dropped", World(1, cutQuad), 1, 0,
       "0 of 1 surface read, the file ends before the rest"},
      {"a block ends before its vertices",
       World(2, "OBJECT poly\nnumvert 5\n0 0 0\n1 0 0\nkids 0\n" + cutQuad + "kids 0\n"), 2, 1,
       "6 of 9 vertices read, the file holds fewer than it declares"},
      {"a block ends before its surfaces and references",
       World(1, "OBJECT poly\nnumvert 3\n0 0 0\n1 0 0\n1 1 0\nnumsurf 3\nSURF 0\nrefs 4\n0 0 0\n1 0 0\n2 0 0\n"
                "kids 0\n"),
       1, 1, "1 of 3 surfaces and 3 of 4 corners read, the file holds fewer than it declares"},
      {"a block cut short by the next one", World(2, "OBJECT poly\nnumvert 9\n0 0 0\n" + cutQuad + "kids 0\n"), 2, 1,
       "5 of 13 vertices read, the file holds fewer than it declares"},
      {"both ways in one file", World(3, "OBJECT poly\nnumvert 2\n0 0 0\nkids 0\n" + cutQuad + "kids 0\n"), 2, 1,
       "2 of 3 objects and 5 of 6 vertices read, the file holds fewer than it declares"},
      {"a huge count", World(1, "OBJECT poly\nnumvert 2147483647\n0 0 0\n"), 1, 0,
       "1 of 2147483647 vertices read, the file ends before the rest"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string line = *c.said ? std::string(c.said) + ": m.ac" : "";
    GonsA model;
    const testsupport::Said said = testsupport::SaidBy([&] { model = AC3D_TextToGonsA(c.text, "m.ac"); });
    EXPECT_EQ(said.stream, testsupport::SaidOnce(line).stream);
    // The dump holds the reader's own line about its short lists besides.
    EXPECT_EQ(std::count(said.dump.begin(), said.dump.end(), line), line.empty() ? 0 : 1);
    EXPECT_EQ(model.size(), c.parts);
    size_t faces = 0;
    for (const Gons& part : model) faces += part.faces.size();
    EXPECT_EQ(faces, c.faces);
  }
}

using testsupport::Marked;

// The placements the reader does not apply (the "loc" of an object with
// kids, every "rot") are counted where they change what is drawn: each
// object's once, a value other than 0 0 0 or the identity, a part given by
// the object or below it. The model is the same as without them (the lines
// marked "!"); an object's own loc still moves its own vertices.
TEST(Ac3dTest, PlacementsLeftOutAreCounted) {
  const std::string turn = "0 -1 0 1 0 0 0 0 1";
  const std::string identity = "1 0 0 0 1 0 0 0 1";
  struct Case {
    const char* what;
    std::string text;  // lines marked "!" are not applied
    uint64_t loc, rot;
  } cases[] = {
      {"a group moved", World(1, "OBJECT group\n!loc 1 2 3\nkids 1\n" + Quad("a", 0, 0) + "kids 0\n"), 1, 0},
      {"a polygon object turned", World(1, Quad("a", 0, 0, "!rot " + turn + "\n") + "kids 0\n"), 0, 1},
      {"identities",
       World(1, "OBJECT group\n!loc 0 0 0\n!rot " + identity + "\nkids 1\n" +
                    Quad("a", 0, 0, "!rot " + identity + "\n!loc 0 -0 0.0\n") + "kids 0\n"),
       0, 0},
      {"a polygon object's own loc is applied", World(1, Quad("a", 0, 0, "loc 4 5 6\n") + "kids 0\n"), 0, 0},
      {"a group whose kids draw nothing",
       World(2, "OBJECT group\n!loc 1 2 3\n!rot " + turn +
                    "\nkids 3\nOBJECT poly\nname \"empty\"\nkids 0\nOBJECT light\n!loc 1 1 1\n!rot " + turn +
                    "\nkids 0\nOBJECT group\n!loc 1 1 1\nkids 0\n" + Quad("b", 0, 0) + "kids 0\n"),
       0, 0},
      {"nested groups, each counted once",
       World(2, "OBJECT group\n!loc 1 0 0\n!rot " + turn + "\nkids 2\nOBJECT group\n!loc 0 1 0\n!rot " + turn +
                    "\nkids 2\n" + Quad("a", 0, 0) + "kids 0\n" + Quad("b", 1, 0) + "kids 0\n" + Quad("c", 2, 0) +
                    "kids 0\n" + Quad("d", 3, 0, "!rot " + turn + "\n") + "kids 0\n"),
       2, 3},
      {"a group drawn below through a group",
       World(1, "OBJECT group\n!loc 1 0 0\nkids 1\nOBJECT group\nkids 1\n" + Quad("a", 0, 0) + "kids 0\n"), 1, 0},
      {"a polygon object with kids moves itself, not them",
       World(1, Quad("p", 0, 0, "loc 1 2 3\n") + "kids 1\n" + Quad("c", 1, 0) + "kids 0\n"), 1, 0},
      {"a polygon object with kids that draw nothing",
       World(1, Quad("p", 0, 0, "loc 1 2 3\n!rot " + turn + "\n") + "kids 1\nOBJECT poly\nkids 0\n"), 0, 1},
      {"the world moved and turned",
       "AC3Db\nOBJECT world\n!loc 1 0 0\n!rot " + turn + "\nkids 1\n" + Quad("a", 0, 0) + "kids 0\n", 1, 1},
      {"an object before the world is not the world",
       "AC3Db\nOBJECT group\n!loc 1 0 0\nkids 0\nOBJECT world\nkids 1\n" + Quad("a", 0, 0) + "kids 0\n", 0, 0},
      {"a world's block cut short: its kids line is the block's that ends it",
       "AC3Db\nOBJECT world\n!loc 1 0 0\nOBJECT group\n!loc 0 1 0\nkids 1\n" + Quad("a", 0, 0) + "kids 0\n", 1, 0},
      {"without a world object",
       "AC3Db\nOBJECT group\n!loc 1 0 0\nkids 1\n" + Quad("a", 0, 0) + "kids 0\n", 1, 0},
      {"a kids count larger than the objects",
       World(1, "OBJECT group\n!loc 1 0 0\nkids 2147483647\n" + Quad("a", 0, 0) + "kids 0\nOBJECT group\n"
                "!rot " + turn + "\nkids 2147483647\n"),
       1, 0},
      {"a group cut short has no kids", World(2, "OBJECT group\n!loc 1 0 0\n" + Quad("a", 0, 0) + "kids 0\n"), 0,
       0},
      {"lines short of numbers",
       World(2, "OBJECT group\n!loc 5\nkids 1\n" + Quad("a", 0, 0, "!rot 1 0 0 0 1\n") + "kids 0\n" +
                    Quad("b", 0, 0, "!rot 1 0 0 0 0.5\n") + "kids 0\n"),
       1, 1},
      {"an object's last loc and rot count",
       World(1, "OBJECT group\n!loc 1 0 0\n!loc 0 0 0\n!rot 1 0 0 0 1 0 0 0 1\n!rot " + turn + "\nkids 1\n" +
                    Quad("a", 0, 0) + "kids 0\n"),
       0, 1},
      {"the kids of a group are those its count gives",
       World(2, "OBJECT group\n!loc 1 0 0\nkids 1\nOBJECT poly\nkids 0\n" + Quad("a", 0, 0) + "kids 0\n"), 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Ac3dLeftOut leftOut;
    const GonsA model = AC3D_TextToGonsA(Marked(c.text, true), "m.ac", {}, &leftOut);
    EXPECT_EQ(leftOut.loc, c.loc);
    EXPECT_EQ(leftOut.rot, c.rot);
    const GonsA plain = AC3D_TextToGonsA(Marked(c.text, false), "m.ac");
    ASSERT_FALSE(model.empty());
    ASSERT_EQ(model.size(), plain.size());
    for (size_t k = 0; k < model.size(); ++k) {
      EXPECT_EQ(model[k].vertices, plain[k].vertices);
      EXPECT_EQ(model[k].faces, plain[k].faces);
    }
  }
  // Groups nested twenty thousand deep, a part at the bottom: each counted once.
  std::string nested = World(1, "");
  for (int k = 0; k < 20000; ++k) nested += "OBJECT group\nloc 0 1 0\nrot " + turn + "\nkids 1\n";
  Ac3dLeftOut leftOut;
  EXPECT_EQ(AC3D_TextToGonsA(nested + Quad("a", 0, 0) + "kids 0\n", "m.ac", {}, &leftOut).size(), 1u);
  EXPECT_EQ(leftOut.Line(),
            "left out (rot and the loc of an object with children are not applied): 20000 loc, 20000 rot");
  EXPECT_EQ((Ac3dLeftOut{0, 1}.Line()), "left out (rot and the loc of an object with children are not applied): 1 rot");
  EXPECT_EQ(Ac3dLeftOut().Line(), "");
}

// Through the entry, the line is said once on the error stream with the
// model's path; a file that leaves nothing out says nothing.
TEST(Ac3dTest, PlacementsLeftOutSaidOnce) {
  testsupport::Scratch scratch;
  const std::string moved =
      World(1, "OBJECT group\nloc 0 0 5\nkids 2\n" + Quad("a", 0, 0, "rot 0 0 1 0 1 0 -1 0 0\n") + "kids 0\n" +
                   Quad("b", 1, 0) + "kids 0\n");
  for (const std::string& text : {moved, World(1, Quad("a", 0, 0, "loc 0 0 5\n") + "kids 0\n")}) {
    scratch.Write("m.ac", text);
    GonsA model;
    const testsupport::Said said =
        testsupport::SaidBy([&] { model = testsupport::ReadFile(AC3D_ToGonsA, scratch.Join("m.ac")); });
    EXPECT_EQ(said, testsupport::SaidOnce(text == moved ? "left out (rot and the loc of an object with children are "
                                                          "not applied): 1 loc, 1 rot: " +
                                                              scratch.Join("m.ac")
                                                        : ""));
    EXPECT_FALSE(model.empty());
  }
}

TEST(Ac3dTest, HeaderPass) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<const char*> parts;
    int32_t color;  // of the last part
  } cases[] = {
      {"without a world object every line is read",
       "AC3Db\n" + Quad("a", 0, 0) + "kids 0\nMATERIAL \"m\" rgb 0 0 1 amb 1\n" + Quad("b", 0, 0) + "kids 0\n",
       {"a", "b"}, 0xFF0000},
      {"an object before the world object is not read",
       "AC3Db\n" + kMaterials + Quad("early", 0, 0) + "kids 0\nOBJECT world\nkids 1\n" + Quad("late", 0, 1) +
           "kids 0\n",
       {"late"}, 0x007FFF},
      {"a material after the world's kids line is not counted",
       "AC3Db\nOBJECT world\nkids 1\nMATERIAL \"m\" rgb 0 0 1 amb 1\n" + Quad("a", 0, 0) + "kids 0\n", {"a"},
       0xFFFFFF},
      {"a world object without kids: materials from every line, objects after it",
       "AC3Db\n" + Quad("early", 0, 0) + "kids 0\nOBJECT world\n" +
           Quad("late", 0, 0, "MATERIAL \"m\" rgb 0 1 0 amb 1\n") + "SURF 0x10\n",
       {"late"}, 0x00FF00},
  };
  for (const Case& c : cases) {
    const GonsA model = AC3D_TextToGonsA(c.text, "m.ac");
    ASSERT_EQ(model.size(), c.parts.size()) << c.what;
    for (size_t i = 0; i < model.size(); ++i) EXPECT_EQ(model[i].name, c.parts[i]) << c.what;
    EXPECT_EQ(model.back().color, c.color) << c.what;
  }
}

TEST(Ac3dTest, NothingToRead) {
  for (const char* text : {"", "AC3Db\n", "AC3Db\nOBJECT world\nkids 0\n", "\n\n  \n"}) {
    const GonsA model = AC3D_TextToGonsA(text, "m.ac");
    EXPECT_TRUE(model.empty()) << text;
    EXPECT_EQ(model.name, "m.ac");
  }
  testsupport::Scratch scratch;
  const GonsA missing = testsupport::ReadFile(AC3D_ToGonsA, scratch.Join("missing.ac"));
  EXPECT_TRUE(missing.empty());
  EXPECT_EQ(missing.name, scratch.Join("missing.ac"));
}

// A vertex coordinate that holds no number ("nan", "-inf", a word) reads as
// NaN, so the face that uses it is left out; "1.5abc" reads as 1.5.
TEST(Ac3dCoordinatesTest, ThatHoldNoNumberReadAsNaN) {
  testsupport::ExpectNotNumbersAreNaN(AC3D_ToGonsA, "m.ac", [](const std::string& word, int at) {
    std::string surfaces;
    for (const char* refs : {"0 0 0\n1 0 0\n2 0 0\n", "1 0 0\n2 0 0\n3 0 0\n", "2 0 0\n1 0 0\n4 0 0\n"})
      surfaces += std::string("SURF 0x10\nmat 0\nrefs 3\n") + refs;
    return "AC3Db\nMATERIAL \"m\" rgb 1 0 0 amb 0 0 0 emis 0 0 0 spec 0 0 0 shi 1 trans 0\nOBJECT world\nkids 1\n"
           "OBJECT poly\nnumvert 5\n0 0 0\n1 0 0\n0 1 0\n" +
           testsupport::NotNumberVertex(word, at, " ") + "\n1.5abc 1 1\nnumsurf 3\n" + surfaces + "kids 0\n";
  });
}

}  // namespace

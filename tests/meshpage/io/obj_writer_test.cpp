#include "meshpage/io/obj_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <numbers>

#include "lib/files/paths.h"
#include "lib/text/strings.h"
#include "meshpage/io/parse_helpers.h"
#include "meshpage/model/geometry.h"
#include "meshpage/model/parallel_blocks.h"
#include "meshpage/readers_text/obj.h"
#include "platform/clock.h"
#include "tests/support/locale.h"
#include "tests/support/scratch.h"
#include "tests/support/shape.h"
#include "tests/support/time_zone.h"
#include "tests/support/whole_file.h"
#include "tests/support/read_file.h"

namespace {

using testsupport::ReadWholeFile;

const std::string kGoldenDir = TW_SOURCE_DIR "/tests/meshpage/io/golden/";

ObjStamps FixedStamps() {
  return {"2021/07/07 16:40:10", "fe_obj", "2022/02/25", "12:34:56", "C:\\Tarnwell\\meshpage.exe"};
}

Face Corners(std::initializer_list<CornerIdx> corners) { return Face(corners); }

// Five parts that touch every line form of the file.
GonsA SampleModel(const std::string& dir) {
  GonsA model;
  Gons red;
  red.SetName("red");
  red.SetColor(255);
  red.vertices = {{0.5, -100, -2}, {123.456, 0, 0}, {-1e-20, 0, 2e50}, {1, 1, 1}};
  red.texCoords = {{0.1, 1.0 / 3}, {1, 0}};
  red.normals = {{0, -1, 0}, {0, 0, 1}};
  red.faces = {Corners({{0, 0, 0}, {1, 0, 1}, {2, 1, 0}}), Corners({{0, 1, -1}, {2, 1, -1}, {3, 1, -1}, {1, 0, -1}})};
  model.push_back(red);

  Gons again;  // the same name: made unique
  again.SetName("red");
  again.SetTexture(dir + "/sky.jpg");
  again.vertices = {{0, 0, 0}, {2, 0, 0}, {2, 1.5, 0.25}};
  again.texCoords = {{0.5, 0.5}};
  again.normals = {{1, 1, 1}};
  again.faces = {Corners({{0, 0, 0}, {1, 0, 0}}), Face{}, Corners({{0, -1, -1}, {1, -1, -1}, {2, -1, -1}})};
  again.lines = {{0, 1, 2}, {2}};
  model.push_back(again);

  Gons bg;
  bg.SetName("bg");
  bg.SetTexture("D:\\tex\\a.png");
  model.push_back(bg);

  Gons unnamed;
  unnamed.SetColor(-1);
  unnamed.vertices = {{-3, 0, 0}};
  unnamed.lines = {{0}};
  model.push_back(unnamed);

  Gons unsafe;
  unsafe.SetName("a b/c");
  unsafe.SetTexture("C:\\elsewhere\\wood.png");
  model.push_back(unsafe);

  model.SetName("C:\\models\\cube.obj");
  return model;
}

class ObjWriterTest : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directories(dir_); }

  // The file with the scratch folder written as "<dir>".
  std::string Output(const std::string& name) const {
    std::string s = ReadWholeFile(dir_ + "/" + name);
    for (size_t p; (p = s.find(dir_)) != std::string::npos;) s.replace(p, dir_.size(), "<dir>");
    return s;
  }

  void ExpectGolden(const std::string& name, const std::string& golden) const {
    const std::string actual = Output(name);
    if (std::getenv("TW_UPDATE_GOLDEN")) std::ofstream(kGoldenDir + golden, std::ios::binary) << actual;
    EXPECT_EQ(actual, ReadWholeFile(kGoldenDir + golden)) << golden;
  }

  testsupport::Scratch scratch_;
  std::string dir_ = scratch_.Join("out");
  testsupport::ScopedTimeZone tz_{"UTC"};
  plat::FakeClock clock_{1700000000, 0};  // 2023/11/14 22:13:20 UTC
  plat::ScopedClock scoped_{&clock_};
};

TEST(ObjNumberTextTest, NumberForms) {
  struct Case {
    double value;
    Text text;
  } cases[] = {
      {1.0, "1"},        {0.5, "0.5"},      {123.456, "123.456"}, {-1e-20, "-0"}, {2e50, "2.000000000000000e+050"},
      {192.0 / 255, "0.752941176470588"}, {-2, "-2"}, {100, "100"}, {0, "0"},
  };
  for (const auto& c : cases) EXPECT_EQ(NumToText(c.value), c.text) << c.value;
  EXPECT_EQ(FloatToText(0.1f), "0.1");
  EXPECT_EQ(FloatToText(1.0f / 3), "0.3333333");
  EXPECT_EQ(Vec3dToText({0.5, -2, 100}, "    "), "0.5    -2    100");
  EXPECT_EQ(Vec3fToText({0, 0, 1}, " "), "0 0 1");
  EXPECT_EQ(Vec2fToText(ToVec2f({0.1, 1.0 / 3}), "    "), "0.1    0.3333333");
}

TEST(ObjMaterialTest, MaterialBlocks) {
  GonsMtl m;
  m.SetName("red");
  m.SetColor(255);
  EXPECT_EQ(Export_MTL(m, "C:\\out\\x.qmo"),
            "newmtl red\r\nKd 1 0 0 #000000ff\r\nKs 0.1 0.1 0.1\r\nNs 100\r\nillum 2\r\n#\t\r\n");
  m.SetColor(0xC0C0C0);
  EXPECT_EQ(Export_MTL(m, "C:\\out\\x.qmo"),
            "newmtl red\r\nKd 0.752941176470588 0.752941176470588 0.752941176470588 #00c0c0c0\r\n"
            "Ks 0.1 0.1 0.1\r\nNs 100\r\nillum 2\r\n#\t\r\n");
  m.SetColor(-1);
  EXPECT_EQ(Export_MTL(m, "C:\\out\\x.qmo").substr(12, 20), "Kd 1 1 1 #ffffffff\r\n");
  m.SetTexture("C:\\out\\wood.png");
  EXPECT_EQ(Export_MTL(m, "C:\\out\\x.qmo"),
            "newmtl red\r\nmap_Kd wood.png\r\n#   Kd 1 1 1 #ffffffff\r\nKs 0.1 0.1 0.1\r\nNs 100\r\nillum 2\r\n#\t\r\n");
  m.SetName("bg");
  m.SetTexture("C:\\out\\sky.jpg");
  EXPECT_EQ(Export_MTL(m, "C:\\out\\x.qmo"),
            "newmtl bg\r\nmap_Kd sky.jpg\r\nKs 0.0 0.0 0.0\r\nNs 100\r\nillum 2\r\n#\t\r\n");
  m.SetTexture("");
  EXPECT_EQ(Export_MTL(m, "C:\\out\\x.qmo").substr(0, 31), "newmtl bg\r\nKd 1 1 1 #ffffffff\r\n");
  m.SetName("BG");  // only "bg" itself is special
  m.SetTexture("C:\\out\\sky.jpg");
  EXPECT_EQ(Export_MTL(m, "C:\\out\\x.qmo").substr(0, 51), "newmtl BG\r\nmap_Kd sky.jpg\r\n#   Kd 1 1 1 #ffffffff\r\n");
}

TEST(ObjMaterialTest, RelativeTexturePath) {
  EXPECT_EQ(RelativeTexturePath("C:\\out\\x.qmo", ""), "");
  EXPECT_EQ(RelativeTexturePath("C:\\out\\x.qmo", "C:\\out\\sky.jpg"), "sky.jpg");
  EXPECT_EQ(RelativeTexturePath("/w/out/x.qmo", "/w/out/sky.jpg"), "sky.jpg");
  EXPECT_EQ(RelativeTexturePath("/w/out/x.qmo", "/w/out\\sky.jpg"), "sky.jpg");
  EXPECT_EQ(RelativeTexturePath("/w/out/x.qmo", "/w/out/maps/sky.jpg"), "sky.jpg");
  EXPECT_EQ(RelativeTexturePath("C:\\out\\x.qmo", "D:\\tex\\a.png"), "D:\\tex\\a.png");
  EXPECT_EQ(RelativeTexturePath("C:\\out\\x.qmo", "c:\\OUT\\a.png"), "c:\\OUT\\a.png");  // case-sensitive
  EXPECT_EQ(RelativeTexturePath("/w/outer/x.qmo", "/w/out/a.png"), "/w/out/a.png");
}

TEST_F(ObjWriterTest, QmoMatchesTheGoldenFile) {
  ASSERT_TRUE(Export_OBJ(SampleModel(dir_), dir_ + "/cube.qmo", FixedStamps()));
  ExpectGolden("cube.qmo", "cube.qmo");
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/cube.mtl"));
}

// Numbers are written with a point under a locale with a decimal comma too.
TEST_F(ObjWriterTest, TheSameFilesUnderALocaleWithADecimalComma) {
  testsupport::ScopedLocale german;
  ASSERT_TRUE(german.ok()) << german.missing();
  ASSERT_TRUE(Export_OBJ(SampleModel(dir_), dir_ + "/cube.qmo", FixedStamps()));
  ExpectGolden("cube.qmo", "cube.qmo");
  ASSERT_TRUE(Export_OBJ(SampleModel(dir_), dir_ + "/cube.obj", FixedStamps()));
  ExpectGolden("cube.obj", "cube.obj");
  ExpectGolden("cube.mtl", "cube.mtl");
}

TEST_F(ObjWriterTest, ObjWithSeparateMtlMatchesTheGoldenFiles) {
  ASSERT_TRUE(Export_OBJ(SampleModel(dir_), dir_ + "/cube.obj", FixedStamps()));
  ExpectGolden("cube.obj", "cube.obj");
  ExpectGolden("cube.mtl", "cube.mtl");
  const std::string obj = Output("cube.obj"), mtl = Output("cube.mtl");
  // The OBJ file ends with the same material lines (after its own mark).
  EXPECT_EQ(obj.substr(obj.size() - (mtl.size() - 3)), mtl.substr(3));
  EXPECT_NE(obj.find("\r\nmtllib  cube.mtl\r\n"), std::string::npos);
}

TEST_F(ObjWriterTest, EmptyModel) {
  GonsA model;
  ASSERT_TRUE(Export_OBJ(model, dir_ + "/empty.qmo", FixedStamps()));
  ExpectGolden("empty.qmo", "empty.qmo");
}

TEST_F(ObjWriterTest, NonAsciiTitlesGetNumberedMtlNames) {
  // The paths are code page 932; the names on disk and in the files are UTF-8.
  const std::string utf8 = "\xE6\x97\xA5\xE6\x9C\xAC";
  const GonsA model = SampleModel(dir_);
  ASSERT_TRUE(Export_OBJ(model, dir_ + "/日本.obj", FixedStamps()));
  // "mtllib  2213_" + a three-digit counter + ".mtl"; the counter sits at offset 15.
  const std::string name = "\r\nmtllib  2213_###.mtl\r\n";
  const std::string a = ReadWholeFile(dir_ + "/" + utf8 + ".obj");
  const size_t at = testsupport::FindShape(a, name);
  ASSERT_NE(at, std::string::npos) << a.substr(0, 400);
  const std::string first = a.substr(at + 15, 3);
  EXPECT_TRUE(std::filesystem::exists(dir_ + "/2213_" + first + ".mtl"));
  // A ".qmo" names itself, but the counter still advances.
  ASSERT_TRUE(Export_OBJ(model, dir_ + "/日本.qmo", FixedStamps()));
  EXPECT_NE(ReadWholeFile(dir_ + "/" + utf8 + ".qmo").find("\r\nmtllib  " + utf8 + ".qmo\r\n"), std::string::npos);
  ASSERT_TRUE(Export_OBJ(model, dir_ + "/日本2.obj", FixedStamps()));
  const std::string b = ReadWholeFile(dir_ + "/" + utf8 + "2.obj");
  const size_t at2 = testsupport::FindShape(b, name);
  ASSERT_NE(at2, std::string::npos);
  EXPECT_EQ((std::stoi(first) + 2) % 1000, std::stoi(b.substr(at2 + 15, 3)));
}

TEST_F(ObjWriterTest, ReportsAFailedSave) {
  // The embedded form is written once, and its failure is the result.
  EXPECT_FALSE(Export_OBJ(SampleModel(dir_), dir_ + "/no/such/x.qmo", FixedStamps()));
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/no"));
  // A separate MTL file that cannot be written fails the call; the OBJ file is still written.
  std::filesystem::create_directories(dir_ + "/cube.mtl");
  EXPECT_FALSE(Export_OBJ(SampleModel(dir_), dir_ + "/cube.obj", FixedStamps()));
  EXPECT_NE(ReadWholeFile(dir_ + "/cube.obj").find("-- vertex --"), std::string::npos);
}

TEST_F(ObjWriterTest, ReportsAFailedWrite) {
  if (std::FILE* f = std::fopen("/dev/full", "wb"))
    std::fclose(f);
  else
    GTEST_SKIP() << "no /dev/full";
  GonsA model = SampleModel(dir_);
  EXPECT_FALSE(Export_OBJ(model, "/dev/full", FixedStamps()));  // caught at the close
  model[0].vertices.assign(50000, Vec3d(1.0 / 3, -2.0 / 3, 1e-3));
  EXPECT_FALSE(Export_OBJ(model, "/dev/full", FixedStamps()));  // caught at a block write
}

TEST_F(ObjWriterTest, LargePartsAreTurnedAndWrittenWhole) {
  // Points are turned and written in blocks: lines on both sides of every
  // block edge must be those of the whole list turned at once.
  GonsA model;
  Gons part;
  for (int i = 0; i < 40001; ++i) {
    part.vertices.push_back({i * 0.37, std::sin(i * 0.01) * 100, -i / 7.0});
    if (i % 2 == 0) part.normals.push_back(Vec3d(std::cos(i * 0.1), 0.5, std::sin(i * 0.1)).Normalized());
  }
  model.push_back(part);
  ASSERT_TRUE(Export_OBJ(model, dir_ + "/big.qmo", FixedStamps()));
  const GonsA turned = RotateGonsA(model, Vec3d(-std::numbers::pi / 2, 0, 0));
  std::string expected;
  for (const Vec3d& v : turned[0].vertices) expected += "v   " + Vec3dToText(v, "    ") + "\r\n";
  const std::string file = Output("big.qmo");
  EXPECT_NE(file.find("\r\n#\t40001\tGons_001\r\n" + expected + "#\r\n"), std::string::npos);
  size_t normals = 0;
  for (size_t p = 0; (p = file.find("\r\nvn  ", p)) != std::string::npos; ++p) ++normals;
  EXPECT_EQ(normals, turned[0].normals.size());
  const Vec3d& last = turned[0].normals.back();
  const Vec3f f(static_cast<float>(last.x), static_cast<float>(last.y), static_cast<float>(last.z));
  EXPECT_NE(file.find("\r\nvn  " + Vec3fToText(f, "    ") + "# " + ToRadixString(DirectionCode(f), 16) + "\r\n#\r\n"),
            std::string::npos);
}

TEST_F(ObjWriterTest, TheSameBytesOnAnyNumberOfThreads) {
  // Parts of many blocks each, faces of 0 to 6 corners with absent indices,
  // written on 1, 2 and 8 threads. The blocks run across the parts: parts of
  // a line or a few hundred, some of tens of thousands of lines (an
  // exporter's parts of 65,535 vertices) and one of many blocks.
  GonsA model;
  const int sizes[] = {30000, 37919, 45838, 1, 255, 257, 8195, 21800, 262149};
  for (int p = 0; p < static_cast<int>(std::size(sizes)); ++p) {
    Gons part;
    const int n = sizes[p];
    for (int i = 0; i < n; ++i) {
      part.vertices.push_back({i * 0.37 + p, std::sin(i * 0.01) * 100, -i / 7.0});
      part.normals.push_back(Vec3d(std::cos(i * 0.1), 0.5, std::sin(i * 0.1 + p)).Normalized());
      part.texCoords.push_back({i / double(n), std::cos(i * 0.3)});
    }
    for (int f = 0; f < n + 1000; ++f) {
      Face face;
      for (int c = 0; c < (f * 7 + p) % 7; ++c)
        face.push_back({(f + c) % n, (f + 2 * c) % 5 == 0 ? -1 : (f + c) % n, (f * c) % 3 == 0 ? -1 : f % n});
      part.faces.push_back(face);
    }
    part.lines = {{0, 1, 2}, {3}};
    model.push_back(std::move(part));
  }
  std::string first;
  for (int threads : {1, 2, 8}) {
    SetWorkerThreads(threads);
    ASSERT_TRUE(Export_OBJ(model, dir_ + "/t.qmo", FixedStamps()));
    const std::string file = Output("t.qmo");
    if (first.empty()) first = file;
    EXPECT_TRUE(file == first) << threads << " threads";
  }
  SetWorkerThreads(0);
  EXPECT_GT(first.size(), 10000000u);
}

// The sections run in blocks across the parts: every part's count line,
// lines and closing lines stand in place however the parts and the blocks
// meet. Parts of no line at the start, between and at the end, a part that
// ends where a block ends, one a block long, one across two blocks,
// polylines without faces.
TEST_F(ObjWriterTest, PartsStandInPlaceAcrossTheBlocks) {
  const int sizes[] = {0, 3, 0, 8189, 0, 8192, 5, 0};
  GonsA model;
  int64_t base = 0;
  std::string vertices, faces;
  for (size_t p = 0; p < std::size(sizes); ++p) {
    Gons part;
    const int n = sizes[p];
    for (int i = 0; i < n; ++i) part.vertices.push_back({i + 0.25 * p, -i / 3.0, 1.0 * p});
    for (int f = 0; f + 2 < n; ++f) part.faces.push_back({{f, -1, -1}, {f + 1, -1, -1}, {f + 2, -1, -1}});
    if (p % 3 == 1) part.lines = {{0, 1}, {1, 0, 1}};
    model.push_back(part);

    const std::string name = "Gons_00" + std::to_string(p + 1);
    vertices += "#\t" + std::to_string(n) + "\t" + name + "\r\n";
    const GonsA turned = RotateGonsA(model, Vec3d(-std::numbers::pi / 2, 0, 0));
    for (const Vec3d& v : turned[p].vertices) vertices += "v   " + Vec3dToText(v, "    ") + "\r\n";
    vertices += "#\r\n";
    faces += "#\r\nusemtl  " + name + "\r\ng       " + name + "\r\n#\t" + std::to_string(part.faces.size()) + "\t" +
             name + "\r\n";
    for (const Face& face : part.faces) {
      faces += "f   ";
      for (const CornerIdx& c : face) faces += std::to_string(c.vertex + base + 1) + "//    ";
      faces.resize(faces.size() - 4);
      faces += "\r\n";
    }
    faces += "g       " + name + "\r\n";
    for (const Polyline& line : part.lines) {
      faces += "l   ";
      for (size_t i = 1; i < line.size(); ++i)
        faces += std::to_string(line[i - 1] + base + 1) + "/   " + std::to_string(line[i] + base + 1) + "/   ";
      faces.resize(faces.size() - 3);
      faces += "\r\n";
    }
    base += n;
  }
  for (int threads : {1, 2, 8}) {
    SetWorkerThreads(threads);
    ASSERT_TRUE(Export_OBJ(model, dir_ + "/parts.qmo", FixedStamps()));
    const std::string file = Output("parts.qmo");
    EXPECT_NE(file.find("-- vertex ---------------------\r\n" + vertices + "#\t-"), std::string::npos) << threads;
    EXPECT_NE(file.find("-- face -----------------------\r\n" + faces + "#\r\n#\t\tOBJ Exporter"), std::string::npos) << threads;
  }
  SetWorkerThreads(0);
}

TEST_F(ObjWriterTest, LinesLongerThanUsualAreWrittenWhole) {
  // Blocks are made in room for lines of the usual length and grow for
  // longer ones: numbers of many digits and faces of many corners (in the
  // middle of a block and at its start) must come whole and in order, on any
  // number of threads. (An index past the part's lists is never written.)
  GonsA model;
  Gons part;
  for (int i = 0; i < 20000; ++i) {
    const double big = i % 100 == 0 ? -1.2345678901234567e300 : i * 0.37;
    part.vertices.push_back({big, std::sin(i * 0.01) * 100, -i / 7.0});
    part.normals.push_back(Vec3d(std::cos(i * 0.1), 0.5, std::sin(i * 0.1)).Normalized());
  }
  for (int f = 0; f < 30000; ++f) {
    Face face;
    const int corners = f % 37 == 0 || f % 1024 == 0 ? 40 : 3;
    for (int c = 0; c < corners; ++c)
      face.push_back({.vertex = (f + c) % 20000, .normal = corners == 3 ? f % 20000 : (f + 7 * c) % 20000});
    part.faces.push_back(face);
  }
  model.push_back(part);

  const GonsA turned = RotateGonsA(model, Vec3d(-std::numbers::pi / 2, 0, 0));
  std::string vertices, faces;
  for (const Vec3d& v : turned[0].vertices) vertices += "v   " + Vec3dToText(v, "    ") + "\r\n";
  for (const Face& face : part.faces) {
    std::string line = "f   ";
    for (const CornerIdx& c : face)
      line += std::to_string(int64_t{c.vertex} + 1) + "//" + std::to_string(int64_t{c.normal} + 1) + "    ";
    faces += line.substr(0, line.size() - 4) + "\r\n";
  }
  for (int threads : {1, 2, 8}) {
    SetWorkerThreads(threads);
    ASSERT_TRUE(Export_OBJ(model, dir_ + "/long.qmo", FixedStamps()));
    const std::string file = Output("long.qmo");
    EXPECT_NE(file.find("\r\n#\t20000\tGons_001\r\n" + vertices + "#\r\n"), std::string::npos) << threads;
    EXPECT_NE(file.find("\r\n#\t30000\tGons_001\r\n" + faces + "g       Gons_001\r\n"), std::string::npos) << threads;
  }
  SetWorkerThreads(0);
}

// No face goes out with a corner that names no vertex of its part (a
// reader's kNoVertex, or an index past the list that would name another
// part's vertex): the face is written as a comment. A texture coordinate or
// normal index that names none of the part's is left empty.
TEST_F(ObjWriterTest, ACornerThatNamesNoVertexMakesItsFaceAComment) {
  GonsA model;
  Gons part;
  part.SetName("p");
  part.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  part.texCoords = {{0, 0}};
  part.normals = {{0, 0, 1}};
  part.faces = {Corners({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}), Corners({{0, -1, -1}, {1, -1, -1}, {kNoVertex, -1, -1}}),
                Corners({{0, -1, -1}, {3, -1, -1}, {2, -1, -1}}), Corners({{0, 5, 1}, {1, 0, 7}, {2, -1, 0}})};
  model.push_back(part);
  Gons next = part;  // its vertices follow: an index past the first part's list would name one
  next.SetName("q");
  next.faces.clear();
  model.push_back(next);
  ASSERT_TRUE(Export_OBJ(model, dir_ + "/x.qmo", FixedStamps()));
  const std::string file = Output("x.qmo");
  EXPECT_NE(file.find("\r\n#\t4\tp\r\n"
                      "f   1/1/1    2/1/1    3/1/1\r\n"
                      "#f  1//    2//    //\r\n"
                      "#f  1//    //    3//\r\n"
                      "f   1//    2//1    3/1/\r\n"
                      "g       p\r\n"),
            std::string::npos)
      << file;
}

TEST_F(ObjWriterTest, TheModelIsNotChanged) {
  const GonsA model = SampleModel(dir_);
  GonsA copy = model;
  ASSERT_TRUE(Export_OBJ(copy, dir_ + "/x.qmo", FixedStamps()));
  EXPECT_EQ(copy[0].vertices, model[0].vertices);
  EXPECT_EQ(copy[1].name, "red");
}

TEST_F(ObjWriterTest, BuildStampsHaveTheirLayout) {
  const ObjStamps s = BuildObjStamps();
  EXPECT_TRUE(testsupport::HasShape(s.sourceTime, "####/##/## ##:##:##")) << s.sourceTime;
  EXPECT_TRUE(testsupport::HasShape(s.buildDate, "####/##/##")) << s.buildDate;
  EXPECT_TRUE(testsupport::HasShape(s.buildTime, "##:##:##")) << s.buildTime;
  EXPECT_EQ(s.sourceName, "obj_writer");
}

TEST_F(ObjWriterTest, QmoReadsBackIntoTheSameModel) {
  GonsA model = SampleModel(dir_);
  model[2].SetTexture("");  // a texture of another machine would not be found
  model[4].SetTexture("");
  scratch_.Write("out/sky.jpg", "jpg");
  const Text path = dir_ + "/cube.qmo";
  ASSERT_TRUE(Export_OBJ(model, path, FixedStamps()));
  const GonsA back = testsupport::ReadFile(OBJ_ToGonsA, path);
  EXPECT_EQ(back.name, path);

  // What the reader makes of the model: unique names; parts without faces
  // and polylines, faces of fewer than three corners and the points of
  // one-point polylines dropped; colour -1 written as white; values merged.
  GonsA expected;
  for (Gons e : MakeUniqueNames(model)) {
    if (e.faces.empty() && e.lines.empty()) continue;
    FaceList kept;
    for (const Face& f : e.faces)
      if (f.size() >= 3) kept.push_back(f);
    e.faces = kept;
    for (Polyline& l : e.lines)
      if (l.size() < 2) l.clear();
    // Values come back to the precision written.
    auto asWritten = [](double d) { return ReadDouble(NumToText(d)); };
    auto asWrittenF = [](double d) { return ReadDouble(FloatToText(static_cast<float>(d))); };
    for (Vec3d& v : e.vertices) v = Vec3d(asWritten(v.x), asWritten(v.y), asWritten(v.z));
    for (Vec3d& n : e.normals) n = Vec3d(asWrittenF(n.x), asWrittenF(n.y), asWrittenF(n.z));
    for (Vec2d& t : e.texCoords) t = Vec2d(asWrittenF(t.u), asWrittenF(t.v));
    if (!e.texture.empty()) e.SetColor(-1);
    e.SetColor(e.color == -1 && e.texture.empty() ? 0xFFFFFF : e.color);
    Pack(e);
    expected.push_back(e);
  }
  ASSERT_EQ(back.size(), expected.size());
  for (size_t i = 0; i < back.size(); ++i) {
    SCOPED_TRACE(i);
    const Gons& e = expected[i];
    EXPECT_EQ(back[i].name, e.name);
    EXPECT_EQ(back[i].color, e.color);
    EXPECT_EQ(back[i].texture, e.texture);
    EXPECT_EQ(back[i].faces, e.faces);
    EXPECT_EQ(back[i].lines, e.lines);
    EXPECT_EQ(back[i].texCoords, e.texCoords);
    EXPECT_EQ(back[i].normals, e.normals);
    EXPECT_EQ(back[i].vertices, e.vertices);
  }
}

}  // namespace

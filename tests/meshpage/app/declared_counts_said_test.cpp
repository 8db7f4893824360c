// Files that hold less than they declare, through reader selection: the
// line that says how many of how many were read comes once per file, also
// when a file that gives no model reaches its reader a second time (by its
// content after its extension, or as the last resort), and names a file
// unpacked from an archive by where it was unpacked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "meshpage/app/reader_selection.h"
#include "tests/meshpage/readers_bin/chunk_bytes_3ds.h"
#include "tests/support/binary_stl.h"
#include "tests/support/env_var.h"
#include "tests/support/said_lines.h"
#include "tests/support/scratch.h"
#include "tests/support/zip_writer.h"

namespace {

// The lines said about counts ("... read, the file ...").
std::vector<std::string> CountLines(const std::vector<std::string>& said) {
  std::vector<std::string> out;
  for (const std::string& line : said)
    if (line.find(" read, the file ") != std::string::npos) out.push_back(line);
  return out;
}

TEST(DeclaredCountsSaid, OncePerFileThatReachesItsReaderTwice) {
  testsupport::Scratch scratch;
  // A binary STL header that reads as text, counting 3 triangles with none there.
  std::string stl = testsupport::BinaryStl({});
  stl.replace(0, 5, "solid");
  stl[80] = 3;
  stl += std::string(10, 'x');
  struct Case {
    const char* file;
    std::string content;
    const char* said;  // before ": <path>"
  } cases[] = {
      {"cut.mqo", "Metasequoia Document\r\nFormat Text Ver 1.0\r\nObject \"o\" {\r\n\tvertex 4 {\r\n\t\t0 0 0\r\n",
       "0 of 4 vertices read, the file holds fewer than it declares"},
      {"cut.ac", "AC3Db\nOBJECT world\nkids 2\n", "0 of 2 objects read, the file ends before the rest"},
      {"cut.stl", stl, "0 of 3 triangles read, the file ends before the rest"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    scratch.Write(c.file, c.content);
    ImportReport report;
    const testsupport::Said said =
        testsupport::SaidBy([&] { EXPECT_TRUE(ImportModel(scratch.Join(c.file), {}, &report).empty()); });
    EXPECT_EQ(CountLines(said.stream),
              std::vector<std::string>{"meshpage: " + std::string(c.said) + ": " + scratch.Join(c.file)});
    EXPECT_EQ(report.failure, ImportFailure::kNothingRead);
  }
}

// Every reader that says how many of how many says the count the file
// writes: near and beyond 2^31 and 2^32 (no count is narrowed to 16 or 32
// bits, or clamped to a signed int), and beyond 64 bits as such.
TEST(DeclaredCountsSaid, CountsAreSaidAsWritten) {
  testsupport::Scratch scratch;
  const std::string ply = "ply\nformat ascii 1.0\nelement vertex 4000000000\nproperty float x\nproperty float y\n"
                          "property float z\nelement face 4294967295\nproperty list uchar int vertex_indices\n"
                          "end_header\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n";
  std::string stl = testsupport::BinaryStl({{0, 0, 0, 1, 0, 0, 0, 1, 0}});
  stl[83] = '\x80';  // the count 0x80000001
  const std::string mqo = "Metasequoia Document\r\nFormat Text Ver 1.0\r\nMaterial 2147483648 {\r\n\"m\"\r\n}\r\n"
                          "Object \"o\" {\r\n\tvertex 4294967296 {\r\n\t\t0 0 0\r\n\t\t1 0 0\r\n\t\t0 1 0\r\n\t}\r\n"
                          "\tface 99999999999999999999 {\r\n\t\t3 V(0 1 2)\r\n\t}\r\n}\r\nEof\r\n";
  const std::string ac = "AC3Db\nOBJECT world\nkids 4294967296\nOBJECT poly\nnumvert 2147483648\n0 0 0\n1 0 0\n0 1 0\n";
  auto qx3 = [](const char* vertices, const char* faces) {
    return "<?xml version=\"1.0\"?>\n<q_xml_3DS><_4D4D_MAIN3DS><_3D3D_EDIT3DS><_4000_OBJECT Name=\"o\">"
           "<_4100_TRIMESH><_4110_VERTEXL Count=\"" +
           std::string(vertices) +
           "\"><vPosition>0 0 0</vPosition><vPosition>1 0 0</vPosition><vPosition>0 1 0</vPosition>"
           "</_4110_VERTEXL><_4120_FACEL Count=\"" +
           faces +
           "\"><vIndex>0 1 2</vIndex><_4130_MATERIAL Name=\"\" Count=\"1\">0</_4130_MATERIAL></_4120_FACEL>"
           "</_4100_TRIMESH></_4000_OBJECT></_3D3D_EDIT3DS></_4D4D_MAIN3DS></q_xml_3DS>\n";
  };
  const std::string dae =
      "<?xml version=\"1.0\"?>\n<COLLADA version=\"1.4.1\"><library_geometries><geometry id=\"g\"><mesh>"
      "<source id=\"p\"><float_array id=\"a\" count=\"9\">0 0 0 1 0 0 0 1 0</float_array><technique_common>"
      "<accessor source=\"#a\" count=\"3\" stride=\"3\"><param name=\"X\" type=\"float\"/>"
      "<param name=\"Y\" type=\"float\"/><param name=\"Z\" type=\"float\"/></accessor></technique_common></source>"
      "<vertices id=\"v\"><input semantic=\"POSITION\" source=\"#p\"/></vertices>"
      "<triangles count=\"2147483648\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/><p>0 1 2</p>"
      "</triangles></mesh></geometry></library_geometries><library_visual_scenes><visual_scene id=\"s\"><node>"
      "<instance_geometry url=\"#g\"/></node></visual_scene></library_visual_scenes>"
      "<scene><instance_visual_scene url=\"#s\"/></scene></COLLADA>\n";
  const std::string qpl = "C,4294967296,2\n0,0,0\n1,0,0\n";
  // A root whose length runs to 2^32 - 1, holding one triangle.
  const std::string threeds = threeds::ChunkWithLength(
      0x4D4D, 0xFFFFFFFF,
      threeds::Edit(threeds::Object("o", threeds::VertexListChunk({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}) +
                                             threeds::FaceListChunk({{0, 1, 2}}, {}))));
  const std::string beyond = "more than 18446744073709551615";
  struct Case {
    const char* file;
    std::string content;
    std::string said;  // before ": <path>"
  } cases[] = {
      {"big.ply", ply, "4 of 4000000000 vertices and 0 of 4294967295 faces read, the file ends before the rest"},
      {"big.stl", stl, "1 of 2147483649 triangles read, the file ends before the rest"},
      {"big.mqo", mqo,
       "1 of 2147483648 materials, 3 of 4294967296 vertices and 1 of " + beyond +
           " faces read, the file holds fewer than it declares"},
      {"big.ac", ac, "1 of 4294967296 objects and 3 of 2147483648 vertices read, the file ends before the rest"},
      {"big.qx3", qx3("70000", "4294967296"),
       "3 of 70000 vertices and 1 of 4294967296 faces read, the file holds fewer than it declares"},
      {"beyond.qx3", qx3("18446744073709551616", "1"),
       "3 of " + beyond + " vertices read, the file holds fewer than it declares"},
      {"big.dae", dae, "1 of 2147483648 faces read, the file holds fewer than it declares"},
      {"big.qpl", qpl, "2 of 8589934592 control points read, the file ends before the rest"},
      {"big.3ds", threeds,
       std::to_string(threeds.size()) + " of 4294967295 bytes read, the file ends before the rest"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    scratch.Write(c.file, c.content);
    const testsupport::Said said = testsupport::SaidBy([&] { ImportModel(scratch.Join(c.file)); });
    EXPECT_EQ(CountLines(said.stream), std::vector<std::string>{"meshpage: " + c.said + ": " + scratch.Join(c.file)});
  }
}

TEST(DeclaredCountsSaid, AFileUnpackedFromAnArchiveIsNamedWhereItWasUnpacked) {
  testsupport::Scratch scratch;
  testsupport::EnvVar noTools("PATH", "");  // the built-in unpacking
  std::string cut = testsupport::BinaryStl({{0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 0, 1, 1, 0, 1, 0, 1, 1}});
  cut[80] = 7;
  scratch.Write("cut.zip", testsupport::MakeZip({testsupport::ZipFile("in/cut.stl", cut)}));
  GonsA model;
  const testsupport::Said said = testsupport::SaidBy([&] { model = ImportModel(scratch.Join("cut.zip")); });
  ASSERT_EQ(model.size(), 1u);
  EXPECT_EQ(model[0].faces.size(), 2u);
  const std::vector<std::string> lines = CountLines(said.stream);
  ASSERT_EQ(lines.size(), 1u) << testing::PrintToString(said.stream);
  const std::string head = "meshpage: 2 of 7 triangles read, the file ends before the rest: " + scratch.Join("tmp/");
  EXPECT_EQ(lines[0].substr(0, head.size()), head);
  EXPECT_TRUE(lines[0].ends_with("/cut.zip/in/cut.stl")) << lines[0];
}

}  // namespace

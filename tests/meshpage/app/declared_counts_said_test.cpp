// Files that hold less than they declare, through reader selection: the
// line that says how many of how many were read comes once per file, also
// when a file that gives no model reaches its reader a second time (by its
// content after its extension, or as the last resort), and names a file
// unpacked from an archive by where it was unpacked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "meshpage/app/reader_selection.h"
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

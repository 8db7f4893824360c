// meshpage from its prompt to the files on disk: models chosen on standard
// input, the output folder with the ".qmo", the textures and the page, the
// template, and the explorer request (a recording opener).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <iostream>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lib/files/paths.h"
#include "lib/folders/folders.h"
#include "lib/text/strings.h"
#include "meshpage/app/front_end.h"
#include "meshpage/app/page_writer.h"
#include "meshpage/app/reader_selection.h"
#include "meshpage/io/obj_writer.h"
#include "meshpage/readers_text/obj.h"
#include "meshpage/readers_xml/model_dump.h"
#include "platform/clock.h"
#include "platform/text_codec.h"
#include "tests/meshpage/readers_bin/chunk_bytes_3ds.h"
#include "tests/support/dialog_streams.h"
#include "tests/support/env_var.h"
#include "tests/support/in_folder.h"
#include "tests/support/locale.h"
#include "tests/support/meshpage/prompt_session.h"
#include "tests/support/occurrences.h"
#include "tests/support/read_file.h"
#include "tests/support/said_lines.h"
#include "tests/support/scratch.h"
#include "tests/support/time_zone.h"
#include "tests/support/tool_path.h"
#include "tests/support/whole_file.h"
#include "tests/support/zip_writer.h"

namespace {

using testsupport::ReadWholeFile;

namespace fs = std::filesystem;

void Replace(std::string& text, const std::string& from, const std::string& to) {
  if (from.empty()) return;
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// Faces and the vertex box of a written ".qmo".
struct QmoFigures;

class EndToEnd : public testsupport::PromptSession {
 protected:
  // Every file below the work folder, relative, sorted.
  std::vector<std::string> Files() const {
    std::vector<std::string> out;
    if (!fs::exists(Work())) return out;
    for (const auto& e : fs::recursive_directory_iterator(Work()))
      if (e.is_regular_file()) out.push_back(fs::relative(e.path(), Work()).string());
    std::sort(out.begin(), out.end());
    return out;
  }

  // A written file with the run's own values (scratch folder, build stamps)
  // replaced by names, so it can be compared with a committed golden file.
  std::string Normalized(const fs::path& p) const {
    const ObjStamps stamps = BuildObjStamps();
    // Line by line: the source and the build stamps can be the same text.
    std::string text;
    std::istringstream lines(ReadWholeFile(p));
    for (std::string line; std::getline(lines, line);) {
      if (line.find("OBJ Exporter") != std::string::npos) Replace(line, stamps.sourceTime, "@SOURCE_TIME@");
      if (line.find("EXE") != std::string::npos) {
        Replace(line, stamps.buildDate + " " + stamps.buildTime, "@BUILD_DATE@ @BUILD_TIME@");
        Replace(line, stamps.programPath, "@PROGRAM@");
      }
      text += line + (lines.eof() ? "" : "\n");
    }
    Replace(text, scratch_.path(), "@SCRATCH@");
    Replace(text, std::string(TW_SOURCE_DIR), "@SOURCE@");
    return text;
  }

  void ExpectGolden(const fs::path& written, const std::string& golden) const {
    const fs::path file = fs::path(TW_SOURCE_DIR) / "tests/meshpage/app/golden/end_to_end" / golden;
    const std::string actual = Normalized(written);
    if (std::getenv("TW_UPDATE_GOLDEN")) {
      fs::create_directories(file.parent_path());
      std::ofstream(file, std::ios::binary) << actual;
    }
    EXPECT_EQ(actual, ReadWholeFile(file)) << "golden file " << golden;
  }

  // Writes the model file, converts it through the prompt in a fresh work
  // folder and expects the ".qmo", the page and the template; the figures of
  // the ".qmo" written.
  QmoFigures ConvertOne(const std::string& file, const std::string& content);

};

const std::string kSamples = std::string(TW_SOURCE_DIR) + "/samples/";

TEST_F(EndToEnd, TexturedCubeFromThePrompt) {
  Run(kSamples + "textured_cube/textured_cube.obj\n");
  const std::vector<std::string> expected = {
      "20261214/123456/checker.png",
      "20261214/123456/textured_cube.html",
      "20261214/123456/textured_cube.qmo",
      "w_Conf/three_js_2021_08.html",
  };
  EXPECT_EQ(Files(), expected);
  const fs::path out = Work() / "20261214/123456";
  ExpectGolden(out / "textured_cube.qmo", "textured_cube.qmo");
  ExpectGolden(out / "textured_cube.html", "textured_cube.html");
  EXPECT_EQ(ReadWholeFile(out / "checker.png"), ReadWholeFile(kSamples + "textured_cube/checker.png"));

  // The byte-order mark is in the model text only; every line ends in CR LF.
  const std::string qmo = ReadWholeFile(out / "textured_cube.qmo");
  const std::string page = ReadWholeFile(out / "textured_cube.html");
  const std::string tmpl = ReadWholeFile(Work() / "w_Conf/three_js_2021_08.html");
  EXPECT_EQ(qmo.rfind("\xEF\xBB\xBF", 0), 0u);
  EXPECT_NE(page.rfind("\xEF\xBB\xBF", 0), 0u);
  for (const std::string* text : {&qmo, &page, &tmpl}) {
    for (size_t i = 0; i < text->size(); ++i) {
      if ((*text)[i] == '\n') {
        ASSERT_TRUE(i > 0 && (*text)[i - 1] == '\r') << "bare LF at " << i;
      }
    }
  }
  // The template: 54 lines, ending in two CR LF pairs.
  size_t lines = 0;
  for (size_t at = tmpl.find("\r\n"); at != std::string::npos; at = tmpl.find("\r\n", at + 2)) ++lines;
  EXPECT_EQ(lines, 54u);
  EXPECT_EQ(tmpl.substr(tmpl.size() - 4), "\r\n\r\n");

  // The explorer was asked to show the output folder.
  EXPECT_EQ(ReadWholeFile(scratch_.Join("opened.txt")), out.string() + "\n");
}

// The program takes the user's locale at start; one with a decimal comma
// changes nothing in the files it writes.
TEST_F(EndToEnd, TheSameFilesUnderALocaleWithADecimalComma) {
  testsupport::ScopedLocale restore("C");
  {
    testsupport::ScopedLocale german;
    ASSERT_TRUE(german.ok()) << german.missing();
  }
  testsupport::EnvVar lang("LC_ALL", testsupport::kCommaLocale);
  Run(kSamples + "textured_cube/textured_cube.obj\n");
  ASSERT_EQ(std::localeconv()->decimal_point, std::string(","));  // the program's own setting
  const fs::path out = Work() / "20261214/123456";
  ExpectGolden(out / "textured_cube.qmo", "textured_cube.qmo");
  ExpectGolden(out / "textured_cube.html", "textured_cube.html");
}

// The files of the house sample and then the textured cube, converted in the
// same second.
const std::vector<std::string> kHouseThenCube = {
    "20261214/123456/house.html",
    "20261214/123456/house.qmo",
    "20261214/123456_1/checker.png",
    "20261214/123456_1/textured_cube.html",
    "20261214/123456_1/textured_cube.qmo",
    "w_Conf/three_js_2021_08.html",
};

TEST_F(EndToEnd, SeveralModelsThenCancel) {
  // Two models in the same second get their own folders; the empty line ends
  // the program before the third.
  const std::string err = Run(kSamples + "house/house.obj\n" + kSamples + "textured_cube/textured_cube.obj\n\n" +
                              kSamples + "house/house.obj\n");
  EXPECT_EQ(Files(), kHouseThenCube);
  ExpectGolden(Work() / "20261214/123456/house.qmo", "house.qmo");
}

// A name code page 932 cannot hold is reported and skipped: the session goes
// on with the next line, and an argument is not dropped silently either.
TEST_F(EndToEnd, NamesCodePage932CannotHoldAreReportedAndSkipped) {
  scratch_.Write("here/caf\xC3\xA9.obj", "v 0 0 0\n");
  testsupport::InFolder cwd(scratch_.Join("here"));
  testing::internal::CaptureStderr();
  // The name skipped gave no output: the status says so.
  const std::string prompt =
      Run("caf\xC3\xA9.obj\n" + kSamples + "house/house.obj\n", {"caf\xC3\xA9.stl", "plain.obj"}, 1);
  const std::string err = testing::internal::GetCapturedStderr();
  const std::vector<std::string> expected = {
      "20261214/123456/house.html",
      "20261214/123456/house.qmo",
      "w_Conf/three_js_2021_08.html",
  };
  EXPECT_EQ(Files(), expected);
  // The argument is no conversion: its line has no "nothing written".
  EXPECT_NE(err.find("meshpage: the argument cannot be held in code page 932: caf\xC3\xA9.stl\n"), std::string::npos)
      << err;
  EXPECT_NE(err.find("meshpage: the name cannot be held in code page 932, nothing written: " +
                     fs::current_path().string() + "/caf\xC3\xA9.obj\n"),
            std::string::npos)
      << err;
  EXPECT_EQ(err.find("plain.obj"), std::string::npos) << err;
}

TEST_F(EndToEnd, ModelWithoutExtentCreatesNothing) {
  scratch_.Write("point.obj", "v 1 2 3\nv 1 2 3\nf 1 2 1\n");
  scratch_.Write("empty.obj", "");
  testing::internal::CaptureStderr();
  Run(scratch_.Join("point.obj") + "\n" + scratch_.Join("empty.obj") + "\n" + scratch_.Join("missing.obj") + "\n", {}, 1);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(Files(), std::vector<std::string>{});
  EXPECT_FALSE(fs::exists(scratch_.Join("opened.txt")));
}

// Each file that gives no output gets one line on the error stream, its
// reason and its path, and writes nothing; the exit status says so.
TEST_F(EndToEnd, AFileThatGivesNoOutputSaysWhy) {
  const std::string points = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
  const std::string plyHeader = "element vertex 3\nproperty float x\nproperty float y\nproperty float z\nend_header\n";
  const std::string gzip = std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10) + "compressed";
  const std::string x3d = "<?xml version=\"1.0\"?>\n<X3D><Scene>";
  // Under a Transform that would move it: no transform stands above a shape drawn.
  const std::string strip = x3d + "<Transform translation=\"0 0 5\"><Shape><IndexedTriangleSet index=\"0 1 2\">"
                                  "<Coordinate point=\"0 0 0 1 0 0 0 1 0\"/></IndexedTriangleSet></Shape></Transform>"
                                  "</Scene></X3D>\n";
  const std::string boxes = x3d + "<Shape><Box/></Shape><Shape><Box/></Shape></Scene></X3D>\n";
  const std::string dot = x3d + "<Shape><IndexedFaceSet coordIndex=\"0 1 2\"><Coordinate point=\"1 1 1 1 1 1 1 1 1\"/>"
                                "</IndexedFaceSet></Shape><Shape><Box/></Shape></Scene></X3D>\n";
  // A COLLADA archive whose root document places another document's geometry.
  const std::string daeHead = "<?xml version=\"1.0\"?>\n<COLLADA><asset><up_axis>Z_UP</up_axis></asset>";
  const std::string world =
      daeHead + "<library_geometries><geometry id=\"g\"><mesh><source id=\"p\"><float_array>0 0 0 1 0 0 0 1 0"
                "</float_array><technique_common><accessor stride=\"3\"/></technique_common></source><vertices id=\"v\">"
                "<input semantic=\"POSITION\" source=\"#p\"/></vertices><triangles count=\"1\"><input semantic=\"VERTEX\" "
                "source=\"#v\" offset=\"0\"/><p>0 1 2</p></triangles></mesh></geometry></library_geometries></COLLADA>\n";
  const std::string root = daeHead + "<library_visual_scenes><visual_scene id=\"s\"><node><instance_geometry "
                                     "url=\"./world.dae#g\"/></node></visual_scene></library_visual_scenes></COLLADA>\n";
  const std::string nosurf = "AC3Db\nMATERIAL \"red\" rgb 1 0 0  amb 0.2 0.2 0.2  emis 0 0 0  spec 0.5 0.5 0.5  shi 10  trans 0\n"
                             "OBJECT world\nkids 1\nOBJECT poly\nname \"box\"\nnumvert 3\n0 0 0\n1 0 0\n0 1 0\n"
                             "numsurf 0\nkids 0\n";
  const struct Case {
    const char* file;
    std::string content;  // the file holds this; "missing", "folder", "loop", "locked", "huge" make those
    const char* reason;
  } cases[] = {
      {"missing.stl", "missing", "not found"},
      {"folder.obj", "folder", "not readable (not a file)"},
      {"loop.obj", "loop", "not readable"},
      {"locked.obj", "locked", "not readable"},
      {"huge.stl", "huge", "not readable (4 GiB or larger)"},
      {"empty.obj", "", "nothing to draw (the file is empty)"},
      {"points.obj", points, "no model read from it (no faces or lines that the OBJ reader reads)"},
      {"points.ply", "ply\nformat ascii 1.0\n" + plyHeader + "0 0 0\n1 0 0\n0 1 0\n",
       "no model read from it (no faces or lines that the PLY reader reads)"},
      {"binary.ply", "ply\nformat binary_little_endian 1.0\n" + plyHeader + std::string(36, '\0'),
       "no model read from it (binary PLY is not read, only ASCII PLY)"},
      {"big.ply", "ply\r\nformat binary_big_endian 1.0\r\n" + plyHeader + std::string(36, '\0'),
       "no model read from it (binary PLY is not read, only ASCII PLY)"},
      {"horses.zip",
       testsupport::MakeZip({testsupport::ZipFile(
           "scans/horse.ply", "ply\nformat binary_little_endian 1.0\n" + plyHeader + std::string(36, '\0'))}),
       "no model read from it (horse.ply is a binary PLY, only ASCII PLY is read)"},
      {"plan.zip", testsupport::MakeZip({testsupport::ZipFile("plan.dxf", "0\nSECTION\n0\nEOF\n")}),
       "no model read from it (plan.dxf is in a format that is not read)"},
      {"scan.qg3", std::string("\x01\x02\0\0", 4), "no model read from it (.qg3 files are not read)"},
      {"notes.txt", "a shopping list\n", "no model read from it (its format is not read)"},
      {"nurbs.x3d", "<?xml version=\"1.0\"?>\n<X3D><Scene><Shape><NurbsPatchSurface/></Shape></Scene></X3D>\n",
       "no model read from it (left out (only IndexedFaceSet and IndexedLineSet shapes are read, USE is not "
       "followed): 1 NurbsPatchSurface)"},
      {"nothing.zip", testsupport::MakeZip({testsupport::ZipFile("readme.txt", "no model here")}),
       "no model read from it (nothing in the archive is read as a model)"},
      {"scene.wrz", gzip, "no model read from it (gzip-compressed files are not read)"},
      {"scene.x3d", gzip, "no model read from it (gzip-compressed files are not read)"},
      {"scenes.zip", testsupport::MakeZip({testsupport::ZipFile("scenes/scene.wrl", gzip)}),
       "no model read from it (scene.wrl is gzip-compressed and is not read)"},
      // What a reader left out is the reason, in the one line, also when its
      // model holds points and nothing drawn, or lies inside an archive.
      {"strip.x3d", strip, "no model read from it (left out (only IndexedFaceSet and IndexedLineSet shapes are read, "
                           "USE is not followed): 1 IndexedTriangleSet)"},
      {"boxes.zip", testsupport::MakeZip({testsupport::ZipFile("boxes.x3d", boxes)}),
       "no model read from it (boxes.x3d: left out (only IndexedFaceSet and IndexedLineSet shapes are read, USE is not "
       "followed): 2 Box)"},
      {"scene.zae", testsupport::MakeZip({testsupport::ZipFile("scene.dae", root), testsupport::ZipFile("world.dae", world)}),
       "no model read from it (scene.dae: left out (other documents are not read): 1 instance_geometry of world.dae)"},
      {"dot.x3d", dot, "nothing to draw (all its vertices lie on one point; left out (only IndexedFaceSet and "
                       "IndexedLineSet shapes are read, USE is not followed): 1 Box)"},
      {"nosurf.ac", nosurf, "nothing to draw (no faces or lines)"},
      {"point.obj", "v 1 2 3\nv 1 2 3\nf 1 2 1\n", "nothing to draw (all its vertices lie on one point)"},
      // Faces of two corners the model text does not write as faces.
      {"edges.obj", points + "f 1 2\nf 2 3\n", "nothing to draw (no faces or lines)"},
  };
  testsupport::EnvVar noTools("PATH", "");
  for (const Case& c : cases) {
    const std::string path = scratch_.Join(c.file);
    if (c.content == "folder") {
      fs::create_directories(path);
    } else if (c.content == "loop") {
      fs::create_symlink(c.file, path);
    } else if (c.content == "locked") {
      if (geteuid() == 0) continue;  // root reads it all the same
      scratch_.Write(c.file, points + "f 1 2 3\n");
      chmod(path.c_str(), 0);
    } else if (c.content == "huge") {
      std::ofstream(path, std::ios::binary).close();
      std::error_code error;
      fs::resize_file(path, uint64_t{4} << 30, error);  // sparse
      if (error) continue;
    } else if (c.content != "missing") {
      scratch_.Write(c.file, c.content);
    }
    fs::remove_all(Work());
    testing::internal::CaptureStderr();
    Run(path + "\n", {}, 1);
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string line = "meshpage: " + std::string(c.reason) + ", nothing written: " + path + "\n";
    EXPECT_NE(err.find(line), std::string::npos) << c.file << "\n" << err;
    EXPECT_EQ(err.find("nothing written"), err.rfind("nothing written")) << c.file << "\n" << err;
    // What was left out stands in that line, not in one of its own.
    EXPECT_EQ(err.find("meshpage: left out"), std::string::npos) << c.file << "\n" << err;
    EXPECT_FALSE(fs::exists(Work() / "20261214")) << c.file;
    EXPECT_FALSE(fs::exists(scratch_.Join("opened.txt"))) << c.file;
    if (c.content == "huge") fs::remove(path);
  }
}

// The session goes on after a file that gives no output; only the status
// at the end tells. A run of files that were all written ends with 0.
TEST_F(EndToEnd, AFailureDoesNotEndTheSession) {
  scratch_.Write("empty.obj", "");
  testing::internal::CaptureStderr();
  Run(scratch_.Join("missing.obj") + "\n" + kSamples + "house/house.obj\n" + scratch_.Join("empty.obj") + "\n" + kSamples +
          "textured_cube/textured_cube.obj\n",
      {}, 1);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Files(), kHouseThenCube);
  EXPECT_NE(err.find("meshpage: not found, nothing written: " + scratch_.Join("missing.obj") + "\n"), std::string::npos)
      << err;
  EXPECT_NE(err.find("meshpage: nothing to draw (the file is empty), nothing written: " + scratch_.Join("empty.obj") + "\n"),
            std::string::npos)
      << err;

  testing::internal::CaptureStderr();
  Run(kSamples + "house/house.obj\n", {}, 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr().find("nothing written"), std::string::npos);
}

// A conversion whose model text cannot be written ends without its output,
// and the status says so: a name of 255 bytes is one the system holds, and
// with the ".qmo" in place of its short extension it is one it does not.
TEST_F(EndToEnd, AModelNotWrittenSetsTheStatus) {
  const std::string name = std::string(253, 'm') + ".s";
  scratch_.Write(name, "solid t\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nendloop\n"
                       "endfacet\nendsolid t\n");
  testing::internal::CaptureStderr();
  Run(scratch_.Join(name) + "\n", {}, 1);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("meshpage: model not written: "), std::string::npos) << err;
  // No page for a model that is not there, and no folder left for it, nor opened.
  EXPECT_EQ(err.find("meshpage: page not written: "), std::string::npos) << err;
  EXPECT_EQ(Files(), std::vector<std::string>{});
  EXPECT_FALSE(fs::exists(Work() / "20261214/123456"));
  EXPECT_FALSE(scratch_.Exists("opened.txt"));
}

TEST_F(EndToEnd, RerunRescuesThePage) {
  Run(kSamples + "house/house.obj\n");
  // The same second again: a fresh folder, so the first page stays.
  Run(kSamples + "house/house.obj\n");
  const fs::path page = Work() / "20261214/123456/house.html";
  EXPECT_TRUE(fs::exists(page));
  EXPECT_TRUE(fs::exists(Work() / "20261214/123456_1/house.html"));
  // A page written again in place is first copied to the rescue folder.
  std::ofstream(page, std::ios::binary) << "old page";
  ASSERT_TRUE(Export_HTML(ChangeExt(page.string(), "qmo"), Box3d(Vec3d{0, 0, 0}, Vec3d{1, 1, 1})));
  std::vector<std::string> rescued;
  const fs::path rescue = fs::path(scratch_.Join("tmp")) / "Rescue";
  for (const auto& e : fs::recursive_directory_iterator(rescue))
    if (e.is_regular_file()) rescued.push_back(ReadWholeFile(e.path()));
  EXPECT_EQ(rescued, std::vector<std::string>{"old page"});
  EXPECT_NE(ReadWholeFile(page), "old page");
}

// ---- XML model formats through the prompt ----

struct QmoFigures {
  size_t faces = 0;
  Vec3d min{1e300, 1e300, 1e300}, max{-1e300, -1e300, -1e300};
};

QmoFigures ReadQmoFigures(const fs::path& p) {
  QmoFigures out;
  std::istringstream lines(ReadWholeFile(p));
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("f ", 0) == 0) ++out.faces;
    if (line.rfind("v ", 0) != 0) continue;
    std::istringstream numbers(line.substr(2));
    Vec3d v;
    numbers >> v.x >> v.y >> v.z;
    out.min = out.min.Min(v);
    out.max = out.max.Max(v);
  }
  return out;
}

QmoFigures EndToEnd::ConvertOne(const std::string& file, const std::string& content) {
  scratch_.Write(file, content);
  fs::remove_all(Work());
  Run(scratch_.Join(file) + "\n");
  const std::string title = fs::path(file).stem().string();
  const std::vector<std::string> expected = {
      "20261214/123456/" + title + ".html",
      "20261214/123456/" + title + ".qmo",
      "w_Conf/three_js_2021_08.html",
  };
  EXPECT_EQ(Files(), expected) << file;
  return ReadQmoFigures(Work() / ("20261214/123456/" + title + ".qmo"));
}

// "1 face", "2 faces": a count as the lines say it.
std::string Faces(size_t n) { return std::to_string(n) + (n == 1 ? " face" : " faces"); }

// A box 2 x 1 x 0.5 (metres in X3D) as twelve triangles, and as NXR text.
const char kBoxPoints[] = "0 0 0 2 0 0 2 1 0 0 1 0 0 0 0.5 2 0 0.5 2 1 0.5 0 1 0.5";
const char kBoxTriangles[] =
    "0 2 1 -1 0 3 2 -1 4 5 6 -1 4 6 7 -1 0 1 5 -1 0 5 4 -1 1 2 6 -1 1 6 5 -1 2 3 7 -1 2 7 6 -1 3 0 4 -1 3 4 7 -1";

std::string BoxX3d() {
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE X3D PUBLIC \"ISO//Web3D//DTD X3D 3.2//EN\" "
                     "\"x3d-3.2.dtd\">\n<X3D version=\"3.2\">\n<Scene>\n"
                     "<Transform><Shape DEF=\"box\"><Appearance><Material diffuseColor=\"1 0 0\"/></Appearance>\n"
                     "<IndexedFaceSet coordIndex=\"") +
         kBoxTriangles + "\">\n<Coordinate point=\"" + kBoxPoints +
         "\"/></IndexedFaceSet></Shape></Transform>\n</Scene>\n</X3D>\n";
}

std::string BoxNxr() {
  std::string indices;
  std::istringstream in(kBoxTriangles);
  for (int i; in >> i;)
    if (i >= 0) indices += std::to_string(i + 1) + " ";
  return std::string("<?xml version=\"1.0\"?>\n<nxr>\n<geometry name=\"box\">\n<coords>") + kBoxPoints +
         "</coords>\n<indices>" + indices + "</indices>\n</geometry>\n</nxr>\n";
}

TEST_F(EndToEnd, XmlFormatsByExtensionAndByRootElement) {
  struct Case {
    const char* file;
    std::string content;
    double scale;  // X3D is in metres, written in millimetres
  };
  const Case cases[] = {
      {"box.x3d", BoxX3d(), 1000},
      {"x3d_as.xml", BoxX3d(), 1000},
      {"box.nxr", BoxNxr(), 1},
      {"nxr_as.txt", BoxNxr(), 1},
  };
  for (const Case& c : cases) {
    // The quarter turn the reader gives is taken back by the writer.
    const QmoFigures q = ConvertOne(c.file, c.content);
    EXPECT_EQ(q.faces, 12u) << c.file;
    EXPECT_EQ(q.min, Vec3d(0, 0, 0)) << c.file;
    EXPECT_EQ(q.max, Vec3d(2 * c.scale, 1 * c.scale, 0.5 * c.scale)) << c.file;
  }
}

// The same box as a 3DS file and as qx3 text: two groups of six triangles,
// a red material and one with a texture named in capitals.
std::vector<uint16_t> BoxCorners() {
  std::vector<uint16_t> corners;
  std::istringstream in(kBoxTriangles);
  for (int i; in >> i;)
    if (i >= 0) corners.push_back(static_cast<uint16_t>(i));
  return corners;
}

std::vector<std::vector<float>> BoxPoints() {
  std::vector<std::vector<float>> points;
  std::istringstream in(kBoxPoints);
  for (float x, y, z; in >> x >> y >> z;) points.push_back({x, y, z});
  return points;
}

std::string Box3ds() {
  using namespace threeds;
  const std::vector<uint16_t> c = BoxCorners();
  std::vector<Triangle> faces;
  for (size_t i = 0; i + 2 < c.size(); i += 3) faces.push_back({c[i], c[i + 1], c[i + 2]});
  std::vector<std::vector<float>> map;
  for (const auto& p : BoxPoints()) map.push_back({p[0] / 2, p[1]});
  const std::string mesh = VertexListChunk(BoxPoints()) + MapListChunk(map) +
                           FaceListChunk(faces, {{"red", {0, 1, 2, 3, 4, 5}}, {"checker", {6, 7, 8, 9, 10, 11}}});
  return Main(Edit(Material("red", 255, 0, 0) + Material("checker", 0, 0, 255, "CHECKER.PNG") + Object("box", mesh)));
}

std::string BoxQx3() {
  std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<q_xml_3DS>\n<_4D4D_MAIN3DS>\n<_3D3D_EDIT3DS>\n"
      "<_AFFF_MATERIAL><_A000_MAT_NAME01>red</_A000_MAT_NAME01><_A020_MAT_DIFFUSE><_0011_COL_TRU>255 0 0"
      "</_0011_COL_TRU></_A020_MAT_DIFFUSE></_AFFF_MATERIAL>\n"
      "<_AFFF_MATERIAL><_A000_MAT_NAME01>checker</_A000_MAT_NAME01><_A020_MAT_DIFFUSE><_0011_COL_TRU>0 0 255"
      "</_0011_COL_TRU></_A020_MAT_DIFFUSE><_A200_MAT_TEXMAP><_A300_MAT_MAPNAME>CHECKER.PNG</_A300_MAT_MAPNAME>"
      "</_A200_MAT_TEXMAP></_AFFF_MATERIAL>\n<_4000_OBJECT Name=\"box\">\n<_4100_TRIMESH>\n<_4110_VERTEXL Count=\"8\">";
  for (const auto& p : BoxPoints())
    text += "<vPosition>" + std::to_string(p[0]) + " " + std::to_string(p[1]) + " " + std::to_string(p[2]) + "</vPosition>";
  text += "</_4110_VERTEXL>\n<_4140_MAPPINGCOORS Count=\"8\">";
  for (const auto& p : BoxPoints()) text += "<tPosition>" + std::to_string(p[0] / 2) + " " + std::to_string(p[1]) + "</tPosition>";
  text += "</_4140_MAPPINGCOORS>\n<_4120_FACEL Count=\"12\">";
  const std::vector<uint16_t> c = BoxCorners();
  for (size_t i = 0; i + 2 < c.size(); i += 3)
    text += "<vIndex>" + std::to_string(c[i]) + " " + std::to_string(c[i + 1]) + " " + std::to_string(c[i + 2]) + "</vIndex>";
  text += "<_4130_MATERIAL Name=\"red\" Count=\"6\">0 1 2 3 4 5</_4130_MATERIAL>"
          "<_4130_MATERIAL Name=\"checker\" Count=\"6\">6 7 8 9 10 11</_4130_MATERIAL>\n"
          "</_4120_FACEL>\n</_4100_TRIMESH>\n</_4000_OBJECT>\n</_3D3D_EDIT3DS>\n</_4D4D_MAIN3DS>\n</q_xml_3DS>\n";
  return text;
}

TEST_F(EndToEnd, ThreeDsAndQx3ByExtensionAndByRootElement) {
  struct Case {
    const char* file;
    std::string content;
  };
  const Case cases[] = {
      {"box.3ds", Box3ds()},
      {"box.qx3", BoxQx3()},
      {"qx3_as.xml", BoxQx3()},
  };
  fs::copy_file(kSamples + "textured_cube/checker.png", scratch_.Join("checker.png"));
  for (const Case& c : cases) {
    scratch_.Write(c.file, c.content);
    fs::remove_all(Work());
    Run(scratch_.Join(c.file) + "\n");
    const std::string title = fs::path(c.file).stem().string();
    std::vector<std::string> expected = {
        "20261214/123456/checker.png",
        "20261214/123456/" + title + ".html",
        "20261214/123456/" + title + ".qmo",
        "w_Conf/three_js_2021_08.html",
    };
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(Files(), expected) << c.file;
    // Neither reader turns the model: the writer's quarter turn about X maps
    // (x, y, z) to (x, z, -y).
    const fs::path qmoPath = Work() / ("20261214/123456/" + title + ".qmo");
    const QmoFigures q = ReadQmoFigures(qmoPath);
    EXPECT_EQ(q.faces, 12u) << c.file;
    for (const auto& [got, want] : {std::pair{q.min, Vec3d(0, 0, -1)}, std::pair{q.max, Vec3d(2, 0.5, 0)}}) {
      EXPECT_NEAR(got.x, want.x, 1e-9) << c.file;
      EXPECT_NEAR(got.y, want.y, 1e-9) << c.file;
      EXPECT_NEAR(got.z, want.z, 1e-9) << c.file;
    }
    const std::string qmo = ReadWholeFile(qmoPath);
    EXPECT_NE(qmo.find("newmtl red\r\nKd 1 0 0 #000000ff\r\n"), std::string::npos) << c.file;
    EXPECT_NE(qmo.find("newmtl checker\r\nmap_Kd checker.png\r\n"), std::string::npos) << c.file;
  }
}

// ---- Text model formats through the prompt ----

// The box of the XML formats as the text formats write it.
std::vector<Vec3d> BoxVectors() {
  std::vector<Vec3d> out;
  std::istringstream in(kBoxPoints);
  for (Vec3d v; in >> v.x >> v.y >> v.z;) out.push_back(v);
  return out;
}
std::vector<std::vector<int>> BoxTriangles() {
  std::vector<std::vector<int>> out(1);
  std::istringstream in(kBoxTriangles);
  for (int i; in >> i;) {
    if (i >= 0) out.back().push_back(i);
    else out.emplace_back();
  }
  out.pop_back();
  return out;
}

std::string BoxAc3d() {
  std::ostringstream out;
  out << "AC3Db\nMATERIAL \"red\" rgb 1 0 0  amb 0.2 0.2 0.2  emis 0 0 0  spec 0.5 0.5 0.5  shi 10  trans 0\n"
         "OBJECT world\nkids 1\nOBJECT poly\nname \"box\"\nnumvert 8\n";
  for (const Vec3d& v : BoxVectors()) out << v.x << " " << v.y << " " << v.z << "\n";
  out << "numsurf 12\n";
  for (const auto& t : BoxTriangles())
    out << "SURF 0x10\nmat 0\nrefs 3\n" << t[0] << " 0 0\n" << t[1] << " 1 0\n" << t[2] << " 0 1\n";
  out << "kids 0\n";
  return out.str();
}

std::string BoxPly() {
  std::ostringstream out;
  out << "ply\nformat ascii 1.0\ncomment a box\nelement vertex 8\nproperty float x\nproperty float y\n"
         "property float z\nproperty uchar red\nproperty uchar green\nproperty uchar blue\nelement face 12\n"
         "property list uchar int vertex_indices\nend_header\n";
  for (const Vec3d& v : BoxVectors()) out << v.x << " " << v.y << " " << v.z << " 255 0 0\n";
  for (const auto& t : BoxTriangles()) out << "3 " << t[0] << " " << t[1] << " " << t[2] << "\n";
  return out.str();
}

std::string BoxMqo() {
  std::ostringstream out;
  out << "Metasequoia Document\r\nFormat Text Ver 1.0\r\n\r\nScene {\r\n\tpos 0 0 1500\r\n}\r\n"
         "Material 1 {\r\n\t\"red\" shader(3) col(1.000 0.000 0.000 1.000) dif(0.800)\r\n}\r\n"
         "Object \"box\" {\r\n\tdepth 0\r\n\tvertex 8 {\r\n";
  for (const Vec3d& v : BoxVectors()) out << "\t\t" << v.x << " " << v.y << " " << v.z << "\r\n";
  out << "\t}\r\n\tface 12 {\r\n";
  for (const auto& t : BoxTriangles())
    out << "\t\t3 V(" << t[2] << " " << t[1] << " " << t[0] << ") M(0) UV(0 0 1 0 0 1)\r\n";
  out << "\t}\r\n}\r\nEof\r\n";
  return out.str();
}

TEST_F(EndToEnd, TextFormatsByExtensionAndByContent) {
  struct Case {
    const char* file;
    std::string content;
    Vec3d min, max;  // as written: the writer's turn back is the readers' turn, where they turn
  };
  const Case cases[] = {
      {"box.ac", BoxAc3d(), Vec3d(0, 0, 0), Vec3d(2, 1, 0.5)},
      {"ac3d_as.txt", BoxAc3d(), Vec3d(0, 0, 0), Vec3d(2, 1, 0.5)},
      // PLY files are found by their content only, whatever their extension.
      {"box.ply", BoxPly(), Vec3d(0, 0, -1), Vec3d(2, 0.5, 0)},
      {"ply_as.dat", BoxPly(), Vec3d(0, 0, -1), Vec3d(2, 0.5, 0)},
      {"box.mqo", BoxMqo(), Vec3d(0, 0, 0), Vec3d(2, 1, 0.5)},
      {"mqo_as.txt", BoxMqo(), Vec3d(0, 0, 0), Vec3d(2, 1, 0.5)},
  };
  for (const Case& c : cases) {
    const QmoFigures q = ConvertOne(c.file, c.content);
    EXPECT_EQ(q.faces, 12u) << c.file;
    EXPECT_EQ(q.min, c.min) << c.file;
    EXPECT_EQ(q.max, c.max) << c.file;
  }
}

// The same box as a 3MF model part: in centimetres, red and green halves from
// a colour group and a textured top through a texture-coordinate group
// (materials-extension style), or colours and a tex(...) colour with texture
// vertices (early style).
std::string BoxVertices3mf() {
  std::string out = "<vertices>";
  std::istringstream in(kBoxPoints);
  for (double x, y, z; in >> x >> y >> z;)
    out += "<vertex x=\"" + std::to_string(x / 10) + "\" y=\"" + std::to_string(y / 10) + "\" z=\"" +
           std::to_string(z / 10) + "\"/>";
  return out + "</vertices>";
}

std::string Box3mf(bool materialsExtension, const std::string& texturePath) {
  std::istringstream in(kBoxTriangles);
  std::vector<int> v;
  for (int i; in >> i;)
    if (i >= 0) v.push_back(i);
  std::string triangles;
  for (size_t t = 0; t < 12; ++t) {
    const std::string corners = "v1=\"" + std::to_string(v[3 * t]) + "\" v2=\"" + std::to_string(v[3 * t + 1]) +
                                "\" v3=\"" + std::to_string(v[3 * t + 2]) + "\"";
    std::string property;
    if (t == 2 || t == 3)  // the top
      property = materialsExtension ? "pid=\"5\" p1=\"0\" p2=\"1\" p3=\"2\"" : "colorid=\"9\" cv1=\"0\" cv2=\"1\" cv3=\"2\"";
    else
      property = materialsExtension ? "pid=\"4\" p1=\"" + std::to_string(t < 6 ? 0 : 1) + "\""
                                    : "colorid=\"" + std::to_string(t < 6 ? 1 : 2) + "\"";
    triangles += "<triangle " + corners + " " + property + "/>\n";
  }
  const std::string resources =
      materialsExtension
          ? "<m:texture2d id=\"3\" path=\"" + texturePath + "\" contenttype=\"image/png\"/>\n"
            "<m:colorgroup id=\"4\"><m:color color=\"#FF0000\"/><m:color color=\"#00FF00FF\"/></m:colorgroup>\n"
            "<m:texture2dgroup id=\"5\" texid=\"3\"><m:tex2coord u=\"0\" v=\"0\"/><m:tex2coord u=\"1\" v=\"0\"/>"
            "<m:tex2coord u=\"1\" v=\"1\"/></m:texture2dgroup>\n"
          : "<texture id=\"3\" path=\"" + texturePath + "\"/>\n<color id=\"1\" value=\"#FF0000\"/>\n"
            "<color id=\"2\" value=\"#00FF00\"/>\n<color id=\"9\" value=\"tex(3)\"/>\n";
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<model unit=\"centimeter\" xml:lang=\"en-US\" "
         "xmlns=\"http://schemas.microsoft.com/3dmanufacturing/core/2015/02\" "
         "xmlns:m=\"http://schemas.microsoft.com/3dmanufacturing/material/2015/02\">\n<resources>\n" +
         resources + "<object id=\"7\" type=\"model\"><mesh>" + BoxVertices3mf() +
         (materialsExtension ? "" : "<texturevertices><texturevertex u=\"0\" v=\"0\"/><texturevertex u=\"1\" v=\"0\"/>"
                                    "<texturevertex u=\"1\" v=\"1\"/></texturevertices>") +
         "\n<triangles>\n" + triangles + "</triangles></mesh></object>\n</resources>\n"
         "<build><item objectid=\"7\"/></build>\n</model>\n";
}

TEST_F(EndToEnd, ThreeMfPackagesAndModelParts) {
  using testsupport::ZipFile;
  const std::string checker = ReadWholeFile(kSamples + "textured_cube/checker.png");
  scratch_.Write("box.3mf",
                 testsupport::MakeZip({ZipFile("[Content_Types].xml", "<Types/>"), ZipFile("_rels/.rels", "<x/>"),
                                       ZipFile("Metadata/thumbnail.png", checker),
                                       ZipFile("3D/Textures/checker.png", checker),
                                       ZipFile("3D/3dmodel.model", Box3mf(true, "/3D/Textures/checker.png"), true)}));
  scratch_.Write("early.3mf", testsupport::MakeZip({ZipFile("3D/3dmodel.model", Box3mf(false, "/3D/Textures/checker.png")),
                                                    ZipFile("3D/Textures/checker.png", checker)}));
  // Sliced: a slice part (a model without objects) lists before the mesh;
  // the package's relationships name the mesh's part.
  scratch_.Write(
      "sliced.3mf",
      testsupport::MakeZip(
          {ZipFile("_rels/.rels", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Relationships xmlns=\"http://schemas."
                                  "openxmlformats.org/package/2006/relationships\"><Relationship Target=\"/3D/"
                                  "3dmodel.model\" Id=\"rel0\" Type=\"http://schemas.microsoft.com/3dmanufacturing/"
                                  "2013/01/3dmodel\"/></Relationships>"),
           ZipFile("2D/slice1.model",
                   "<?xml version=\"1.0\"?>\n<model unit=\"millimeter\" xmlns:s=\"http://schemas.microsoft.com/"
                   "3dmanufacturing/slice/2015/07\"><resources><s:slicestack id=\"1\"><s:slice ztop=\"0.1\"/>"
                   "</s:slicestack></resources><build/></model>\n"),
           ZipFile("3D/Textures/checker.png", checker),
           ZipFile("3D/3dmodel.model", Box3mf(true, "/3D/Textures/checker.png"), true)}));
  fs::create_directories(scratch_.Join("bare"));
  scratch_.Write("bare/checker.png", checker);
  scratch_.Write("bare/box.model", Box3mf(false, "checker.png"));
  scratch_.Write("bare/model_as.xml", Box3mf(true, "checker.png"));
  testsupport::EnvVar noTools("PATH", "");
  for (const char* file : {"box.3mf", "early.3mf", "sliced.3mf", "bare/box.model", "bare/model_as.xml"}) {
    fs::remove_all(Work());
    Run(scratch_.Join(file) + "\n");
    const std::string title = fs::path(file).stem().string();
    std::vector<std::string> written;
    for (const std::string& f : Files())
      if (f.rfind("zip_func/", 0) != 0) written.push_back(f);
    std::vector<std::string> expected = {
        "20261214/123456/" + title + ".html",
        "20261214/123456/" + title + ".qmo",
        "20261214/123456/checker.png",
        "w_Conf/three_js_2021_08.html",
    };
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(written, expected) << file;
    const fs::path qmo = Work() / ("20261214/123456/" + title + ".qmo");
    // The file's axes are kept (no turn), so the writer's turn shows: z up becomes y.
    const QmoFigures q = ReadQmoFigures(qmo);
    EXPECT_EQ(q.faces, 12u) << file;
    EXPECT_EQ(q.min, Vec3d(0, 0, -1)) << file;
    EXPECT_EQ(q.max, Vec3d(2, 0.5, 0)) << file;
    // Four runs: red, the textured top, red again, green.
    const std::string text = ReadWholeFile(qmo);
    size_t materials = 0;
    for (size_t at = text.find("\nnewmtl "); at != std::string::npos; at = text.find("\nnewmtl ", at + 1)) ++materials;
    EXPECT_EQ(materials, 4u) << file;
    EXPECT_NE(text.find("map_Kd checker.png"), std::string::npos) << file;
    EXPECT_NE(text.find("Kd 1 0 0 #ff0000ff"), std::string::npos) << file;
    EXPECT_NE(text.find("Kd 0 1 0 #ff00ff00"), std::string::npos) << file;
  }
}

// The box as AMF in metres, its twelve triangles in two volumes of one mesh;
// with a texture (2 x 2, grey) named by every triangle when textured.
std::string BoxAmf(bool textured) {
  std::istringstream points(kBoxPoints);
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<amf unit=\"meter\">\n<object id=\"1\"><mesh><vertices>\n";
  for (std::string x, y, z; points >> x >> y >> z;)
    text += "<vertex><coordinates><x>" + x + "</x><y>" + y + "</y><z>" + z + "</z></coordinates></vertex>\n";
  text += "</vertices>\n<volume><metadata type=\"name\">lower</metadata>\n";
  std::istringstream indices(kBoxTriangles);
  const std::string texmap = textured ? "<texmap rtexid=\"1\" gtexid=\"1\" btexid=\"1\"><utex1>0</utex1><utex2>1</utex2>"
                                        "<utex3>1</utex3><vtex1>0</vtex1><vtex2>0</vtex2><vtex3>1</vtex3></texmap>"
                                      : "";
  int triangle = 0;
  for (std::string a, b, c, end; indices >> a >> b >> c >> end; ++triangle) {
    if (triangle == 6) text += "</volume>\n<volume><color><r>1</r><g>0</g><b>0</b></color>\n";
    text += "<triangle><v1>" + a + "</v1><v2>" + b + "</v2><v3>" + c + "</v3>" + texmap + "</triangle>\n";
  }
  text += "</volume>\n</mesh></object>\n";
  if (textured) text += "<texture id=\"1\" width=\"2\" height=\"2\" depth=\"1\" type=\"grayscale\">\n  CBAgQA==\n</texture>\n";
  return text + "</amf>\n";
}

// Plain and compressed AMF, by extension and by root element, with and
// without a texture.
TEST_F(EndToEnd, AmfFiles) {
  const std::string bitmap = "R_1_G_1_B_1_a__.bmp";
  const struct Case {
    const char* file;
    std::string content;
    std::vector<std::string> extra;  // files besides the model's page and text
  } cases[] = {
      {"box.amf", BoxAmf(false), {}},
      {"amf_as.xml", BoxAmf(false), {}},
      {"zipped.amf", testsupport::MakeZip({testsupport::ZipFile("in/box.amf", BoxAmf(false), true)}),
       {"zip_func/zipped.amf/in/box.amf"}},
      // Each volume has a bitmap of its own; the copies get distinct names.
      {"textured.amf", BoxAmf(true), {"20261214/123456/" + bitmap, "20261214/123456/R_1_G_1_B_1_a___1.bmp"}},
      {"zipped_textured.amf", testsupport::MakeZip({testsupport::ZipFile("box.amf", BoxAmf(true), true)}),
       {"20261214/123456/" + bitmap, "20261214/123456/R_1_G_1_B_1_a___1.bmp", "zip_func/zipped_textured.amf/box.amf"}},
  };
  for (const Case& c : cases) {
    scratch_.Write(c.file, c.content);
    fs::remove_all(Work());
    Run(scratch_.Join(c.file) + "\n");
    const std::string title = fs::path(c.file).stem().string();
    std::vector<std::string> expected = {
        "20261214/123456/" + title + ".html",
        "20261214/123456/" + title + ".qmo",
        "w_Conf/three_js_2021_08.html",
    };
    expected.insert(expected.end(), c.extra.begin(), c.extra.end());
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(Files(), expected) << c.file;
    const fs::path out = Work() / "20261214/123456";
    const QmoFigures q = ReadQmoFigures(out / (title + ".qmo"));
    EXPECT_EQ(q.faces, 12u) << c.file;
    // The file's axes are kept; the writer gives its quarter turn.
    EXPECT_EQ(q.min, Vec3d(0, 0, -1000)) << c.file;
    EXPECT_EQ(q.max, Vec3d(2000, 500, 0)) << c.file;
    const bool textured = !c.extra.empty() && c.extra[0].find(bitmap) != std::string::npos;
    EXPECT_EQ(ReadWholeFile(out / (title + ".qmo")).find(bitmap) != std::string::npos, textured) << c.file;
    if (!textured) continue;
    // The bitmap beside the model: 2 x 2 grey, the file's first row on top.
    const std::string bmp = ReadWholeFile(out / bitmap);
    ASSERT_EQ(bmp.size(), 54u + 16u) << c.file;
    EXPECT_EQ(ReadWholeFile(out / "R_1_G_1_B_1_a___1.bmp"), bmp) << c.file;
    EXPECT_EQ(bmp.substr(54), std::string("\x20\x20\x20\xFF\x40\x40\x40\xFF\x08\x08\x08\xFF\x10\x10\x10\xFF", 16))
        << c.file;
  }
}

// ---- Models in archives ----

// The output name the driver gives a model chosen as this (UTF-8) path.
std::string OutputTitle(const std::string& utf8Path) {
  std::string cp932;
  plat::Utf8ToCp932Exact(utf8Path, cp932);
  return ToSafeName(GetFileTitle(cp932));
}

const std::string kTriangleStl =
    "solid t\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nendloop\nendfacet\nendsolid t\n";

// An OBJ with its materials and texture, and an STL, each packed in an archive
// with an odd name, through the prompt: with unzip, with only 7z, with neither.
TEST_F(EndToEnd, ZipArchivesEveryWay) {
  using testsupport::ZipFile;
  const std::string cubeName = "my model & \xE3\x83\xA2\xE3\x83\x87\xE3\x83\xAB.zip";  // my model & モデル.zip
  const std::string folder = "\xE3\x83\xA2/";                                           // モ/
  std::vector<testsupport::ZipItem> cube;
  for (const char* f : {"textured_cube.obj", "textured_cube.mtl", "checker.png"}) {
    cube.push_back(ZipFile(folder + f, ReadWholeFile(kSamples + "textured_cube/" + f), true));
    cube.back().utf8Mark = true;
  }
  scratch_.Write(cubeName, testsupport::MakeZip(cube));
  const std::string stlName = "parts (1).zip";
  scratch_.Write(stlName, testsupport::MakeZip({ZipFile("in/tri.stl", kTriangleStl), ZipFile("readme.txt", "x")}));
  const std::string cubeTitle = OutputTitle(cubeName);
  const std::string stlTitle = OutputTitle(stlName);
  const std::vector<std::string> expected = {
      "20261214/123456/checker.png",
      "20261214/123456/" + cubeTitle + ".html",
      "20261214/123456/" + cubeTitle + ".qmo",
      "20261214/123456_1/" + stlTitle + ".html",
      "20261214/123456_1/" + stlTitle + ".qmo",
      "w_Conf/three_js_2021_08.html",
      "zip_func/" + cubeName + "/" + folder + "checker.png",
      "zip_func/" + cubeName + "/" + folder + "textured_cube.mtl",
      "zip_func/" + cubeName + "/" + folder + "textured_cube.obj",
      "zip_func/" + stlName + "/in/tri.stl",
      "zip_func/" + stlName + "/readme.txt",
  };
  const std::string golden = ReadWholeFile(TW_SOURCE_DIR "/tests/meshpage/app/golden/end_to_end/textured_cube.qmo");
  const std::vector<std::vector<testsupport::ToolPath::Tool>> ways = {{{"unzip", ""}, {"7z", ""}}, {{"7z", ""}}, {}};
  for (const auto& tools : ways) {
    const std::string way = tools.empty() ? "in process" : tools[0].name;
    fs::remove_all(Work());
    fs::remove(scratch_.Join("unzip.log"));
    fs::remove(scratch_.Join("7z.log"));
    testsupport::ToolPath path(scratch_, tools);
    Run(scratch_.Join(cubeName) + "\n" + scratch_.Join(stlName) + "\n");
    EXPECT_EQ(Files(), expected) << way;
    const fs::path out = Work() / "20261214";
    // The model as from the unpacked sample; only the names it was read from and saved as differ.
    std::string qmo = Normalized(out / "123456" / (cubeTitle + ".qmo"));
    std::string read = (Work() / "zip_func" / cubeName / folder / "textured_cube.obj").string();
    Replace(read, scratch_.path(), "@SCRATCH@");
    Replace(qmo, read, "@SOURCE@/samples/textured_cube/textured_cube.obj");
    Replace(qmo, cubeTitle + ".qmo", "textured_cube.qmo");
    EXPECT_EQ(qmo, golden) << way;
    EXPECT_EQ(ReadWholeFile(out / "123456/checker.png"), ReadWholeFile(kSamples + "textured_cube/checker.png"));
    const std::string stl = ReadWholeFile(out / "123456_1" / (stlTitle + ".qmo"));
    EXPECT_NE(stl.find("\r\nf "), std::string::npos) << way;
    // The tool that was found did the unpacking; the other never ran.
    EXPECT_EQ(path.Runs("unzip").empty(), way != "unzip") << way;
    EXPECT_EQ(path.Runs("7z").empty(), way != "7z") << way;
  }
}

// A recording COLLADA reader stands in for the real one: the ZAE reader picks
// the ".dae" file of the archive and hands it to reader selection.
std::vector<std::string> g_daeCalls;

GonsA RecordingDae(const ReadContext& context) {
  g_daeCalls.push_back(context.Path());
  return testsupport::ReadFile(OBJ_ToGonsA, std::string(TW_SOURCE_DIR) + "/samples/house/house.obj");
}

TEST_F(EndToEnd, ZaeArchiveGoesToTheColladaReader) {
  using testsupport::ZipFile;
  struct ScopedReaders {
    ReaderTable previous;
    ~ScopedReaders() { SetReaders(previous); }
  } scoped{SetReaders([] {
    ReaderTable readers = BuiltinReaders();
    for (ReaderRow& row : readers)
      if (row.name == "COLLADA") row.entry = RecordingDae;
    return readers;
  }())};
  g_daeCalls.clear();
  scratch_.Write("scene & co.zae", testsupport::MakeZip({ZipFile("a.obj", "v 0 0 0\n"), ZipFile("doc/scene.dae", "<COLLADA/>"),
                                                         ZipFile("doc/tex.png", "")}));
  testsupport::EnvVar noTools("PATH", "");
  Run(scratch_.Join("scene & co.zae") + "\n");
  EXPECT_EQ(g_daeCalls, std::vector<std::string>{Work().string() + "/zip_func/scene & co.zae/doc/scene.dae"});
  const std::string title = OutputTitle("scene & co.zae");
  EXPECT_FALSE(ReadWholeFile(Work() / "20261214/123456" / (title + ".qmo")).empty());
}

// ---- COLLADA through the prompt ----

// The box above in centimetres, Z up, as a COLLADA file: two materials (a
// red effect, a textured one), corners as exporters write them (VERTEX,
// NORMAL, TEXCOORD and COLOR at offsets 0 to 3), placed by a node 1 m along X.
std::string BoxDae() {
  std::string positions;
  std::istringstream points(kBoxPoints);
  for (double d; points >> d;) positions += std::to_string(d * 100) + " ";
  std::string p[2];
  std::istringstream triangles(kBoxTriangles);
  int n = 0;
  for (int i; triangles >> i;)
    if (i >= 0) p[n++ / 18] += std::to_string(i) + " 0 " + std::to_string(i % 4) + " 0 ";
  auto source = [](const std::string& id, const std::string& numbers, int stride) {
    return "<source id=\"" + id + "\"><float_array id=\"" + id + "-a\">" + numbers +
           "</float_array><technique_common><accessor source=\"#" + id + "-a\" stride=\"" + std::to_string(stride) +
           "\"/></technique_common></source>\n";
  };
  auto polylist = [](const std::string& material, const std::string& indices) {
    return "<polylist material=\"" + material + "\" count=\"6\">"
           "<input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/><input semantic=\"NORMAL\" source=\"#n\" offset=\"1\"/>"
           "<input semantic=\"TEXCOORD\" source=\"#t\" offset=\"2\" set=\"0\"/>"
           "<input semantic=\"COLOR\" source=\"#c\" offset=\"3\"/>"
           "<vcount>3 3 3 3 3 3</vcount><p>" + indices + "</p></polylist>\n";
  };
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
         "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">\n"
         "<asset><unit name=\"centimeter\" meter=\"0.01\"/><up_axis>Z_UP</up_axis></asset>\n"
         "<library_images><image id=\"checker\"><init_from>checker.png</init_from></image></library_images>\n"
         "<library_effects>"
         "<effect id=\"red-fx\"><profile_COMMON><technique sid=\"common\"><lambert><diffuse>"
         "<color>1 0 0 1</color></diffuse></lambert></technique></profile_COMMON></effect>"
         "<effect id=\"tex-fx\"><profile_COMMON><newparam sid=\"s\"><surface type=\"2D\"><init_from>checker</init_from>"
         "</surface></newparam><technique sid=\"common\"><lambert><diffuse><texture texture=\"s\" texcoord=\"uv\"/>"
         "</diffuse></lambert></technique></profile_COMMON></effect>"
         "</library_effects>\n"
         "<library_materials><material id=\"red-m\"><instance_effect url=\"#red-fx\"/></material>"
         "<material id=\"tex-m\"><instance_effect url=\"#tex-fx\"/></material></library_materials>\n"
         "<library_geometries><geometry id=\"box\"><mesh>\n" +
         source("p", positions, 3) + source("n", "0 0 1", 3) + source("c", "1 1 1", 3) +
         source("t", "0 0 1 0 1 1 0 1", 2) + "<vertices id=\"v\"><input semantic=\"POSITION\" source=\"#p\"/></vertices>\n" +
         polylist("red", p[0]) + polylist("tex", p[1]) +
         "</mesh></geometry></library_geometries>\n"
         "<library_visual_scenes><visual_scene id=\"scene\"><node id=\"placed\">"
         "<matrix>1 0 0 100 0 1 0 0 0 0 1 0 0 0 0 1</matrix>"
         "<instance_geometry url=\"#box\"><bind_material><technique_common>"
         "<instance_material symbol=\"red\" target=\"#red-m\"/><instance_material symbol=\"tex\" target=\"#tex-m\"/>"
         "</technique_common></bind_material></instance_geometry></node></visual_scene></library_visual_scenes>\n"
         "<scene><instance_visual_scene url=\"#scene\"/></scene>\n"
         "</COLLADA>\n";
}

TEST_F(EndToEnd, ColladaByExtensionAndByRootElement) {
  scratch_.Write("checker.png", ReadWholeFile(kSamples + "textured_cube/checker.png"));
  for (const char* file : {"box.dae", "collada_as.xml"}) {
    scratch_.Write(file, BoxDae());
    fs::remove_all(Work());
    SetDumpCounterForTest(0);
    testing::internal::CaptureStderr();
    Run(scratch_.Join(file) + "\n");
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string title = fs::path(file).stem().string();
    std::vector<std::string> expected = {"20261214/123456/" + title + ".html", "20261214/123456/" + title + ".qmo",
                                         "20261214/123456/checker.png", "w_Conf/three_js_2021_08.html"};
    // The dumps: the mesh, each part before and after its placement, the model.
    for (const char* f : {"1234_0000.2.qmo", "1234_0001.qmo", "1234_0002.qmo", "1234_0003.qmo", "1234_0004.qmo",
                          "1234_0005.2.qmo"})
      expected.push_back(std::string("20261214/") + f);
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(Files(), expected) << file;

    // Centimetres to millimetres, placed 1 m along X, not turned (Z up): the
    // writer's turn gives (x, z, -y).
    const fs::path qmo = Work() / "20261214/123456" / (title + ".qmo");
    const QmoFigures q = ReadQmoFigures(qmo);
    EXPECT_EQ(q.faces, 12u) << file;
    EXPECT_EQ(q.min, Vec3d(1000, 0, -1000)) << file;
    EXPECT_EQ(q.max, Vec3d(3000, 500, 0)) << file;
    const std::string text = ReadWholeFile(qmo);
    EXPECT_NE(text.find("newmtl box\r\nKd 1 0 0 #ff0000ff\r\n"), std::string::npos) << file;
    EXPECT_NE(text.find("map_Kd checker.png\r\n"), std::string::npos) << file;
    EXPECT_EQ(ReadWholeFile(Work() / "20261214/123456/checker.png"), ReadWholeFile(kSamples + "textured_cube/checker.png"));
    // The model dump holds the model as the reader gave it.
    EXPECT_EQ(ReadQmoFigures(Work() / "20261214/1234_0005.2.qmo").faces, 12u) << file;
    // The reader's lines on the error stream: the unit, the scene's record, a
    // placement matrix, the summary.
    for (const char* line : {"0.010000\n", "placed\tbox\ttex-m\r\n", "1\t0\t0\t100\r\n", "visual_scene\t\n",
                             "effect      \t\nred-fx\tff0000ff\t\r\ntex-fx\tffc0c0c0\tchecker\r\n"})
      EXPECT_NE(err.find(line), std::string::npos) << file << ": " << line << "\n" << err;
  }
}

// The box's colours and images as its effects give them: an unlit constant
// effect in its emission colour, a diffuse by a parameter in that
// parameter's colour, an image declared inside its effect copied and drawn;
// an image id that names no image is said once, its part drawn in its colour.
TEST_F(EndToEnd, ColladaColoursAndImagesAsTheEffectsGiveThem) {
  scratch_.Write("checker.png", ReadWholeFile(kSamples + "textured_cube/checker.png"));
  const std::string red = "<lambert><diffuse><color>1 0 0 1</color></diffuse></lambert>";
  const std::string library = "<library_images><image id=\"checker\"><init_from>checker.png</init_from></image>"
                              "</library_images>\n";
  const std::string surface = "<newparam sid=\"s\">";
  std::string constant = BoxDae();
  Replace(constant, red, "<constant><emission><color>1 0 1 1</color></emission></constant>");
  Replace(constant, library, "");
  Replace(constant, surface, "<image id=\"checker\"><init_from>checker.png</init_from></image>" + surface);
  std::string param = BoxDae();
  Replace(param, red, "<lambert><diffuse><param ref=\"navy\"/></diffuse></lambert>");
  Replace(param, "<effect id=\"red-fx\">", "<effect id=\"red-fx\"><newparam sid=\"navy\"><float3>0 0 0.5</float3></newparam>");
  Replace(param, "<init_from>checker</init_from>", "<init_from>gone</init_from>");
  const struct {
    const char* file;
    std::string content;
    const char* kd;       // the first part's colour, after "#"
    const char* texture;  // the second part's "map_Kd", empty for a colour
    const char* said;     // before ": <path>", empty for nothing
  } cases[] = {
      {"constant.dae", constant, "ffff00ff", "checker.png", ""},
      {"param.dae", param, "ff800000", "", "texture image not in the file: gone"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    ASSERT_NE(c.content, BoxDae());
    scratch_.Write(c.file, c.content);
    fs::remove_all(Work());
    testing::internal::CaptureStderr();
    Run(scratch_.Join(c.file) + "\n");
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string title = fs::path(c.file).stem().string();
    const std::string qmo = ReadWholeFile(Work() / "20261214/123456" / (title + ".qmo"));
    EXPECT_NE(qmo.find(" #" + std::string(c.kd) + "\r\n"), std::string::npos) << qmo;
    EXPECT_EQ(qmo.find("ff4080c0"), std::string::npos) << qmo;
    if (*c.texture) {
      EXPECT_NE(qmo.find("map_Kd " + std::string(c.texture) + "\r\n"), std::string::npos) << qmo;
      EXPECT_TRUE(fs::exists(Work() / "20261214/123456" / c.texture));
    } else {
      EXPECT_EQ(qmo.find("map_Kd"), std::string::npos) << qmo;
      EXPECT_NE(qmo.find("Kd 0.752941176470588 0.752941176470588 0.752941176470588 #ffc0c0c0\r\n"), std::string::npos)
          << qmo;
    }
    const std::string line = *c.said ? "meshpage: " + std::string(c.said) + ": " + scratch_.Join(c.file) + "\n" : "";
    std::vector<std::string> said;
    for (const std::string& l : testsupport::SaidLines(err))
      if (l.find("texture") != std::string::npos) said.push_back(l + "\n");
    EXPECT_EQ(said, line.empty() ? std::vector<std::string>{} : std::vector<std::string>{line}) << err;
  }
}

// The corners of the face lines ("f ...") of a written ".qmo", one list per face.
std::vector<std::vector<std::string>> FaceCorners(const fs::path& p) {
  std::vector<std::vector<std::string>> out;
  std::istringstream lines(ReadWholeFile(p));
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("f ", 0) != 0) continue;
    std::istringstream corners(line.substr(2));
    out.emplace_back();
    for (std::string corner; corners >> corner;) out.back().push_back(corner);
  }
  return out;
}

// A face with a corner that names no vertex is left out of the model and
// said once on the error stream, with the count; no face line of the model
// or of a COLLADA mesh dump has a corner without a vertex, and no zero
// point stands in for a vertex missing (every x of the files is 1 or 2), in
// every format whose reader hands such faces on. An OBJ line that ends in a
// backslash goes on in the next one.
TEST_F(EndToEnd, FacesThatNameNoVertexAreLeftOutAndSaid) {
  const std::string points = "v 1 1 1\nv 2 1 1\nv 2 2 1\nv 1 2 1\n";
  // A 3MF model of three vertices, a sound triangle and the given others.
  const auto threeMf = [](const std::string& triangles) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<model unit=\"millimeter\" "
           "xmlns=\"http://schemas.microsoft.com/3dmanufacturing/core/2015/02\">\n<resources><object id=\"1\" "
           "type=\"model\"><mesh><vertices><vertex x=\"1\" y=\"1\" z=\"1\"/><vertex x=\"2\" y=\"1\" z=\"1\"/>"
           "<vertex x=\"2\" y=\"2\" z=\"1\"/></vertices>\n<triangles><triangle v1=\"0\" v2=\"1\" v3=\"2\"/>" +
           triangles + "</triangles></mesh></object></resources>\n<build><item objectid=\"1\"/></build>\n</model>\n";
  };
  const std::string mqo =
      "Metasequoia Document\nFormat Text Ver 1.0\nMaterial 1 {\n\"m\" col(1 0 0 1)\n}\nObject \"o\" {\n"
      "vertex 3 {\n1 1 1\n2 1 1\n2 2 1\n}\nface 3 {\n3 V(0 1 2) M(0)\n3 V(0 1 3) M(0)\n3 V(-1 1 2)\n}\n}\nEof\n";
  const std::string wrl =
      "#VRML V2.0 utf8\n# K.Tessaron\nShape { geometry IndexedFaceSet { coord Coordinate { point [ 1 1 1, 2 1 1, "
      "2 2 1 ] }\ncoordIndex [ 0 1 2 -1 0 1 3 -1 0 -5 2 -1 ] } }\n";
  const auto amfTriangle = [](const std::string& corners) { return "<triangle>" + corners + "</triangle>"; };
  const std::string amf =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<amf unit=\"millimeter\"><object id=\"0\"><mesh><vertices>"
      "<vertex><coordinates><x>1</x><y>1</y><z>1</z></coordinates></vertex>"
      "<vertex><coordinates><x>2</x><y>1</y><z>1</z></coordinates></vertex>"
      "<vertex><coordinates><x>2</x><y>2</y><z>1</z></coordinates></vertex></vertices><volume>" +
      amfTriangle("<v1>0</v1><v2>1</v2><v3>2</v3>") + amfTriangle("<v1>0</v1><v2>1</v2><v3>3</v3>") +
      amfTriangle("<v1>0</v1><v2>1</v2>") + "</volume></mesh></object></amf>\n";
  const std::string ply =
      "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\nproperty float z\n"
      "element face 4\nproperty list uchar int vertex_indices\nend_header\n1 1 1\n2 1 1\n2 2 1\n"
      "3 0 1 2\n3 0 1 3\n3 -1 1 2\n4 0 1 2\n";
  const std::string dae =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<COLLADA version=\"1.4.1\">\n"
      "<asset><unit meter=\"0.001\"/><up_axis>Z_UP</up_axis></asset>\n"
      "<library_geometries><geometry id=\"g\"><mesh>\n"
      "<source id=\"p\"><float_array id=\"pa\">1 1 1 2 1 1 2 2 1</float_array><technique_common>"
      "<accessor source=\"#pa\" stride=\"3\"/></technique_common></source>\n"
      "<vertices id=\"v\"><input semantic=\"POSITION\" source=\"#p\"/></vertices>\n"
      "<triangles count=\"2\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/><p>0 1 2 0 2 3</p></triangles>\n"
      "</mesh></geometry></library_geometries>\n"
      "<library_visual_scenes><visual_scene id=\"s\"><node id=\"n\"><instance_geometry url=\"#g\"/></node>"
      "</visual_scene></library_visual_scenes>\n<scene><instance_visual_scene url=\"#s\"/></scene>\n</COLLADA>\n";
  const struct {
    const char* file;
    std::string content;
    size_t corners;  // of the one face written
    size_t left;     // faces said to be left out
  } cases[] = {
      {"go_on.obj", points + "f 1 2 \\\n3 \\\n4\n", 4, 0},
      // Index 9 of four vertices, 0, and counting back past the start.
      {"bad.obj", points + "f 1 2 3\nf 1 3 9\nf 1 2 0\nf 1 2 -5\n", 3, 3},
      // A triangle without "v3".
      {"bad.model", threeMf("<triangle v1=\"0\" v2=\"2\"/>"), 3, 1},
      // Index 3 of three vertices, and a negative one.
      {"past.model", threeMf("<triangle v1=\"0\" v2=\"2\" v3=\"3\"/><triangle v1=\"-1\" v2=\"1\" v3=\"2\"/>"), 3,
       2},
      // Index 3 of three positions.
      {"bad.dae", dae, 3, 1},
      // Index 3 of three vertices, and a negative one.
      {"bad.mqo", mqo, 3, 2},
      {"bad.wrl", wrl, 3, 2},
      // Index 3 of three vertices, and a triangle without "v3".
      {"bad.amf", amf, 3, 2},
      // Index 3 of three vertices, a negative one, and a list longer than its line.
      {"bad.ply", ply, 3, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    scratch_.Write(c.file, c.content);
    fs::remove_all(Work());
    SetDumpCounterForTest(0);
    testing::internal::CaptureStderr();
    Run(scratch_.Join(c.file) + "\n");
    const std::string err = testing::internal::GetCapturedStderr();
    const fs::path qmo = Work() / "20261214/123456" / (fs::path(c.file).stem().string() + ".qmo");
    const std::vector<std::vector<std::string>> faces = FaceCorners(qmo);
    EXPECT_EQ(faces.size(), 1u);
    if (!faces.empty()) {
      EXPECT_EQ(faces[0].size(), c.corners);
    }
    for (const std::string& name : Files()) {
      if (fs::path(name).extension() != ".qmo") continue;
      const QmoFigures q = ReadQmoFigures(Work() / name);
      EXPECT_EQ(q.min.x, 1) << name;
      EXPECT_EQ(q.max.x, 2) << name;
      for (const std::vector<std::string>& face : FaceCorners(Work() / name))
        for (const std::string& corner : face) EXPECT_NE(corner[0], '/') << name;
    }
    const std::string said =
        "meshpage: " + Faces(c.left) + " with a corner that names no vertex left out: " + scratch_.Join(c.file) + "\n";
    EXPECT_EQ(err.find(said) != std::string::npos, c.left > 0) << err;
    EXPECT_EQ(err.find("names no vertex"), err.rfind("names no vertex")) << err;
  }
}

TEST_F(EndToEnd, ZaeArchiveWithColladaAndTexture) {
  using testsupport::ZipFile;
  scratch_.Write("scene.zae", testsupport::MakeZip({ZipFile("doc/box.dae", BoxDae()),
                                                    ZipFile("doc/checker.png", ReadWholeFile(kSamples + "textured_cube/checker.png"))}));
  testsupport::EnvVar noTools("PATH", "");
  SetDumpCounterForTest(0);
  testing::internal::CaptureStderr();
  Run(scratch_.Join("scene.zae") + "\n");
  testing::internal::GetCapturedStderr();
  const fs::path out = Work() / "20261214/123456";
  const QmoFigures q = ReadQmoFigures(out / "scene.qmo");
  EXPECT_EQ(q.faces, 12u);
  EXPECT_EQ(q.max, Vec3d(3000, 500, 0));
  EXPECT_EQ(ReadWholeFile(out / "checker.png"), ReadWholeFile(kSamples + "textured_cube/checker.png"));
  EXPECT_TRUE(fs::exists(Work() / "zip_func/scene.zae/doc/box.dae"));
  EXPECT_TRUE(fs::exists(Work() / "20261214/1234_0005.2.qmo"));
}

// AC3D lines through the prompt: a closed and an open line, each an object
// of its own, beside a polygon; the ".qmo" draws them as "l" lines, the
// closed one back to its first point, in the colour of the line's material.
TEST_F(EndToEnd, Ac3dLinesBecomeModelLines) {
  const std::string text =
      "AC3Db\nMATERIAL \"red\" rgb 1 0 0  amb 0.2 0.2 0.2  emis 0 0 0  spec 0.5 0.5 0.5  shi 10  trans 0\n"
      "MATERIAL \"green\" rgb 0 1 0  amb 0.2 0.2 0.2  emis 0 0 0  spec 0.5 0.5 0.5  shi 10  trans 0\n"
      "OBJECT world\nkids 3\n"
      "OBJECT poly\nname \"outline\"\nnumvert 4\n0 0 0\n2 0 0\n2 1 0\n0 1 0\nnumsurf 1\n"
      "SURF 0x21\nmat 0\nrefs 4\n0 0 0\n1 0 0\n2 0 0\n3 0 0\nkids 0\n"
      "OBJECT poly\nname \"path\"\nnumvert 3\n0 0 1\n1 0 1\n1 1 1\nnumsurf 1\n"
      "SURF 0x02\nmat 1\nrefs 3\n0 0 0\n1 0 0\n2 0 0\nkids 0\n"
      "OBJECT poly\nname \"face\"\nnumvert 3\n0 0 2\n1 0 2\n1 1 2\nnumsurf 1\n"
      "SURF 0x10\nmat 1\nrefs 3\n0 0 0\n1 0 0\n2 0 0\nkids 0\n";
  const QmoFigures q = ConvertOne("lines.ac", text);
  EXPECT_EQ(q.faces, 1u);
  EXPECT_EQ(q.max.x, 2);
  const std::string qmo = ReadWholeFile(Work() / "20261214/123456/lines.qmo");
  // Each segment as its two end points; the parts' vertices follow on.
  EXPECT_NE(qmo.find("g       outline\r\n#\t0\toutline\r\ng       outline\r\n"
                     "l   1/   2/   2/   3/   3/   4/   4/   1/\r\n"),
            std::string::npos)
      << qmo;
  EXPECT_NE(qmo.find("g       path\r\nl   5/   6/   6/   7/\r\n"), std::string::npos) << qmo;
  EXPECT_NE(qmo.find("newmtl outline\r\nKd 1 0 0 #000000ff\r\n"), std::string::npos);
  EXPECT_NE(qmo.find("newmtl path\r\nKd 0 1 0 #0000ff00\r\n"), std::string::npos);
  // A file of lines only is a model too.
  const QmoFigures lines = ConvertOne("outline.ac", text.substr(0, text.find("OBJECT poly\nname \"face")));
  EXPECT_EQ(lines.faces, 0u);
  const std::string outline = ReadWholeFile(Work() / "20261214/123456/outline.qmo");
  EXPECT_NE(outline.find("l   1/   2/   2/   3/   3/   4/   4/   1/\r\n"), std::string::npos) << outline;
}

// Textures that are not found: a COLLADA model without its picture, a 3DS
// model naming one never shipped, an AC3D model whose many objects name the
// same missing picture. Each name is said once, with the model; the ".qmo"
// keeps it as the model wrote it, with no folder of this machine; nothing is
// copied, not even a file of that name in the current folder.
TEST_F(EndToEnd, TexturesNotFoundKeepTheirNames) {
  std::string duck = BoxDae();
  Replace(duck, "<init_from>checker.png</init_from>", "<init_from>./duckCM.tga</init_from>");
  std::string ac3d = "AC3Db\nOBJECT world\nkids 50\n";
  for (int k = 0; k < 50; ++k)
    ac3d += "OBJECT poly\nname \"p" + std::to_string(k) + "\"\ntexture \"maps/duckCM.tga\"\nnumvert 3\n0 0 " +
            std::to_string(k) + "\n1 0 0\n1 1 0\nnumsurf 1\nSURF 0\nrefs 3\n0 0 0\n1 1 0\n2 1 1\nkids 0\n";
  struct Case {
    const char* file;
    std::string content;
    const char* reference;  // as the model names it
    const char* kept;       // after "map_Kd "
  };
  const Case cases[] = {
      {"duck.dae", duck, "./duckCM.tga", "./duckCM.tga"},
      {"box.3ds", Box3ds(), "CHECKER.PNG", "CHECKER.PNG"},
      {"many.ac", ac3d, "maps/duckCM.tga", "maps/duckCM.tga"},
  };
  // Files of those names in the current folder are not the models'.
  const std::string picture = ReadWholeFile(kSamples + "textured_cube/checker.png");
  for (const char* name : {"here/duckCM.tga", "here/CHECKER.PNG", "here/checker.png", "here/maps/duckCM.tga"})
    scratch_.Write(name, picture);
  testsupport::InFolder cwd(scratch_.Join("here"));
  for (const Case& c : cases) {
    scratch_.Write("models/" + std::string(c.file), c.content);
    fs::remove_all(Work());
    testing::internal::CaptureStderr();
    Run(scratch_.Join("models/" + std::string(c.file)) + "\n");
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string model = scratch_.Join("models/" + std::string(c.file));
    const std::string line = "meshpage: texture not found: " + std::string(c.reference) + ": " + model + "\n";
    const size_t at = err.find(line);
    EXPECT_NE(at, std::string::npos) << c.file << "\n" << err;
    EXPECT_EQ(err.find(line, at + 1), std::string::npos) << c.file << ": said more than once\n" << err;
    EXPECT_EQ(err.find("texture not found: /"), std::string::npos) << c.file << "\n" << err;

    const fs::path out = Work() / "20261214/123456";
    std::vector<std::string> written;
    for (const auto& e : fs::directory_iterator(out)) written.push_back(e.path().filename().string());
    std::sort(written.begin(), written.end());
    const std::string title = fs::path(c.file).stem().string();
    EXPECT_EQ(written, (std::vector<std::string>{title + ".html", title + ".qmo"})) << c.file;
    const std::string qmo = ReadWholeFile(out / (title + ".qmo"));
    EXPECT_NE(qmo.find("map_Kd " + std::string(c.kept) + "\r\n"), std::string::npos) << c.file << "\n" << qmo;
    EXPECT_EQ(qmo.find("map_Kd /"), std::string::npos) << c.file << "\n" << qmo;
  }
}

// The files of the output folder, sorted.
std::vector<std::string> OutputFiles(const fs::path& out) {
  std::vector<std::string> written;
  for (const auto& e : fs::directory_iterator(out)) written.push_back(e.path().filename().string());
  std::sort(written.begin(), written.end());
  return written;
}

// Textures that are found but cannot be used are treated as textures not
// found: each name is said once by the name the model gives (two materials
// name each texture), with the model, the ".qmo" keeps it as written with no
// folder of this machine, and the model and its page are still written. A
// file with an image signature is taken, however short (a browser may draw
// what it holds; the page draws the part in its colour when it cannot).
TEST_F(EndToEnd, TexturesFoundButNotUsedKeepTheirNames) {
  const std::string picture = ReadWholeFile(kSamples + "textured_cube/checker.png");
  const std::string tga = std::string("\0\0\x02\0\0\0\0\0\0\0\0\0\x01\0\x01\0\x18\0", 18) + "\x10\x20\x30";
  // A name of 255 bytes the system holds; its numbered form for a second
  // file of that name ("_1" added) is one it does not, so that copy fails,
  // whoever runs the test.
  const std::string longName = std::string(251, 'w') + ".png";
  const std::string models = scratch_.Join("p/q/models/");
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;  // below the scratch folder
    std::vector<std::string> references;
    std::vector<std::string> said;    // after "meshpage: "
    std::vector<std::string> kept;    // after "map_Kd ", for each reference
    std::vector<std::string> copies;  // in the output folder beside the model and the page
  };
  const Case cases[] = {
      {"an empty file", {{"p/q/models/empty.png", ""}}, {"empty.png"}, {"texture not an image: empty.png"},
       {"empty.png"}, {}},
      {"a text file named wood.jpg", {{"p/q/models/wood.jpg", "not a picture\n"}}, {"wood.jpg"},
       {"texture not an image: wood.jpg"}, {"wood.jpg"}, {}},
      {"a file outside the model's folder", {{"p/x/secret.txt", "secret\n"}}, {"../../x/secret.txt"},
       {"texture not an image: ../../x/secret.txt"}, {"../../x/secret.txt"}, {}},
      {"a full path", {{"p/q/models/maps/notes.png", "notes\n"}}, {models + "maps/notes.png"},
       {"texture not an image: " + models + "maps/notes.png"}, {"notes.png"}, {}},
      {"a TGA whose PNG beside it is no image",
       {{"p/q/models/skin.tga", tga}, {"p/q/models/skin.png", "not a picture"}}, {"skin.tga"},
       {"texture not an image: skin.tga (skin.png beside it)"}, {"skin.tga"}, {}},
      {"a copy that fails", {{"p/q/models/a/" + longName, picture}, {"p/q/models/b/" + longName, picture}},
       {"a/" + longName, "b/" + longName}, {"texture not copied: b/" + longName}, {longName, "b/" + longName},
       {longName}},
      {"a PNG signature alone is taken", {{"p/q/models/cut.png", "\x89PNG\r\n\x1A\n"}}, {"cut.png"}, {},
       {"cut.png"}, {"cut.png"}},
      {"an SGI image",
       {{"p/q/models/palm.rgb", std::string("\x01\xDA\x01\x01\x00\x03\x00\x08\x00\x08\x00\x03", 12)}},
       {"palm.rgb"}, {"texture in a format the page cannot show (SGI image): palm.rgb"}, {"palm.rgb"}, {}},
  };
  for (const Case& c : cases) {
    fs::remove_all(scratch_.Join("p"));
    for (const auto& [name, bytes] : c.files) scratch_.Write(name, bytes);
    std::string obj = "mtllib m.mtl\n", mtl;
    int v = 0;
    for (size_t i = 0; i < c.references.size(); ++i) {
      for (const char* twin : {"a", "b"}) {
        const std::string material = "t" + std::to_string(i) + twin;
        mtl += "newmtl " + material + "\nKd 1 0 0\nmap_Kd " + c.references[i] + "\n";
        obj += "v 0 0 " + std::to_string(v) + "\nv 1 0 0\nv 1 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nusemtl " + material +
               "\nf " + std::to_string(v * 3 + 1) + "/" + std::to_string(v * 3 + 1) + " " +
               std::to_string(v * 3 + 2) + "/" + std::to_string(v * 3 + 2) + " " + std::to_string(v * 3 + 3) +
               "/" + std::to_string(v * 3 + 3) + "\n";
        ++v;
      }
    }
    scratch_.Write("p/q/models/m.obj", obj);
    scratch_.Write("p/q/models/m.mtl", mtl);
    fs::remove_all(Work());
    testing::internal::CaptureStderr();
    Run(models + "m.obj\n");
    const std::string err = testing::internal::GetCapturedStderr();
    for (const std::string& line : c.said)
      EXPECT_EQ(testsupport::Occurrences(err, "meshpage: " + line + ": " + models + "m.obj\n"), 1u)
          << c.what << "\n" << err;
    EXPECT_EQ(testsupport::Occurrences(err, "meshpage: texture "), c.said.size()) << c.what << "\n" << err;
    EXPECT_EQ(err.find("not an image, left as it is"), std::string::npos) << c.what << "\n" << err;

    const fs::path out = Work() / "20261214/123456";
    std::vector<std::string> written = c.copies;
    written.insert(written.end(), {"m.html", "m.qmo"});
    std::sort(written.begin(), written.end());
    EXPECT_EQ(OutputFiles(out), written) << c.what;
    const std::string qmo = ReadWholeFile(out / "m.qmo");
    for (const std::string& kept : c.kept)
      EXPECT_EQ(testsupport::Occurrences(qmo, "map_Kd " + kept + "\r\n"), 2u) << c.what << ": " << kept << "\n" << qmo;
    EXPECT_EQ(qmo.find("map_Kd /"), std::string::npos) << c.what << "\n" << qmo;
    EXPECT_EQ(testsupport::Occurrences(qmo, "map_Kd "), 2 * c.references.size()) << c.what << "\n" << qmo;
  }
}

// Makes the file at path one this process cannot read: as root (who reads a
// file of mode 0 all the same) a link to a file of the system that even root
// may not open for reading; false when there is no such way here.
bool MakeUnreadable(const std::string& path) {
  const auto unreadable = [](const std::string& p) {
    const int fd = open(p.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd >= 0) close(fd);
    return fd < 0 && errno == EACCES;
  };
  const char* writeOnly = "/proc/sys/vm/drop_caches";  // mode 0200, also for root
  if (geteuid() == 0) return unreadable(writeOnly) && symlink(writeOnly, path.c_str()) == 0;
  std::ofstream(path) << "newmtl red\nKd 1 0 0\n";
  return chmod(path.c_str(), 0) == 0 && unreadable(path);
}

// A material library the model names and that cannot be used is said once
// per conversion, by the name the model gives, with the model; the model is
// still written, in the colours it has without it, and the conversion counts
// as done. A pipe, device or folder of that name is never opened (a pipe
// would hold the conversion). One found in another letter case is used,
// without a word.
TEST_F(EndToEnd, AMaterialLibraryNotThereIsSaidOnce) {
  const std::string triangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl red\nf 1 2 3\n";
  const std::string red = "newmtl red\nKd 1 0 0\n";
  enum class Put { kNothing, kUnreadable, kFolder, kFifo, kLinkToDevice, kLibrary };
  const struct Case {
    const char* file;     // the model, in a folder of its own
    const char* library;  // as its "mtllib" line names it
    Put put;              // what stands beside the model under `at`
    const char* at;
    const char* said;     // the line after "meshpage: ", "" for none
  } cases[] = {
      {"gone.obj", "gone.mtl", Put::kNothing, "", "material library not found: gone.mtl"},
      {"scan.qmo", "old name.qmo", Put::kNothing, "", "material library not found: old name.qmo"},
      {"away.obj", "../maps/away.mtl", Put::kNothing, "", "material library not found: ../maps/away.mtl"},
      {"locked.obj", "locked.mtl", Put::kUnreadable, "locked.mtl", "material library not readable: locked.mtl"},
      {"folder.obj", "folder.mtl", Put::kFolder, "folder.mtl", "material library not readable: folder.mtl"},
      {"fifo.obj", "fifo.mtl", Put::kFifo, "fifo.mtl", "material library not readable: fifo.mtl"},
      {"null.obj", "/dev/null", Put::kNothing, "", "material library not readable: /dev/null"},
      {"link.obj", "sub/null.mtl", Put::kLinkToDevice, "sub/null.mtl", "material library not readable: sub/null.mtl"},
      {"case.obj", "LIB.MTL", Put::kLibrary, "lib.mtl", ""},
  };
  std::vector<std::string> skipped;
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string folder = "lib" + std::to_string(n++) + "/";
    scratch_.Write(folder + c.file, "mtllib " + std::string(c.library) + "\n" + triangle);
    const std::string at = scratch_.Join(folder + c.at);
    if (c.put != Put::kNothing) fs::create_directories(fs::path(at).parent_path());
    switch (c.put) {
      case Put::kNothing: break;
      case Put::kUnreadable:
        if (!MakeUnreadable(at)) {
          skipped.push_back(c.file);
          continue;
        }
        break;
      case Put::kFolder: fs::create_directories(at); break;
      case Put::kFifo: ASSERT_EQ(mkfifo(at.c_str(), 0600), 0); break;
      case Put::kLinkToDevice: fs::create_symlink("/dev/null", at); break;
      case Put::kLibrary: scratch_.Write(folder + c.at, red); break;
    }
    fs::remove_all(Work());
    testing::internal::CaptureStderr();
    Run(scratch_.Join(folder + c.file) + "\n", {}, 0);
    const std::string err = testing::internal::GetCapturedStderr();
    if (*c.said) {
      const std::string line = "meshpage: " + std::string(c.said) + ": " + scratch_.Join(folder + c.file) + "\n";
      EXPECT_EQ(testsupport::Occurrences(err, line), 1u) << err;
    }
    EXPECT_EQ(testsupport::Occurrences(err, "material library"), *c.said ? 1u : 0u) << err;
    const std::string title = fs::path(c.file).stem().string();
    const fs::path out = Work() / "20261214/123456";
    EXPECT_EQ(OutputFiles(out), (std::vector<std::string>{title + ".html", title + ".qmo"}));
    // The library's colour, where it was found.
    EXPECT_EQ(testsupport::Occurrences(ReadWholeFile(out / (title + ".qmo")), "Kd 1 0 0 "), c.put == Put::kLibrary ? 1u : 0u);
  }

  // Once per model of a conversion: two models of an archive name the same
  // library (the first gives no faces), and each line names its own.
  const std::string noFaces = "mtllib gone.mtl\nv 0 0 0\n";
  scratch_.Write("two.zip", testsupport::MakeZip({testsupport::ZipFile("b.qmo", noFaces),
                                                  testsupport::ZipFile("a.obj", "mtllib gone.mtl\n" + triangle)}));
  testsupport::EnvVar noTools("PATH", "");
  fs::remove_all(Work());
  testing::internal::CaptureStderr();
  Run(scratch_.Join("two.zip") + "\n", {}, 0);
  const std::string err = testing::internal::GetCapturedStderr();
  for (const char* model : {"b.qmo", "a.obj"}) {
    const std::string line =
        "meshpage: material library not found: gone.mtl: " + (Work() / "zip_func/two.zip" / model).string() + "\n";
    EXPECT_EQ(testsupport::Occurrences(err, line), 1u) << err;
  }
  EXPECT_EQ(testsupport::Occurrences(err, "material library"), 2u) << err;
  EXPECT_EQ(OutputFiles(Work() / "20261214/123456"), (std::vector<std::string>{"two.html", "two.qmo"}));
  if (!skipped.empty()) GTEST_SKIP() << "no file this process cannot read, so not tested: " << skipped.front();
}

// A package texture that is no image: said by the path the package gives,
// with the package, kept by its file name, never by the unpacked folder of
// the work folder.
TEST_F(EndToEnd, PackageTexturesThatAreNoImagesKeepTheirNames) {
  using testsupport::ZipFile;
  scratch_.Write("box.3mf", testsupport::MakeZip({ZipFile("3D/3dmodel.model", Box3mf(true, "/3D/Textures/checker.png")),
                                                  ZipFile("3D/Textures/checker.png", "not a picture")}));
  testsupport::EnvVar noTools("PATH", "");
  testing::internal::CaptureStderr();
  Run(scratch_.Join("box.3mf") + "\n");
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(testsupport::Occurrences(
                err, "meshpage: texture not an image: /3D/Textures/checker.png: " + scratch_.Join("box.3mf") + "\n"),
            1u)
      << err;
  const fs::path out = Work() / "20261214/123456";
  EXPECT_EQ(OutputFiles(out), (std::vector<std::string>{"box.html", "box.qmo"}));
  const std::string qmo = ReadWholeFile(out / "box.qmo");
  EXPECT_NE(qmo.find("map_Kd checker.png\r\n"), std::string::npos) << qmo;
  EXPECT_EQ(qmo.find("map_Kd /"), std::string::npos) << qmo;
}

// A texture whose name code page 932 cannot hold: the model's UTF-8 text
// comes in with "_" in its place, and listings leave the file out. It is said
// as such, by its real name, not as a texture not found under a changed one;
// the ".qmo" keeps the name as it came in. A texture that is missing is
// still not found.
TEST_F(EndToEnd, TextureNamesCodePage932CannotHoldAreSaid) {
  const std::string picture = ReadWholeFile(kSamples + "textured_cube/checker.png");
  std::string dae = BoxDae();
  Replace(dae, "<init_from>checker.png</init_from>", "<init_from>textures/caf\xC3\xA9.png</init_from>");
  std::string missing = BoxDae();
  Replace(missing, "<init_from>checker.png</init_from>", "<init_from>cafe_noir.png</init_from>");
  const std::string quad = "v 0 0 0\nv 1 0 0\nv 1 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nusemtl wood\nf 1/1 2/2 3/3\n";
  struct Case {
    const char* file;
    std::string content;
    std::string mtl;   // beside it as m.mtl, when not empty
    std::string said;  // after "meshpage: ", UTF-8
    std::string kept;  // after "map_Kd "
  };
  const Case cases[] = {
      {"m.obj", "mtllib m.mtl\n" + quad, "newmtl wood\nmap_Kd caf\xC3\xA9.png\n",
       "the texture name cannot be held in code page 932: caf\xC3\xA9.png", "caf_.png"},
      {"upper.obj", "mtllib m.mtl\n" + quad, "newmtl wood\nmap_Kd CAF\xC3\x89.PNG\n",
       "the texture name cannot be held in code page 932: caf\xC3\xA9.png", "CAF_.PNG"},
      {"box.dae", dae, "", "the texture name cannot be held in code page 932: textures/caf\xC3\xA9.png",
       "textures/caf_.png"},
      {"missing.dae", missing, "", "texture not found: cafe_noir.png", "cafe_noir.png"},
  };
  scratch_.Write("models/caf\xC3\xA9.png", picture);
  scratch_.Write("models/textures/caf\xC3\xA9.png", picture);
  for (const Case& c : cases) {
    scratch_.Write("models/" + std::string(c.file), c.content);
    if (!c.mtl.empty()) scratch_.Write("models/m.mtl", c.mtl);
    fs::remove_all(Work());
    testing::internal::CaptureStderr();
    Run(scratch_.Join("models/" + std::string(c.file)) + "\n");
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string model = ": " + scratch_.Join("models/" + std::string(c.file)) + "\n";
    EXPECT_EQ(testsupport::Occurrences(err, "meshpage: " + c.said + model), 1u) << c.file << "\n" << err;
    EXPECT_EQ(testsupport::Occurrences(err, "meshpage: texture ") + testsupport::Occurrences(err, "meshpage: the texture "), 1u) << c.file << "\n" << err;
    const std::string title = fs::path(c.file).stem().string();
    const fs::path out = Work() / "20261214/123456";
    EXPECT_EQ(OutputFiles(out), (std::vector<std::string>{title + ".html", title + ".qmo"})) << c.file;
    const std::string qmo = ReadWholeFile(out / (title + ".qmo"));
    EXPECT_NE(qmo.find("map_Kd " + c.kept + "\r\n"), std::string::npos) << c.file << "\n" << qmo;
  }
}

// With the answers in a file and the prompts, the progress meter and the
// messages all on the error stream (a file), every message starts a line of
// its own, so that "grep '^meshpage:'" finds each of them.
TEST_F(EndToEnd, EveryMessageStartsALineOfItsOwn) {
  // Every look at the clock is 150 ms on: each step of a meter shows.
  struct SteppingClock : plat::FakeClock {
    using FakeClock::FakeClock;
    uint64_t TickMs() override {
      Advance(150);
      return FakeClock::TickMs();
    }
  } clock(kNow);
  plat::ScopedClock scoped(&clock);
  scratch_.Write("m.obj", "mtllib m.mtl\nusemtl skin\n" + ReadWholeFile(kSamples + "house/house.obj"));
  scratch_.Write("m.mtl", "newmtl skin\nmap_Kd gone.png\n");
  const std::string answers = scratch_.Join("missing.obj") + "\ncaf\xC3\xA9.obj\n" + scratch_.Join("m.obj") + "\n" +
                              "'" + scratch_.Join("missing.obj") + " '\n" + kSamples + "house/house.obj\n";
  std::FILE* in = std::tmpfile();
  std::fputs(answers.c_str(), in);
  std::rewind(in);
  plat::SetDialogStreams(in, nullptr);
  std::string program = fs::read_symlink("/proc/self/exe").string();
  char* argv[] = {program.data(), nullptr};
  testing::internal::CaptureStderr();
  const int status = MeshpageMain(1, argv);
  const std::string err = testing::internal::GetCapturedStderr();
  plat::SetDialogStreams(nullptr, nullptr);
  std::fclose(in);
  EXPECT_EQ(status, 1);
  ASSERT_NE(err.find('\r'), std::string::npos) << "no meter showed:\n" << err;
  size_t messages = 0;
  for (size_t at = err.find("meshpage:"); at != std::string::npos; at = err.find("meshpage:", at + 1)) {
    ++messages;
    EXPECT_TRUE(at == 0 || err[at - 1] == '\n') << "at " << at << ":\n" << err;
  }
  EXPECT_GE(messages, 4u) << err;
  EXPECT_NE(err.find("\nmeshpage: not found, nothing written: \"" + scratch_.Join("missing.obj") + " \"\n"),
            std::string::npos)
      << err;
  // The prompts start lines of their own too.
  for (size_t at = err.find(kModelDialogTitle); at != std::string::npos; at = err.find(kModelDialogTitle, at + 1))
    EXPECT_TRUE(at == 0 || err[at - 1] == '\n') << "at " << at << ":\n" << err;
}

// Texture coordinates written with three components (S, T and a third) in a
// source listed before the normals: the ".qmo" and the reader's dumps hold
// S and T as "vt" lines, and every corner of every face names one.
TEST_F(EndToEnd, ColladaTexCoordsOfThreeComponents) {
  std::string dae = BoxDae();
  const std::string twoComponents =
      "<source id=\"t\"><float_array id=\"t-a\">0 0 1 0 1 1 0 1</float_array><technique_common>"
      "<accessor source=\"#t-a\" stride=\"2\"/></technique_common></source>\n";
  ASSERT_NE(dae.find(twoComponents), std::string::npos);
  Replace(dae, twoComponents, "");
  Replace(dae, "<source id=\"n\">",
          "<source id=\"t\"><float_array id=\"t-a\">0 0 0.5 1 0 0.5 1 1 0.5 0 1 0.5</float_array><technique_common>"
          "<accessor source=\"#t-a\" count=\"4\" stride=\"3\"/></technique_common></source>\n<source id=\"n\">");
  scratch_.Write("checker.png", ReadWholeFile(kSamples + "textured_cube/checker.png"));
  scratch_.Write("stp.dae", dae);
  fs::remove_all(Work());
  SetDumpCounterForTest(0);
  testing::internal::CaptureStderr();
  Run(scratch_.Join("stp.dae") + "\n");
  testing::internal::GetCapturedStderr();
  // The model, the mesh as read, and the finished model's dump.
  for (const char* name : {"20261214/123456/stp.qmo", "20261214/1234_0000.2.qmo", "20261214/1234_0005.2.qmo"}) {
    SCOPED_TRACE(name);
    const std::string text = ReadWholeFile(Work() / name);
    std::vector<std::pair<double, double>> texCoords;
    size_t vtLines = 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("vt ", 0) != 0) continue;
      ++vtLines;
      std::istringstream numbers(line.substr(3));
      double u = -1, v = -1;
      numbers >> u >> v;
      texCoords.emplace_back(u, v);
    }
    std::sort(texCoords.begin(), texCoords.end());
    texCoords.erase(std::unique(texCoords.begin(), texCoords.end()), texCoords.end());
    EXPECT_EQ(texCoords, (std::vector<std::pair<double, double>>{{0, 0}, {0, 1}, {1, 0}, {1, 1}}));
    const std::vector<std::vector<std::string>> faces = FaceCorners(Work() / name);
    EXPECT_EQ(faces.size(), 12u);
    for (const std::vector<std::string>& face : faces)
      for (const std::string& corner : face) {
        const size_t slash = corner.find('/');
        ASSERT_NE(slash, std::string::npos) << corner;
        const std::string vt = corner.substr(slash + 1, corner.find('/', slash + 1) - slash - 1);
        ASSERT_FALSE(vt.empty()) << corner;
        EXPECT_GE(std::stoul(vt), 1u) << corner;
        EXPECT_LE(std::stoul(vt), vtLines) << corner;
      }
  }
  EXPECT_NE(ReadWholeFile(Work() / "20261214/123456/stp.qmo").find("map_Kd checker.png\r\n"), std::string::npos);
}

// Faces of fewer than three corners are left out and said once, with their
// count, whichever reader hands them on; one that also names no vertex is
// counted with those. The ".qmo" is written with the sound faces. A ".qmo"
// whose writer put such faces in "#f" comment lines reads back without a word.
TEST_F(EndToEnd, FacesOfFewerThanThreeCornersAreLeftOutAndSaid) {
  const std::string points = "v 1 1 1\nv 2 1 1\nv 2 2 1\nv 1 2 1\n";
  const std::string ply =
      "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\nproperty float z\n"
      "element face 4\nproperty list uchar int vertex_indices\nend_header\n1 1 1\n2 1 1\n2 2 1\n"
      "3 0 1 2\n2 0 1\n0\n1 7\n";
  // A model text as the writer makes it of a triangle and a face of two corners.
  GonsA dumped;
  Gons part;
  part.vertices = {{1, 1, 1}, {2, 1, 1}, {2, 2, 1}};
  part.faces = {Face{{0, -1, -1}, {1, -1, -1}, {2, -1, -1}}, Face{{0, -1, -1}, {2, -1, -1}}};
  dumped.push_back(part);
  ASSERT_TRUE(Export_OBJ(dumped, scratch_.Join("dumped.qmo")));
  ASSERT_NE(ReadWholeFile(scratch_.Join("dumped.qmo")).find("\r\n#f  1//    3//\r\n"), std::string::npos);
  // A polylist whose second entry takes two tuples, and a triangle list cut
  // short after one corner.
  const std::string dae =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<COLLADA version=\"1.4.1\">\n"
      "<asset><up_axis>Z_UP</up_axis></asset>\n"
      "<library_geometries><geometry id=\"g\"><mesh>\n"
      "<source id=\"p\"><float_array id=\"pa\">1 1 1 2 1 1 2 2 1 1 2 1</float_array><technique_common>"
      "<accessor source=\"#pa\" stride=\"3\"/></technique_common></source>\n"
      "<vertices id=\"v\"><input semantic=\"POSITION\" source=\"#p\"/></vertices>\n"
      "<polylist count=\"3\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/>"
      "<vcount>3 2 3</vcount><p>0 1 2 0 2 0 2 3</p></polylist>\n"
      "<triangles count=\"2\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/><p>0 1 2 3</p></triangles>\n"
      "</mesh></geometry></library_geometries>\n"
      "<library_visual_scenes><visual_scene id=\"s\"><node id=\"n\"><instance_geometry url=\"#g\"/></node>"
      "</visual_scene></library_visual_scenes>\n<scene><instance_visual_scene url=\"#s\"/></scene>\n</COLLADA>\n";
  // Indices that end one short of a second triangle.
  const std::string nxr =
      "<?xml version=\"1.0\"?>\n<nxr><geometry name=\"g\"><coords>1 1 1 2 1 1 2 2 1</coords>"
      "<indices>1 2 3 1 3</indices></geometry></nxr>\n";
  // A polygon and a triangle strip of two corners.
  const std::string ac3d =
      "AC3Db\nOBJECT world\nkids 1\nOBJECT poly\nnumvert 3\n1 1 1\n2 1 1\n2 2 1\nnumsurf 2\n"
      "SURF 0x10\nrefs 3\n0 0 0\n1 0 0\n2 0 0\nSURF 0x14\nrefs 2\n0 0 0\n1 0 0\nkids 0\n";
  const struct {
    const char* file;
    std::string content;  // empty: the ".qmo" above
    size_t faces;         // written
    size_t few;           // faces said to have fewer than three corners
    size_t noVertex;      // faces said to name no vertex
  } cases[] = {
      {"few.obj", points + "f 1 2 3\nf 1// 2//\nf 3\nf 1 3 4\nf 2 9\n", 2, 2, 1},
      {"few.ply", ply, 1, 2, 1},
      {"dumped.qmo", "", 1, 0, 0},
      {"few.dae", dae, 3, 2, 0},
      {"few.nxr", nxr, 1, 1, 0},
      {"few.ac", ac3d, 1, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    if (!c.content.empty()) scratch_.Write(c.file, c.content);
    fs::remove_all(Work());
    testing::internal::CaptureStderr();
    Run(scratch_.Join(c.file) + "\n");
    const std::string err = testing::internal::GetCapturedStderr();
    const fs::path qmo = Work() / "20261214/123456" / (fs::path(c.file).stem().string() + ".qmo");
    EXPECT_EQ(FaceCorners(qmo).size(), c.faces);
    EXPECT_EQ(ReadWholeFile(qmo).find("\n#f "), std::string::npos);
    const std::string few =
        "meshpage: " + Faces(c.few) + " of fewer than three corners left out: " + scratch_.Join(c.file) + "\n";
    EXPECT_EQ(err.find(few) != std::string::npos, c.few > 0) << err;
    EXPECT_EQ(err.find("fewer than three corners"), err.rfind("fewer than three corners")) << err;
    const std::string noVertex = "meshpage: " + Faces(c.noVertex) +
                                 " with a corner that names no vertex left out: " + scratch_.Join(c.file) + "\n";
    EXPECT_EQ(err.find(noVertex) != std::string::npos, c.noVertex > 0) << err;
  }
}

// A PLY file that ends before the faces its header declares says how many
// were read of how many, once, also when it comes out of an archive (named
// where it was unpacked); the faces read are written.
TEST_F(EndToEnd, PlyFileCutShortIsSaid) {
  const std::string cut =
      "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\nproperty float z\n"
      "element face 3\nproperty list uchar int vertex_indices\nend_header\n1 1 1\n2 1 1\n2 2 1\n3 0 1 2\n";
  scratch_.Write("cut.ply", cut);
  scratch_.Write("cut.zip", testsupport::MakeZip({testsupport::ZipFile("in/cut.ply", cut)}));
  testsupport::EnvVar noTools("PATH", "");
  const struct {
    const char* file;
    std::string named;  // the path said
  } cases[] = {
      {"cut.ply", scratch_.Join("cut.ply")},
      {"cut.zip", (Work() / "zip_func/cut.zip/in/cut.ply").string()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    fs::remove_all(Work());
    testing::internal::CaptureStderr();
    Run(scratch_.Join(c.file) + "\n");
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string line = "meshpage: 1 of 3 faces read, the file ends before the rest: " + c.named + "\n";
    EXPECT_NE(err.find(line), std::string::npos) << err;
    EXPECT_EQ(err.find("the file ends"), err.rfind("the file ends")) << err;
    EXPECT_EQ(FaceCorners(Work() / "20261214/123456/cut.qmo").size(), 1u);
  }
}


// In a session of several models each line about a conversion ends with its
// own model: two models in their folders and one inside a ZIP archive name
// the same missing library and texture, and each says both once, by its own
// path (the archive's model where it was unpacked), so that grep '^meshpage:'
// tells them apart.
TEST_F(EndToEnd, EveryLineOfASessionNamesItsModel) {
  const std::string obj = "mtllib gone.mtl\nnewmtl wood\nmap_Kd gone.png\n"
                          "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\nusemtl wood\nf 1/1 2/2 3/3\n";
  scratch_.Write("a/one.obj", obj);
  scratch_.Write("b/two.obj", obj);
  scratch_.Write("c/pack.zip", testsupport::MakeZip({testsupport::ZipFile("in/three.obj", obj)}));
  testsupport::EnvVar noTools("PATH", "");
  testing::internal::CaptureStderr();
  Run(scratch_.Join("a/one.obj") + "\n" + scratch_.Join("b/two.obj") + "\n" + scratch_.Join("c/pack.zip") + "\n");
  const std::string err = testing::internal::GetCapturedStderr();
  const std::string models[] = {scratch_.Join("a/one.obj"), scratch_.Join("b/two.obj"),
                                (Work() / "zip_func/pack.zip/in/three.obj").string()};
  for (const std::string& model : models) {
    for (const char* said : {"material library not found: gone.mtl", "texture not found: gone.png"})
      EXPECT_EQ(testsupport::Occurrences(err, "meshpage: " + std::string(said) + ": " + model + "\n"), 1u)
          << said << ": " << model << "\n" << err;
  }
  EXPECT_EQ(testsupport::Occurrences(err, "meshpage: "), 6u) << err;
  for (const char* folder : {"123456/one.qmo", "123456_1/two.qmo", "123456_2/pack.qmo"})
    EXPECT_TRUE(fs::exists(Work() / "20261214" / folder)) << folder << "\n" << err;
}

// A PLY model with one texture and no texture numbers, as the common writers
// write it: the faces with texture coordinates are drawn with the texture,
// whose name may hold blanks; its copy is named in the model text and the
// page is written.
TEST_F(EndToEnd, PlyTextureWithoutTextureNumbers) {
  const std::string ply =
      "ply\nformat ascii 1.0\ncomment TextureFile  my tex.png \nelement vertex 4\nproperty float x\n"
      "property float y\nproperty float z\nelement face 2\nproperty list uchar int vertex_indices\n"
      "property list uchar float texcoord\nend_header\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n"
      "3 0 1 2 6 0 0 1 0 1 1\n3 0 2 3 6 0 0 1 1 0 1\n";
  scratch_.Write("m/bottle.ply", ply);
  scratch_.Write("m/my tex.png", ReadWholeFile(kSamples + "textured_cube/checker.png"));
  testing::internal::CaptureStderr();
  Run(scratch_.Join("m/bottle.ply") + "\n");
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.find("meshpage: "), std::string::npos) << err;
  const fs::path out = Work() / "20261214/123456";
  EXPECT_EQ(OutputFiles(out), (std::vector<std::string>{"bottle.html", "bottle.qmo", "my_tex.png"}));
  const std::string qmo = ReadWholeFile(out / "bottle.qmo");
  EXPECT_EQ(testsupport::Occurrences(qmo, "map_Kd my_tex.png\r\n"), 1u) << qmo;
  EXPECT_EQ(FaceCorners(out / "bottle.qmo").size(), 2u);
  // Every corner keeps its texture coordinate ("v/vt/vn", never "v//vn").
  for (const auto& face : FaceCorners(out / "bottle.qmo"))
    for (const std::string& corner : face) EXPECT_EQ(corner.find("//"), std::string::npos) << corner;
}

}  // namespace

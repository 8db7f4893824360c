// What the VRML and X3D readers leave out, through reader selection: one
// line per file with the counts, said once on the error stream (also for a
// file in an archive, which reaches its reader twice when it gives nothing),
// the model the same as without the shapes left out; a file with nothing
// else to read says it in its "no model read" reason instead; a file of face
// sets only says nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "meshpage/app/reader_selection.h"
#include "tests/meshpage/model/model_fixtures.h"
#include "tests/support/env_var.h"
#include "tests/support/said_lines.h"
#include "tests/support/scratch.h"
#include "tests/support/zip_writer.h"

namespace {

// These are the reasons that come before the counts; the three texts differ in whether Inline and
// IndexedLineSet are named.
const std::string kFaceSetsRead = "left out (only IndexedFaceSet shapes are read, USE is not followed): ";
const std::string kFaceSetsReadWithInline =
    "left out (only IndexedFaceSet shapes are read, USE and Inline are not followed): ";
const std::string kFaceAndLineSetsRead =
    "left out (only IndexedFaceSet and IndexedLineSet shapes are read, USE and Inline are not followed): ";

// The lines said about what was left out.
std::vector<std::string> LeftOutLines(const std::vector<std::string>& said) {
  // Keeps the lines that contain "left out (only " or start with "left out (" or "meshpage: left
  // out ("; this catches the prefixed stream lines and the bare dump lines and drops other output.
  std::vector<std::string> out;
  for (const std::string& line : said)
    if (line.find("left out (only ") != std::string::npos || line.starts_with("left out (") ||
        line.starts_with("meshpage: left out ("))
      out.push_back(line);
  return out;
}

// A file in each language: the shapes read (a triangle at x = 0 and x = 5)
// and the others.
struct Language {
  // `read` makes one read triangle at a given x, `file` wraps the header and shapes into a whole
  // document, and `said` is the expected line up to the ": path" that the tests add.
  const char* name;
  const char* ext;
  std::string header;
  std::string (*read)(double at);
  std::string others;  // shapes that give nothing
  std::string (*file)(const std::string& header, const std::string& shapes);
  std::string said;  // with the counts of `others`
};

// The triangle is (at,0,0), (at+1,0,0), (at,1,0); std::to_string prints six decimals, e.g. at=5
// gives "5.000000" and "6.000000".
std::string Vrml2Triangle(double at) {
  const std::string a = std::to_string(at), b = std::to_string(at + 1);
  return "Shape { geometry IndexedFaceSet { coord Coordinate { point [ " + a + " 0 0, " + b + " 0 0, " + a +
         " 1 0 ] } coordIndex [ 0 1 2 -1 ] } }\n";
}

std::string Vrml1Triangle(double at) {
  const std::string a = std::to_string(at), b = std::to_string(at + 1);
  return "Separator { Material { diffuseColor 1 0 0 } Coordinate3 { point [ " + a + " 0 0, " + b + " 0 0, " + a +
         " 1 0 ] } IndexedFaceSet { coordIndex [ 0, 1, 2, -1 ] } }\n";
}

std::string X3dTriangle(double at) {
  const std::string a = std::to_string(at), b = std::to_string(at + 1);
  return "<Shape><IndexedFaceSet coordIndex='0 1 2 -1'><Coordinate point='" + a + " 0 0 " + b + " 0 0 " + a +
         " 1 0'/></IndexedFaceSet></Shape>\n";
}

// For the line-based languages, the header and a newline come first, then the shapes as they are.
std::string Lines(const std::string& header, const std::string& shapes) { return header + "\n" + shapes; }

// For XML X3D, the shapes go inside X3D, Scene and one Transform after the header.
std::string X3dDocument(const std::string& header, const std::string& shapes) {
  return header + "<X3D><Scene><Transform>\n" + shapes + "</Transform></Scene></X3D>\n";
}

const std::vector<Language>& Languages() {
  // The list is built once and shared; the archive test takes Languages()[1] as VRML 2 and back()
  // as XML X3D. In each expected line the kinds come in name order, with the by-USE counts last.
  // In VRML 2, "3 Box" comes from two top-level boxes plus the one inside DEF Pile, which is
  // counted once though Pile is used again.
  static const std::vector<Language> languages = {
      {"VRML 1", "wrl", "#VRML V1.0 ascii", Vrml1Triangle,
       "Separator { Cube { } Sphere { } Cone { } Cylinder { } AsciiText { string \"a\" } }\n"
       "Separator { Coordinate3 { point [ 0 0 0, 1 0 0 ] } IndexedLineSet { coordIndex [ 0, 1 ] } PointSet { } }\n"
       "Separator { USE Corners IndexedFaceSet { coordIndex [ 0, 1, 2, -1 ] } }\n"
       "DEF Bits Separator { Cube { } Sphere { } } Separator { USE Bits } WWWInline { name \"more.wrl\" }\n",
       Lines,
       kFaceSetsReadWithInline + "1 AsciiText, 1 Cone, 2 Cube, 1 Cylinder, 1 IndexedLineSet, 1 PointSet, 2 Sphere, "
                               "1 WWWInline, 3 shapes by USE"},
      {"VRML 2", "wrl", "#VRML V2.0 utf8", Vrml2Triangle,
       "Shape { geometry Box { } } Shape { geometry Box { } } Shape { geometry Sphere { } }\n"
       "Shape { geometry Cone { } } Shape { geometry Cylinder { } } Shape { geometry Text { } }\n"
       "Shape { geometry ElevationGrid { } } Shape { geometry Extrusion { } } Shape { geometry PointSet { } }\n"
       "Shape { geometry IndexedLineSet { coord Coordinate { point [ 0 0 0, 1 0 0 ] } coordIndex [ 0 1 ] } }\n"
       "Shape { geometry USE Roof } Shape { geometry IndexedFaceSet { coord USE C coordIndex [ 0 1 2 ] } }\n"
       "DEF Pile Transform { children [ Shape { geometry Box { } } Shape { geometry Stack { } } ] }\n"
       "Transform { children [ USE Pile ] } Inline { url \"more.wrl\" }\n",
       Lines,
       kFaceSetsReadWithInline +
           "3 Box, 1 Cone, 1 Cylinder, 1 ElevationGrid, 1 Extrusion, 1 IndexedLineSet, 1 Inline, 1 PointSet, "
           "1 Sphere, 1 Stack, 1 Text, 1 Coordinate by USE, 3 shapes by USE"},
      {"VRML 2, sibling shapes merged", "wrl", "#VRML V2.0 utf8\n# VELKARN", Vrml2Triangle,
       "Shape { geometry Box { } } Shape { geometry USE Roof }\n"
       "DEF Pile Group { children [ Shape { geometry Box { } } ] } USE Pile\n",
       Lines, kFaceSetsRead + "2 Box, 2 shapes by USE"},
      {"classic X3D", "x3dv", "#X3D V3.3 utf8\nPROFILE Interchange", Vrml2Triangle,
       "Shape { geometry TriangleSet { coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] } } }\n"
       "Shape { geometry IndexedQuadSet { index [ 0 1 2 3 ] } } Shape { geometry Box { } }\n"
       "Shape { geometry IndexedFaceSet { coord USE C coordIndex [ 0 1 2 ] } }\n"
       "Shape { geometry IndexedFaceSet { coord CoordinateDouble { point [ 0 0 0, 1 0 0, 0 1 0 ] }\n"
       "coordIndex [ 0 1 2 ] } } PROTO Pyramid [ ] { Box { } } Shape { geometry Pyramid { } }\n",
       Lines,
       kFaceSetsRead + "1 Box, 1 CoordinateDouble, 1 IndexedQuadSet, 1 Pyramid, 1 TriangleSet, 1 Coordinate by USE"},
      {"XML X3D", "x3d", "<?xml version='1.0' encoding='UTF-8'?>", X3dTriangle,
       "<Shape><Box/></Shape><Shape><Sphere/></Shape><Shape><Cylinder/></Shape>\n"
       "<Shape><TriangleStripSet stripCount='3'><Coordinate USE='c'/></TriangleStripSet></Shape>\n"
       "<Transform><Shape USE='a'/></Transform><Shape><IndexedFaceSet USE='f'/></Shape>\n"
       "<Transform DEF='t'><Shape><Sphere/></Shape></Transform><Transform USE='t'/><Inline url='\"more.x3d\"'/>\n"
       "<Shape><ProtoInstance name='Pyramid' containerField='geometry'/></Shape>\n"
       "<Shape><IndexedFaceSet coordIndex='0 1 2'><CoordinateDouble point='0 0 0 1 0 0 0 1 0'/></IndexedFaceSet>"
       "</Shape>\n",
       X3dDocument,
       kFaceAndLineSetsRead +
           "1 Box, 1 CoordinateDouble, 1 Cylinder, 1 Inline, 1 Pyramid, 2 Sphere, 1 TriangleStripSet, "
           "3 shapes by USE"},
  };
  return languages;
}

// The model of a file and what was said while reading it.
struct Read {
  GonsA model;
  ImportReport report;
  testsupport::Said said;
};

Read ReadThrough(const std::string& path) {
  Read r;
  // SaidBy collects what is said while the lambda runs the import with empty options; the model
  // and report are filled through the captures.
  r.said = testsupport::SaidBy([&] { r.model = ImportModel(path, {}, &r.report); });
  return r;
}

TEST(LeftOutSaid, OnceWithTheModelUnchanged) {
  testsupport::Scratch scratch;
  for (const Language& l : Languages()) {
    SCOPED_TRACE(l.name);
    // `name` puts the left-out shapes between two read triangles; `whole` holds only the two
    // triangles and is the reference.
    const std::string name = std::string("scene.") + l.ext, whole = std::string("whole.") + l.ext;
    // The shapes that give nothing between those read.
    scratch.Write(name, l.file(l.header, l.read(0) + l.others + l.read(5)));
    scratch.Write(whole, l.file(l.header, l.read(0) + l.read(5)));
    const Read scene = ReadThrough(scratch.Join(name));
    // The expected line is the reason and counts, then ": " and the file's full path; on the
    // stream it also has the "meshpage: " prefix, while in the dump it does not.
    const std::string said = l.said + ": " + scratch.Join(name);
    // Exactly one element: the counts are said once per file, not once per shape left out.
    EXPECT_EQ(LeftOutLines(scene.said.stream), std::vector<std::string>{"meshpage: " + said});
    EXPECT_EQ(LeftOutLines(scene.said.dump), std::vector<std::string>{said});
    // Face sets alone: nothing said, and the same parts.
    const Read reference = ReadThrough(scratch.Join(whole));
    EXPECT_TRUE(LeftOutLines(reference.said.stream).empty());
    ASSERT_EQ(scene.model.size(), reference.model.size());
    // The model must not be empty, or the geometry loop would compare nothing.
    ASSERT_FALSE(scene.model.empty());
    for (size_t k = 0; k < scene.model.size(); ++k) ExpectSameGeometry(scene.model[k], reference.model[k]);
  }
}

// Nothing read but the shapes left out: the file reaches its reader a second
// time (by its content), and the "no model read" reason is the line, said
// nowhere else.
TEST(LeftOutSaid, AsTheReasonWhenNothingElseIsRead) {
  testsupport::Scratch scratch;
  for (const Language& l : Languages()) {
    SCOPED_TRACE(l.name);
    const std::string name = std::string("nothing.") + l.ext;
    // The document holds only shapes that give nothing, so no geometry can be read from it.
    scratch.Write(name, l.file(l.header, l.others));
    const Read nothing = ReadThrough(scratch.Join(name));
    EXPECT_TRUE(nothing.model.empty());
    EXPECT_EQ(nothing.report.failure, ImportFailure::kNothingRead);
    // The line without its path becomes the single note of the failure, and the next check
    // requires that the stream does not say it as well.
    EXPECT_EQ(nothing.report.notes, TextList{l.said});
    EXPECT_TRUE(LeftOutLines(nothing.said.stream).empty()) << testing::PrintToString(nothing.said.stream);
  }
}

// Placements a reader does not apply (transforms, 3MF build items and
// components, COLLADA node transforms): said once, in the same line as what
// else is left out, the model the same as the file's without them.
TEST(LeftOutSaid, PlacementsOnceWithTheModelUnchanged) {
  testsupport::Scratch scratch;
  const std::string vrml1Shape = "Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0 ] }\n"
                                 "IndexedFaceSet { coordIndex [ 0, 1, 2, -1 ] }\n";
  const std::string triangle3mf =
      "<mesh><vertices><vertex x='0' y='0' z='0'/><vertex x='1' y='0' z='0'/><vertex x='0' y='1' z='0'/></vertices>"
      "<triangles><triangle v1='0' v2='1' v3='2'/></triangles></mesh>";
  // Two objects with the same triangle, differing only in the build items given.
  auto model3mf = [&](const std::string& build) {
    return "<?xml version='1.0'?><model unit='millimeter'><resources><object id='1'>" + triangle3mf +
           "</object><object id='2'>" + triangle3mf + "</object></resources><build>" + build + "</build></model>";
  };
  // The single '%' in this text marks where withDae puts transform elements inside the node, ahead
  // of instance_geometry.
  const std::string dae =
      "<?xml version='1.0'?><COLLADA><asset><up_axis>Z_UP</up_axis></asset><library_geometries><geometry id='g'>"
      "<mesh><source id='p'><float_array>0 0 0 1 0 0 0 1 0</float_array><technique_common><accessor stride='3'/>"
      "</technique_common></source><vertices id='v'><input semantic='POSITION' source='#p'/></vertices>"
      "<triangles count='1'><input semantic='VERTEX' source='#v' offset='0'/><p>0 1 2</p></triangles></mesh>"
      "</geometry></library_geometries><library_visual_scenes><visual_scene id='s'><node id='n'>%"
      "<instance_geometry url='#g'/></node></visual_scene></library_visual_scenes></COLLADA>";
  auto withDae = [&](const std::string& transforms) {
    std::string text = dae;
    // replace returns the string it changed, so the lambda returns the filled text; with "" the
    // node holds only its geometry.
    return text.replace(text.find('%'), 1, transforms);
  };
  // This ending closes the reason's parenthesis in the four VRML and X3D cases, before their
  // counts.
  const std::string transforms = ", transforms are not applied): ";
  const struct {
    const char* name;
    std::string placed, reference;
    std::string said;
  } cases[] = {
      {"placed1.wrl",
       "#VRML V1.0 ascii\nSeparator { Translation { translation 5 0 0 } Rotation { rotation 0 0 1 0 }\n" +
           vrml1Shape + "}\n",
       "#VRML V1.0 ascii\nSeparator {\n" + vrml1Shape + "}\n",
       "left out (only IndexedFaceSet shapes are read, USE is not followed" + transforms + "1 Translation"},
      {"placed2.wrl",
       "#VRML V2.0 utf8\nTransform { translation 5 0 0 children [ " + Vrml2Triangle(0) +
           " Shape { geometry Box { } } ] }\n",
       "#VRML V2.0 utf8\nTransform { children [ " + Vrml2Triangle(0) + " Shape { geometry Box { } } ] }\n",
       "left out (only IndexedFaceSet shapes are read, USE is not followed" + transforms + "1 Box, 1 Transform"},
      {"placed.x3dv",
       "#X3D V3.3 utf8\nPROFILE Interchange\nTransform { scale 2 2 2 children [ " + Vrml2Triangle(0) + " ] }\n",
       "#X3D V3.3 utf8\nPROFILE Interchange\n" + Vrml2Triangle(0),
       "left out (only IndexedFaceSet shapes are read, USE is not followed" + transforms + "1 Transform"},
      {"placed.x3d",
       "<?xml version='1.0'?><X3D><Scene><Transform rotation='0 1 0 1.5'>" + X3dTriangle(0) +
           "</Transform></Scene></X3D>",
       "<?xml version='1.0'?><X3D><Scene>" + X3dTriangle(0) + "</Scene></X3D>",
       "left out (only IndexedFaceSet and IndexedLineSet shapes are read, USE is not followed" + transforms +
           "1 Transform"},
      {"plate.model",
       model3mf("<item objectid='1' transform='1 0 0 0 1 0 0 0 1 10 0 0'/><item objectid='2' "
                "transform='1 0 0 0 1 0 0 0 1 20 0 0'/><item objectid='2' transform='1 0 0 0 1 0 0 0 1 30 0 0'/>"),
       model3mf("<item objectid='1'/><item objectid='2'/>"),
       "left out (build items, components and base materials are not read: each object is drawn once, where its mesh "
       "lies): 3 build items, 1 object placed more than once"},
      {"placed.dae", withDae("<translate>1 2 3</translate><rotate>0 0 1 30</rotate>"), withDae(""),
       "left out (node transforms other than matrix are not applied): 1 rotate, 1 translate"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    scratch.Write(c.name, c.placed);
    // The reference keeps the placed file's extension, e.g. "plate.model" gives "reference.model",
    // so both are read as the same kind of file.
    const std::string reference = std::string("reference.") + (std::strrchr(c.name, '.') + 1);
    scratch.Write(reference, c.reference);
    const Read placed = ReadThrough(scratch.Join(c.name));
    EXPECT_EQ(LeftOutLines(placed.said.stream), std::vector<std::string>{"meshpage: " + c.said + ": " +
                                                                         scratch.Join(c.name)});
    const Read plain = ReadThrough(scratch.Join(reference));
    ASSERT_EQ(placed.model.size(), plain.model.size());
    ASSERT_FALSE(placed.model.empty());
    for (size_t k = 0; k < placed.model.size(); ++k) ExpectSameGeometry(placed.model[k], plain.model[k]);
  }
}

// In an archive the line names the file where it was unpacked, also for a
// file that gives nothing (the archive's other files may give the model).
TEST(LeftOutSaid, AFileInAnArchiveIsNamedWhereItWasUnpacked) {
  testsupport::Scratch scratch;
  testsupport::EnvVar noTools("PATH", "");  // the built-in unpacking
  const Language& vrml2 = Languages()[1];
  const Language& x3d = Languages().back();
  // boxes.x3d holds only left-out shapes and gives nothing, while house.wrl adds one read
  // triangle, so the archive gives one part.
  const std::string boxes = x3d.file(x3d.header, x3d.others);
  const std::string house = vrml2.file(vrml2.header, vrml2.others + vrml2.read(0));
  scratch.Write("scenes.zip", testsupport::MakeZip({testsupport::ZipFile("in/boxes.x3d", boxes),
                                                    testsupport::ZipFile("in/house.wrl", house)}));
  const Read read = ReadThrough(scratch.Join("scenes.zip"));
  ASSERT_EQ(read.model.size(), 1u);
  const std::vector<std::string> lines = LeftOutLines(read.said.stream);
  // Two lines, one per file: the file that gives nothing is still said only once.
  ASSERT_EQ(lines.size(), 2u) << testing::PrintToString(read.said.stream);
  // Unpacked files lie under the scratch tmp/ directory; the middle of their path is not fixed, so
  // only its start and end are checked.
  const std::string head = scratch.Join("tmp/");
  // The lines are expected in archive order: boxes.x3d first, then house.wrl.
  for (const auto& [line, said, file] : {std::tuple{lines[0], x3d.said, "/scenes.zip/in/boxes.x3d"},
                                         std::tuple{lines[1], vrml2.said, "/scenes.zip/in/house.wrl"}}) {
    EXPECT_TRUE(line.starts_with("meshpage: " + said + ": " + head)) << line;
    EXPECT_TRUE(line.ends_with(file)) << line;
  }
}

}  // namespace

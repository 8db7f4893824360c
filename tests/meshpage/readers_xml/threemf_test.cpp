// The 3MF reader's entry: packages and bare model parts, the first model part
// of a package, the unit, every "resources" element with resources of its
// own, texture paths beside a bare file and inside a package only, and the
// failures that give an empty model.
#include "meshpage/readers_xml/threemf.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "meshpage/readers_xml/threemf_resources.h"
#include "meshpage/readers_xml/xml_parser.h"
#include "tests/support/env_var.h"
#include "tests/support/meshpage/not_numbers.h"
#include "tests/support/read_file.h"
#include "tests/support/scratch.h"
#include "tests/support/zip_writer.h"

namespace {

namespace fs = std::filesystem;
using testsupport::MakeZip;
using testsupport::ZipFile;

// The third vertex sits at y = 2, so scaling by the unit shows on it: centimetres move it to y =
// 20.
const char kTriangle[] =
    "<mesh><vertices><vertex x='0' y='0' z='0'/><vertex x='1' y='0' z='0'/><vertex x='0' y='2' z='0'/></vertices>"
    "<triangles><triangle v1='0' v2='1' v3='2'/></triangles></mesh>";

// rootAttributes go inside the model tag and must begin with a space. more follows the resources
// and carries build or other elements.
std::string Model(const std::string& resources, const std::string& rootAttributes = "", const std::string& more = "") {
  return "<?xml version='1.0' encoding='UTF-8'?>\n<model unit='millimeter' xml:lang='en-US' "
         "xmlns='http://schemas.microsoft.com/3dmanufacturing/core/2015/02'" +
         rootAttributes + ">\n<resources>" + resources + "</resources>\n" + more + "</model>\n";
}

// The texture reaches the object only through colour 2, whose value tex(1) names texture 1; the
// object's colour value stays the default.
std::string TexturedObject(const std::string& path) {
  return "<texture id='1' path='" + path + "'/><color id='2' value='tex(1)'/><object id='3' colorid='2'>" +
         kTriangle + "</object>";
}

class ThreeMfTest : public ::testing::Test {
 protected:
  // Archives are unpacked in process, the same way on every machine.
  testsupport::Scratch scratch_;
  // For the fixture's lifetime PATH is empty, so no program can be found by name.
  testsupport::EnvVar noTools_{"PATH", ""};

  // Writes the archive into the scratch folder and returns its full path for the reader.
  std::string Package(const std::string& name, const std::vector<testsupport::ZipItem>& items) {
    scratch_.Write(name, MakeZip(items));
    return scratch_.Join(name);
  }
  // Where the reader unpacks an archive: below the scratch folder, under a folder named after the
  // running test program's stem from /proc/self/exe, then zip_func and the archive's file name.
  // Texture paths from packages are expected under it.
  std::string Unpacked(const std::string& archive) const {
    return scratch_.Join("tmp/Tarnwell.tmp/") + fs::read_symlink("/proc/self/exe").stem().string() +
           "/zip_func/" + archive;
  }
};

TEST(ThreeMfUnitTest, UnitFactors) {
  struct Case {
    const char* unit;
    double factor;
  };
  // Only the exact lower-case names given other factors scale. "Meter", a trailing space, the
  // empty text and "micron" all give 1.
  const Case cases[] = {{"millimeter", 1}, {"centimeter", 10}, {"meter", 1000}, {"inch", 25.4}, {"foot", 304.8},
                        {"micron", 1},     {"Meter", 1},       {"", 1},         {"meter ", 1}};
  for (const Case& c : cases) EXPECT_EQ(ThreeMF_UnitFactor(c.unit), c.factor) << c.unit;

  const std::string object = std::string("<object id='1'>") + kTriangle + "</object>";
  // kTriangle read in centimetres: every coordinate is multiplied by 10.
  const GonsA cm = ThreeMF_TreeToGonsA(ParseXml("<model unit='centimeter'><resources>" + object + "</resources></model>"));
  ASSERT_EQ(cm.size(), 1u);
  EXPECT_EQ(cm[0].vertices, (std::vector<Vec3d>{{0, 0, 0}, {10, 0, 0}, {0, 20, 0}}));
  // A model without a unit attribute keeps coordinates as written.
  const GonsA none = ThreeMF_TreeToGonsA(ParseXml("<model><resources>" + object + "</resources></model>"));
  ASSERT_EQ(none.size(), 1u);
  EXPECT_EQ(none[0].vertices[2], Vec3d(0, 2, 0));
}

TEST_F(ThreeMfTest, APackageReadsItsModelPart) {
  // The archive name holds a space and an ampersand, and Unpacked expects the same name under the
  // unpacked folder.
  const std::string path = Package(
      "cube & co.3mf",
      {ZipFile("[Content_Types].xml", "<Types/>"), ZipFile("_rels/.rels", "<Relationships/>"),
       ZipFile("Metadata/thumbnail.png", "\x89PNG"), ZipFile("3D/Textures/wood.png", "\x89PNG", true),
       ZipFile("3D/3dmodel.model", Model(TexturedObject("/3D/Textures/wood.png")), true)});
  const GonsA model = testsupport::ReadFile(ThreeMF_ToGonsA, path);
  ASSERT_EQ(model.size(), 1u);
  // The model takes the package's path as its name, not the model part's.
  EXPECT_EQ(model.name, path);
  EXPECT_TRUE(model.modified);
  // The part's absolute path "/3D/Textures/wood.png" is joined to the unpacked folder.
  EXPECT_EQ(model[0].texture, Unpacked("cube & co.3mf") + "/3D/Textures/wood.png");
  // The colour named a texture, so its value stays the default.
  EXPECT_EQ(model[0].color, kThreeMfDefaultColor);
  EXPECT_EQ(model[0].faces.size(), 1u);
}

// Two objects textured through two texture-coordinate groups, as exporters
// write them: each part shows the texture of the group its triangles name
// (by their own pid or their object's).
TEST_F(ThreeMfTest, EachObjectShowsTheTextureOfItsGroup) {
  const std::string square =
      "<mesh><vertices><vertex x='0' y='0' z='0'/><vertex x='1' y='0' z='0'/><vertex x='1' y='1' z='0'/>"
      "<vertex x='0' y='1' z='0'/></vertices><triangles>";
  // Object 5's triangles each name group 3 and their own indices. Object 6 names group 4 once, on
  // the object with pindex, and its triangle gives only p1 to p3.
  const std::string resources =
      "<m:texture2d id='1' path='/3D/Textures/wood.png' contenttype='image/png'/>"
      "<m:texture2d id='2' path='/3D/Textures/stone.png' contenttype='image/png'/>"
      "<m:texture2dgroup id='3' texid='1'><m:tex2coord u='0' v='0'/><m:tex2coord u='1' v='0'/>"
      "<m:tex2coord u='1' v='1'/><m:tex2coord u='0' v='1'/></m:texture2dgroup>"
      "<m:texture2dgroup id='4' texid='2'><m:tex2coord u='0.5' v='0'/><m:tex2coord u='0.5' v='0.5'/>"
      "<m:tex2coord u='0' v='0.5'/></m:texture2dgroup>"
      "<object id='5' type='model'>" + square +
      "<triangle v1='0' v2='1' v3='2' pid='3' p1='0' p2='1' p3='2'/><triangle v1='0' v2='2' v3='3' pid='3' p1='0' "
      "p2='2' p3='3'/></triangles></mesh></object>"
      "<object id='6' type='model' pid='4' pindex='0'>" + square +
      "<triangle v1='0' v2='1' v3='2' p1='0' p2='1' p3='2'/></triangles></mesh></object>";
  // The material prefix m is declared on the model root here through rootAttributes.
  const std::string path =
      Package("two textures.3mf", {ZipFile("3D/Textures/wood.png", "\x89PNG"), ZipFile("3D/Textures/stone.png", "\x89PNG"),
                                   ZipFile("3D/3dmodel.model", Model(resources, " xmlns:m='http://schemas.microsoft.com/"
                                                                                "3dmanufacturing/material/2015/02'"))});
  const GonsA model = testsupport::ReadFile(ThreeMF_ToGonsA, path);
  ASSERT_EQ(model.size(), 2u);
  EXPECT_EQ(model[0].texture, Unpacked("two textures.3mf") + "/3D/Textures/wood.png");
  EXPECT_EQ(model[1].texture, Unpacked("two textures.3mf") + "/3D/Textures/stone.png");
  // Each part's coordinates are its group's entries in order: four for group 3, three for group 4.
  EXPECT_EQ(model[0].texCoords, (std::vector<Vec2d>{{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
  EXPECT_EQ(model[1].texCoords, (std::vector<Vec2d>{{0.5, 0}, {0.5, 0.5}, {0, 0.5}}));
}

TEST_F(ThreeMfTest, TheFirstModelPartListedIsRead) {
  // The folder tree is listed level by level, names in order.
  const std::string path = Package(
      "two.3mf", {ZipFile("3D/a.model", Model(std::string("<object>") + kTriangle + "</object>")),
                  ZipFile("z.model", Model(std::string("<object>") + kTriangle + "</object><object>" + kTriangle +
                                           "</object>"))});
  // The top-level z.model is listed before anything in 3D, so its two objects are read rather than
  // the one in 3D/a.model.
  EXPECT_EQ(testsupport::ReadFile(ThreeMF_ToGonsA, path).size(), 2u);
}

// A model part of that many objects, one part each: the count tells which
// part of a package was read.
std::string Objects(int count) {
  std::string objects;
  for (int i = 0; i < count; ++i) objects += "<object id='" + std::to_string(i + 1) + "'>" + kTriangle + "</object>";
  return Model(objects);
}

// A slice part as sliced packages hold beside their mesh: a "model" without objects.
const char kSlicePart[] =
    "<?xml version='1.0' encoding='UTF-8'?>\n<model unit='millimeter' "
    "xmlns='http://schemas.microsoft.com/3dmanufacturing/core/2015/02' "
    "xmlns:s='http://schemas.microsoft.com/3dmanufacturing/slice/2015/07'><resources>"
    "<s:slicestack id='1' zbottom='0'><s:slice ztop='0.1'><s:vertices><s:vertex x='0' y='0'/><s:vertex x='1' "
    "y='0'/><s:vertex x='0' y='1'/></s:vertices><s:polygon startv='0'><s:segment v2='1'/><s:segment v2='2'/>"
    "<s:segment v2='0'/></s:polygon></s:slice></s:slicestack></resources><build/></model>\n";

// The relationship type that marks the start part. The same text with "/thumbnail" appended is a
// different type.
const char kModelType[] = "http://schemas.microsoft.com/3dmanufacturing/2013/01/3dmodel";

std::string Relationships(const std::string& relationships) {
  return "<?xml version='1.0' encoding='UTF-8'?>\n"
         "<Relationships xmlns='http://schemas.openxmlformats.org/package/2006/relationships'>" +
         relationships + "</Relationships>";
}

// A relationship list holding a single start-part relationship to target.
std::string StartPart(const std::string& target) {
  return Relationships("<Relationship Target='" + target + "' Id='rel0' Type='" + kModelType + "'/>");
}

// The part the package's root relationships name is read; without one that
// is there (none named, a part not in the package, or a target that would
// lead outside it), the first ".model" part listed, as in a package without
// relationships. A model beside the unpacked package is never read.
TEST_F(ThreeMfTest, APackageIsReadFromItsStartPart) {
  // Three objects: a result of 3 would mean the model outside the package was read.
  scratch_.Write("outside.model", Objects(3));
  using Items = std::vector<testsupport::ZipItem>;
  // The decoy lists first (a name sorting before the start part's). The
  // package unpacks five levels below the scratch folder, where a target
  // climbing five levels would find the model outside.
  const auto withDecoy = [](const std::string& rels, const std::string& startName) {
    // The start part holds one object and the decoy two, so a size of 1 shows the start part was
    // read and 2 the decoy.
    testsupport::ZipItem start = ZipFile(startName, Objects(1));
    start.utf8Mark = true;
    return Items{ZipFile("_rels/.rels", rels), ZipFile("3D/3dmodel.model", Objects(2)), start};
  };
  // Without a usable start part only 3D/3dmodel.model remains, with one object; a size of 3 would
  // mean the outside model.
  const auto fallback = [](const std::string& rels) {
    return Items{ZipFile("_rels/.rels", rels), ZipFile("3D/3dmodel.model", Objects(1))};
  };
  struct Case {
    const char* what;
    Items items;
    size_t parts;  // 1: the start part (or the first part, where none is taken)
  };
  // In the sliced case the slice part lists first yet has no objects, so reading it would give 0.
  // Targets are read from the package's top with or without a leading slash, and ".." stops at the
  // top. %-escapes are decoded before lookup, and the first relationship whose type matches
  // exactly is taken. An escaped separator, a folder, the top itself, a link and any climb out all
  // leave the fallback.
  const Case cases[] = {
      {"sliced: the mesh in 3D, a slice part in 2D listed first",
       {ZipFile("[Content_Types].xml", "<Types/>"), ZipFile("_rels/.rels", StartPart("/3D/3dmodel.model")),
        ZipFile("2D/slice1.model", kSlicePart), ZipFile("3D/3dmodel.model", Objects(1), true)},
       1},
      {"a start part of another name", withDecoy(StartPart("/3D/main.model"), "3D/main.model"), 1},
      {"a target read from the package's top", withDecoy(StartPart("3D/main.model"), "3D/main.model"), 1},
      {"'..' stops at the top", withDecoy(StartPart("/../../3D/./main.model"), "3D/main.model"), 1},
      {"escapes decoded", withDecoy(StartPart("/3D/my%20main.model"), "3D/my main.model"), 1},
      {"escaped UTF-8", withDecoy(StartPart("/3D/%E6%A8%A1%E5%9E%8B.model"), "3D/\xE6\xA8\xA1\xE5\x9E\x8B.model"), 1},
      {"the first relationship of the type",
       withDecoy(Relationships("<Relationship Target='/3D/3dmodel.model' Type='" + std::string(kModelType) +
                               "/thumbnail'/><Relationship Target='/3D/main.model' Type='" + kModelType +
                               "'/><Relationship Target='/3D/3dmodel.model' Type='" + kModelType + "'/>"),
                 "3D/main.model"),
       1},
      {"no relationships", {ZipFile("3D/3dmodel.model", Objects(1))}, 1},
      {"relationships that are no XML", fallback("not XML at all"), 1},
      {"no relationship of the type", fallback(Relationships("<Relationship Target='/outside.model' Type='x'/>")), 1},
      {"a part that is not there", fallback(StartPart("/3D/missing.model")), 1},
      {"climbing out", fallback(StartPart("../../../../../outside.model")), 1},
      {"climbing out, escaped", fallback(StartPart("/%2E%2E/%2e%2e/../../../outside.model")), 1},
      {"an escaped separator", fallback(StartPart("/3D%2F3dmodel.model")), 1},
      {"an absolute path outside", fallback(StartPart(scratch_.Join("outside.model"))), 1},
      {"a link", {ZipFile("_rels/.rels", StartPart("/3D/link.model")), ZipFile("3D/3dmodel.model", Objects(1)),
                  testsupport::ZipLink("3D/link.model", "../../../../../../outside.model")}, 1},
      {"a folder", fallback(StartPart("/3D")), 1},
      {"the package's top", fallback(StartPart("/")), 1},
  };
  // A new archive name per case keeps each case's unpacked folder apart.
  int n = 0;
  for (const Case& c : cases) {
    const std::string name = "s" + std::to_string(n++) + ".3mf";
    const GonsA model = testsupport::ReadFile(ThreeMF_ToGonsA, Package(name, c.items));
    EXPECT_EQ(model.size(), c.parts) << c.what;
    // Each model is named after its package, whichever part was read.
    EXPECT_EQ(model.name, scratch_.Join(name)) << c.what;
  }
}

TEST_F(ThreeMfTest, ABareModelPartFindsItsTexturesBesideIt) {
  fs::create_directories(scratch_.Join("m/maps"));
  // The file's name differs in case from the path the model gives, maps/wood.png.
  scratch_.Write("m/maps/Wood.png", "\x89PNG");
  scratch_.Write("m/part.model", Model(TexturedObject("maps/wood.png")));
  const GonsA model = testsupport::ReadFile(ThreeMF_ToGonsA, scratch_.Join("m/part.model"));
  ASSERT_EQ(model.size(), 1u);
  // The path is resolved beside the model part and comes back with the name as it is on disk.
  EXPECT_EQ(model[0].texture, scratch_.Join("m/maps/Wood.png"));
}

// Mended: a package's texture paths never name a file outside the unpacked package.
TEST_F(ThreeMfTest, PackageTexturesStayInsideThePackage) {
  // A real file outside the package, so a path that reached it would equal outside.
  scratch_.Write("outside.png", "\x89PNG");
  const std::string outside = scratch_.Join("outside.png");
  struct Case {
    const char* what;
    std::string path;
    std::string expected;  // below the unpacked folder; not found: the name kept
    bool found;
  };
  // Paths that climb out or use backslashes stay as written, and an absolute path outside keeps
  // only its file name. A path inside that names no file is found by its file name as
  // /3D/skin.png.
  const Case cases[] = {
      {"climbing out", "../../../../../../../../outside.png", "../../../../../../../../outside.png", false},
      {"absolute", outside, "outside.png", false},
      {"backslashes", "..\\..\\..\\..\\..\\..\\..\\outside.png", "..\\..\\..\\..\\..\\..\\..\\outside.png", false},
      {"inside, found by name", "/textures/../other/skin.png", "/3D/skin.png", true},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string name = "t" + std::to_string(n++) + ".3mf";
    const std::string path =
        Package(name, {ZipFile("3D/3dmodel.model", Model(TexturedObject(c.path))), ZipFile("3D/skin.png", "x")});
    const GonsA model = testsupport::ReadFile(ThreeMF_ToGonsA, path);
    ASSERT_EQ(model.size(), 1u) << c.what;
    EXPECT_EQ(model[0].texture, c.found ? Unpacked(name) + c.expected : c.expected) << c.what;
    // In every case the texture differs from the outside file's full path.
    EXPECT_NE(model[0].texture, outside) << c.what;
  }
}

TEST_F(ThreeMfTest, EveryResourcesElementWithItsOwnRecords) {
  // Two objects give two parts; a build that places one twice changes nothing;
  // a nested "resources" is read too, and colours do not cross between them.
  const std::string doc =
      Model("<m:colorgroup id='9'><m:color color='#FF0000'/></m:colorgroup><color id='c' value='#00FF00'/>"
            "<object id='1' colorid='c'>" + std::string(kTriangle) + "</object>"
            "<object id='2'><mesh><vertices><vertex x='5' y='5' z='5'/><vertex x='6' y='5' z='5'/>"
            "<vertex x='5' y='6' z='5'/></vertices><triangles><triangle v1='0' v2='1' v3='2' pid='9' p1='0'/>"
            "</triangles></mesh></object>",
            "", "<build><item objectid='1'/><item objectid='1' transform='1 0 0 0 1 0 0 0 1 100 0 0'/></build>"
                "<other><resources><object id='4' colorid='c'>" + std::string(kTriangle) +
                "</object></resources></other>");
  scratch_.Write("s.model", doc);
  const GonsA model = testsupport::ReadFile(ThreeMF_ToGonsA, scratch_.Join("s.model"));
  ASSERT_EQ(model.size(), 3u);
  // Colour "c", #00FF00, with red in the low byte and alpha FF.
  EXPECT_EQ(model[0].color, static_cast<int32_t>(0xFF00FF00));
  // Object 2's triangle takes entry 0 of group 9, #FF0000.
  EXPECT_EQ(model[1].color, static_cast<int32_t>(0xFF0000FF));
  EXPECT_EQ(model[1].vertices[0], Vec3d(5, 5, 5));
  EXPECT_EQ(model[2].color, kThreeMfDefaultColor);  // "c" belongs to the other resources
  EXPECT_EQ(model[0].vertices[1], Vec3d(1, 0, 0));  // untransformed
}

TEST_F(ThreeMfTest, MaterialsWithAnotherPrefixAreSkipped) {
  scratch_.Write("p.model",
                 Model("<p:colorgroup id='9'><p:color color='#FF0000'/></p:colorgroup>"
                       "<object id='1'><mesh><vertices><vertex x='0' y='0' z='0'/><vertex x='1' y='0' z='0'/>"
                       "<vertex x='0' y='1' z='0'/></vertices><triangles>"
                       "<triangle v1='0' v2='1' v3='2' pid='9' p1='0'/></triangles></mesh></object>"));
  const GonsA model = testsupport::ReadFile(ThreeMF_ToGonsA, scratch_.Join("p.model"));
  ASSERT_EQ(model.size(), 1u);
  // The colour group under prefix p is not read, so pid 9 finds nothing and the default remains.
  EXPECT_EQ(model[0].color, kThreeMfDefaultColor);
}

TEST_F(ThreeMfTest, FailuresGiveAnEmptyModel) {
  struct Case {
    const char* what;
    std::string file;
    // Whether the model keeps the file's name. Among these cases only files whose root is a model
    // element do, even when nothing is drawn.
    bool named;
  };
  scratch_.Write("nomodel.3mf", MakeZip({ZipFile("3D/readme.txt", "x")}));
  // Begins like a zip file but holds no archive.
  scratch_.Write("broken.3mf", "PK\x03\x04 not really an archive");
  scratch_.Write("other.model", "<?xml version='1.0'?><amf><object/></amf>");
  scratch_.Write("empty.model", "");
  scratch_.Write("noresources.model", "<?xml version='1.0'?><model unit='meter'><build/></model>");
  scratch_.Write("noobjects.model", Model("<color id='1' value='#FF0000'/>"));
  // A package whose part parses but whose root is not a model.
  scratch_.Write("innerroot.3mf", MakeZip({ZipFile("3D/3dmodel.model", "<amf><model/></amf>")}));
  const Case cases[] = {
      {"missing file", "missing.3mf", false},
      {"package without a model part", "nomodel.3mf", false},
      {"not an archive after all", "broken.3mf", false},
      {"root not model", "other.model", false},
      {"empty file", "empty.model", false},
      {"package whose part is no model", "innerroot.3mf", false},
      {"no resources", "noresources.model", true},
      {"no objects", "noobjects.model", true},
  };
  for (const Case& c : cases) {
    const GonsA model = testsupport::ReadFile(ThreeMF_ToGonsA, scratch_.Join(c.file));
    EXPECT_TRUE(model.empty()) << c.what;
    EXPECT_EQ(model.name.empty(), !c.named) << c.what;
  }
}

// Colours and groups find only textures written before them; where the
// triangles name no group by its id, a later texture-coordinate group
// replaces an earlier one.
TEST(ThreeMfTreeTest, ReferencesLookBackwardsOnly) {
  // Names group g and its first three entries for the triangle's corners.
  const std::string tri = "<triangle v1='0' v2='1' v3='2' pid='g' p1='0' p2='1' p3='2'/>";
  // Swaps kTriangle's 32-character triangle element, "<triangle v1='0' v2='1' v3='2'/>", for tri.
  const std::string mesh = std::string(kTriangle).replace(std::string(kTriangle).find("<triangle "), 32, tri);
  // Colour 1 and group g come before texture 2, and colour 3 after it, so only colour 3 finds the
  // texture.
  const GonsA parts = ThreeMF_ReadResources(ParseXml(
      "<resources><color id='1' value='tex(2)'/><m:texture2dgroup id='g' texid='2'><m:tex2coord u='9' v='9'/>"
      "<m:tex2coord u='9' v='9'/><m:tex2coord u='9' v='9'/></m:texture2dgroup><texture id='2' path='a.png'/><color id='3' value='tex(2)'/>"
      "<object colorid='1'>" + std::string(kTriangle) + "</object><object colorid='3'>" + std::string(kTriangle) +
      "</object><object>" + mesh + "</object></resources>"));
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(parts[0].texture, "");
  EXPECT_EQ(parts[1].texture, "a.png");
  EXPECT_EQ(parts[2].texture, "");  // the group was read before its texture
  // Neither group has an id, so the mesh's pid g falls back to the last group read, whose three
  // entries become the coordinates.
  const GonsA replaced = ThreeMF_ReadResources(ParseXml(
      "<resources><texture id='2' path='a.png'/><m:texture2dgroup texid='2'><m:tex2coord u='9' v='9'/>"
      "</m:texture2dgroup><m:texture2dgroup texid='2'><m:tex2coord u='1' v='0'/><m:tex2coord u='0' v='1'/>"
      "<m:tex2coord u='1' v='1'/></m:texture2dgroup><object>" + mesh + "</object></resources>"));
  ASSERT_EQ(replaced.size(), 1u);
  EXPECT_EQ(replaced[0].texture, "a.png");
  EXPECT_EQ(replaced[0].texCoords, (std::vector<Vec2d>{{1, 0}, {0, 1}, {1, 1}}));
}

TEST(ThreeMfTreeTest, ResourcesSearchAndReading) {
  const std::string object = std::string("<object>") + kTriangle + "</object>";
  EXPECT_EQ(ThreeMF_ReadResources(ParseXml("<resources>" + object + object + "</resources>")).size(), 2u);
  // Only a resources element is read, so other roots give nothing.
  EXPECT_TRUE(ThreeMF_ReadResources(ParseXml("<other>" + object + "</other>")).empty());
  // Objects only as children of "resources".
  EXPECT_TRUE(ThreeMF_ReadResources(ParseXml("<resources><x>" + object + "</x></resources>")).empty());
  // Every resources element is searched, nested or not, for three objects in all.
  EXPECT_EQ(ThreeMF_FindResources(ParseXml("<a><resources>" + object + "<resources>" + object +
                                           "</resources></resources><b><resources>" + object +
                                           "</resources></b></a>"))
                .size(),
            3u);
  // Deep nesting is walked without recursion, and the one mesh that every
  // nested object finds is read once (mended: once per level).
  std::string deep;
  // Each level opens a resources and an object without closing them, and only the innermost object
  // holds the mesh.
  for (int i = 0; i < 4000; ++i) deep += "<resources><object>";
  deep += kTriangle;
  const GonsA parts = ThreeMF_FindResources(ParseXml(deep));
  EXPECT_EQ(parts.size(), 1u);
}

// A vertex coordinate that holds no number ("nan", "-inf", a word) reads as
// NaN, so the face that uses it is left out; "1.5abc" reads as 1.5.
TEST(ThreeMfCoordinatesTest, ThatHoldNoNumberReadAsNaN) {
  testsupport::ExpectNotNumbersAreNaN(ThreeMF_ToGonsA, "m.model", [](const std::string& word, int at) {
    // The word goes into the coordinate that at selects; the other two stay 0.
    const std::string w[3] = {at == 0 ? word : "0", at == 1 ? word : "0", at == 2 ? word : "0"};
    // The word sits in the fourth vertex, used by the second triangle. The fifth vertex, with
    // "1.5abc", serves the third triangle.
    return "<?xml version=\"1.0\"?>\n<model unit=\"millimeter\" "
           "xmlns=\"http://schemas.microsoft.com/3dmanufacturing/core/2015/02\"><resources><object id=\"1\" "
           "type=\"model\"><mesh><vertices><vertex x=\"0\" y=\"0\" z=\"0\"/><vertex x=\"1\" y=\"0\" z=\"0\"/>"
           "<vertex x=\"0\" y=\"1\" z=\"0\"/><vertex x=\"" +
           w[0] + "\" y=\"" + w[1] + "\" z=\"" + w[2] +
           "\"/><vertex x=\"1.5abc\" y=\"1\" z=\"1\"/></vertices><triangles><triangle v1=\"0\" v2=\"1\" v3=\"2\"/>"
           "<triangle v1=\"1\" v2=\"2\" v3=\"3\"/><triangle v1=\"2\" v2=\"1\" v3=\"4\"/></triangles></mesh></object>"
           "</resources><build><item objectid=\"1\"/></build></model>\n";
  });
}

}  // namespace

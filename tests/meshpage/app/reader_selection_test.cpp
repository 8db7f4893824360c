#include "meshpage/app/reader_selection.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <utility>

#include "tests/support/open_count.h"
#include "tests/support/scratch.h"

namespace {

// Recording readers: each notes the name of its row; the row named in
// g_gives returns a part.
std::string g_calls;
std::string g_gives;
std::vector<std::string> g_names;

GonsA Record(size_t row) {
  if (!g_calls.empty()) g_calls += ",";
  g_calls += g_names[row];
  GonsA model;
  if (g_gives == g_names[row]) model.push_back(Gons());
  return model;
}

template <size_t I>
GonsA Recorder(const ReadContext&) {
  return Record(I);
}

template <size_t... I>
constexpr std::array<ReaderEntry, sizeof...(I)> MakeRecorders(std::index_sequence<I...>) {
  return {&Recorder<I>...};
}
constexpr auto kRecorders = MakeRecorders(std::make_index_sequence<32>());

// The given table (the built-in one by default) with a recorder in every row.
ReaderTable Recorders(ReaderTable table = BuiltinReaders()) {
  g_names.clear();
  for (size_t i = 0; i < table.size(); ++i) {
    table[i].entry = kRecorders.at(i);
    g_names.emplace_back(table[i].name);
  }
  return table;
}

class ReaderSelection : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = SetReaders(Recorders());
    g_calls.clear();
    g_gives.clear();
  }
  void TearDown() override { SetReaders(previous_); }
  Text Put(const std::string& name, const std::string& bytes) {
    scratch_.Write(name, bytes);
    return scratch_.Join(name);
  }
  testsupport::Scratch scratch_;
  ReaderTable previous_;
};

const std::string kZip = std::string("PK\x03\x04", 4) + std::string(26, '\0') + "binary";
const std::string kBinary = std::string("\x01\x02\x00\x00\x00\x05\x00\x00", 8) + std::string(64, '\0');

struct Case {
  const char* name;     // file name (the extension matters)
  std::string content;
  const char* gives;    // the reader that returns a model, "" for none
  const char* calls;    // readers called, in order
};

TEST_F(ReaderSelection, ExtensionThenContent) {
  const Case cases[] = {
      {"a.obj", "v 0 0 0\n", "OBJ", "OBJ"},
      {"a.QMO", "v 0 0 0\n", "OBJ", "OBJ"},
      {"a.stl", "solid x\n", "STL", "STL"},
      {"a.x3dv", "#X3D V3.0 utf8\n", "VRML", "VRML"},
      {"a.model", "<?xml version=\"1.0\"?><model/>", "3MF", "3MF"},
      {"a.qpl", "anything", "qpl", "qpl"},
      // A ZIP archive with any other extension goes to the ZIP reader and is not text.
      {"a.zip", kZip, "", "ZIP"},
      {"a.foo", kZip, "ZIP", "ZIP"},
      // A ZIP-packed AMF file goes to its own reader by extension.
      {"a.amf", kZip, "", "AMF"},
      // An ASCII PLY with an unlisted extension is sniffed; mqo only by content or as the last resort.
      {"a.txt", "ply\nformat ascii 1.0\n", "PLY", "PLY"},
      {"a.mqo", "Metasequoia Document\nvertex 3\n", "MQO", "MQO"},
      {"a.mqo", "nothing here", "MQO", "MQO"},
      // The extension's reader gave nothing: the content picks a reader, the same one again.
      {"a.stl", "solid x\n", "", "STL,STL"},
      {"a.dat", "mtllib a.mtl\n", "OBJ", "OBJ"},
      {"a.dat", "#VRML V2.0 utf8\n", "VRML", "VRML"},
      {"a.dat", "AC3Db\n", "AC3D", "AC3D"},
      // A blank before "solid": no format word.
      {"a.dat", " solid x\n", "", ""},
      // XML files go by their root element; the sniffer is not tried for them.
      {"a.xml", "<?xml version=\"1.0\"?>\r\n<X3D profile='x'>", "X3D", "X3D"},
      {"a.xml", "<?xml version=\"1.0\"?><COLLADA xmlns='x'>", "COLLADA", "COLLADA"},
      {"a.xml", "<?xml version=\"1.0\"?><!-- mtllib --><a/>", "", ""},
      {"a.xml", "<?xml version=\"1.0\"?><amf unit='mm'>", "AMF", "AMF"},
      {"a.xml", "<?xml version=\"1.0\"?><q_xml_3DS>", "qx3", "qx3"},
      // A binary file of an unknown format: nothing.
      {"a.bin", kBinary, "", ""},
      // An empty file counts as text but no reader takes it.
      {"a.none", "", "", ""},
  };
  for (const Case& c : cases) {
    g_calls.clear();
    g_gives = c.gives;
    const Text path = Put(c.name, c.content);
    GonsA model = ImportModel(path);
    EXPECT_EQ(g_calls, c.calls) << c.name << " / " << c.content;
    EXPECT_EQ(model.size(), std::string(c.gives).empty() ? 0u : 1u) << c.name << " / " << c.content;
  }
}


// Files that cannot be opened: the readers of their extension, then the
// empty-text road (a missing file counts as text), the last resort.
TEST_F(ReaderSelection, MissingFiles) {
  const struct {
    const char* name;
    const char* calls;
  } cases[] = {{"gone.stl", "STL"}, {"gone.mqo", "MQO"}, {"gone.dat", ""}, {"gone.amf", "AMF"}};
  for (const auto& c : cases) {
    g_calls.clear();
    EXPECT_TRUE(ImportModel(scratch_.Join(c.name)).empty()) << c.name;
    EXPECT_EQ(g_calls, c.calls) << c.name;
  }
  // A folder is no file either.
  g_calls.clear();
  scratch_.Write("dir.stl/x", "solid");
  EXPECT_TRUE(ImportModel(scratch_.Join("dir.stl")).empty());
  EXPECT_EQ(g_calls, "STL");
}

// Why a file gave no model: what the path names first, then whether a
// reader took it; the readers that took it are named once each.
TEST_F(ReaderSelection, TheReportSaysWhyNoModel) {
  scratch_.Write("dir.stl/x", "solid");
  scratch_.Write("dir.zae/x", "");
  const struct {
    const char* name;
    const char* content;  // nullptr: as it is in the scratch folder
    const char* gives;
    ImportFailure failure;
    std::vector<std::string_view> readers;
    bool archive;
  } cases[] = {
      {"gone.stl", nullptr, "", ImportFailure::kNotFound, {"STL"}, false},
      {"gone.dat/a.obj", nullptr, "", ImportFailure::kNotFound, {"OBJ"}, false},
      // A folder is no model file, unless an archive reader searched it.
      {"dir.stl", nullptr, "", ImportFailure::kNotAFile, {"STL"}, false},
      {"dir.zae", nullptr, "", ImportFailure::kNothingRead, {"ZAE"}, true},
      {"empty.obj", "", "", ImportFailure::kEmptyFile, {"OBJ"}, false},
      {"a.dat", "nothing to read", "", ImportFailure::kNoReader, {}, false},
      {"a.bin", kBinary.c_str(), "", ImportFailure::kNoReader, {}, false},
      // The same reader twice is named once; readers of the extension and of the content.
      {"a.stl", "solid x\n", "", ImportFailure::kNothingRead, {"STL"}, false},
      {"a.obj", "#VRML V2.0 utf8\n", "", ImportFailure::kNothingRead, {"OBJ", "VRML"}, false},
      {"a.foo", nullptr, "", ImportFailure::kNothingRead, {"ZIP"}, true},
      {"a.obj", "v 0 0 0\n", "OBJ", ImportFailure::kNone, {"OBJ"}, false},
  };
  scratch_.Write("a.foo", kZip);
  for (const auto& c : cases) {
    if (c.content) scratch_.Write(c.name, c.content);
    g_gives = c.gives;
    ImportReport report;
    report.readers = {"left from before"};
    ImportModel(scratch_.Join(c.name), {}, &report);
    EXPECT_EQ(report.failure, c.failure) << c.name;
    EXPECT_EQ(report.readers, c.readers) << c.name;
    EXPECT_EQ(report.archive, c.archive) << c.name;
  }
  // A row without its reader takes its files and reads nothing: no reader.
  ReaderTable table = Recorders();
  for (ReaderRow& row : table)
    if (row.name == "AMF") row.entry = nullptr;
  SetReaders(table);
  ImportReport report;
  ImportModel(Put("b.amf", kZip), {}, &report);
  EXPECT_EQ(report.failure, ImportFailure::kNoReader);
}

// A file of a format meshpage knows and does not read says what it is in
// the report's notes: a binary PLY by its content, whatever its name, and a
// ".qg3" file (which the prompt offers) that no reader took.
TEST_F(ReaderSelection, FilesOfFormatsNotReadSayWhatTheyAre) {
  const std::string header = "element vertex 1\nproperty float x\nend_header\n";
  const std::string little = "ply\nformat binary_little_endian 1.0\n" + header + std::string("\0\0\x80\x3f", 4);
  const std::string big = "ply\r\nformat binary_big_endian 1.0\r\n" + header + std::string("\x3f\x80\0\0", 4);
  const std::string ascii = "ply\nformat ascii 1.0\n" + header + "1\n";
  const TextList binaryPly = {"binary PLY is not read, only ASCII PLY"};
  const TextList qg3 = {".qg3 files are not read"};
  const struct {
    const char* name;
    std::string content;
    const char* gives;
    TextList notes;
  } cases[] = {
      {"horse.ply", little, "", binaryPly},
      {"horse.ply", big, "", binaryPly},
      {"horse.dat", little, "", binaryPly},
      // Binary data without a zero byte counts as text, and is still no ASCII PLY.
      {"horse.ply", "ply\nformat binary_little_endian 1.0\n" + header + "\x01\x02\x03\x04", "", binaryPly},
      // An ASCII PLY is read; one that gives nothing keeps the general reason.
      {"horse.ply", ascii, "PLY", {}},
      {"horse.ply", ascii, "", {}},
      {"scan.qg3", "a shopping list\n", "", qg3},
      {"scan.QG3", kBinary, "", qg3},
      // A reader took it: what that reader made of it is the reason.
      {"scan.qg3", kZip, "", {}},
      {"scan.qg3", "solid x\n", "", {}},
      {"scan.qg3", "solid x\n", "STL", {}},
      {"notes.txt", "a shopping list\n", "", {}},
  };
  for (const auto& c : cases) {
    g_gives = c.gives;
    ImportReport report;
    const GonsA model = ImportModel(Put(c.name, c.content), {}, &report);
    EXPECT_EQ(model.empty(), std::string(c.gives).empty()) << c.name << " / " << c.content;
    EXPECT_EQ(report.notes, c.notes) << c.name << " / " << c.content;
  }
}

// A gzip-compressed file goes to no reader, whatever its name says, and the
// note says what it is: the readers would take its bytes for an empty or
// broken file of their format.
TEST_F(ReaderSelection, GzipFilesGoToNoReader) {
  const std::string gzip = std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10) + "compressed";
  for (const char* name : {"scene.wrl", "scene.wrz", "scene.x3d", "scene.x3dz", "scene.x3dv", "scene.x3dvz",
                           "model.obj", "model.stl", "model.ply", "model.ac", "model.mqo", "model.dae", "model"}) {
    g_calls.clear();
    g_gives = "VRML";
    ImportReport report;
    EXPECT_TRUE(ImportModel(Put(name, gzip), {}, &report).empty()) << name;
    EXPECT_EQ(g_calls, "") << name;
    EXPECT_EQ(report.notes, TextList{"gzip-compressed files are not read"}) << name;
  }
  // The signature alone, cut short, is no gzip file.
  g_calls.clear();
  ImportModel(Put("short.wrl", "\x1f\x8b"));
  EXPECT_EQ(g_calls, "VRML");
}

// A row whose reader is not in the build still takes its extension: a
// ZIP-packed ".amf" never reaches the ZIP reader.
TEST_F(ReaderSelection, RowWithoutEntryKeepsItsFiles) {
  ReaderTable table = Recorders();
  for (ReaderRow& row : table)
    if (row.name == "AMF") row.entry = nullptr;
  SetReaders(table);
  EXPECT_TRUE(ImportModel(Put("a.amf", kZip)).empty());
  EXPECT_EQ(g_calls, "");
  // Text files of the row's root name give nothing, and no other reader is asked.
  EXPECT_TRUE(ImportModel(Put("b.xml", "<?xml version=\"1.0\"?><amf>")).empty());
  EXPECT_EQ(g_calls, "");
}

// A new format is one row: its extension and its root name reach it.
TEST_F(ReaderSelection, OneRowAddsAReader) {
  ReaderTable table = BuiltinReaders();
  table.push_back({.name = "TST", .extensions = {"tst", "tst2"}, .xmlRoot = "tst_root"});
  SetReaders(Recorders(table));
  g_gives = "TST";
  EXPECT_EQ(ImportModel(Put("a.TST2", "anything")).size(), 1u);
  EXPECT_EQ(ImportModel(Put("a.xml", "<?xml version=\"1.0\"?><tst_root>")).size(), 1u);
  EXPECT_EQ(g_calls, "TST,TST");
}

// The first row listing an extension takes it; rows are tried in table order.
TEST_F(ReaderSelection, FirstRowOfAnExtensionWins) {
  ReaderTable table = BuiltinReaders();
  table.insert(table.begin(), {.name = "FIRST", .extensions = {"stl"}});
  SetReaders(Recorders(table));
  g_gives = "FIRST";
  ImportModel(Put("a.stl", "solid x\n"));
  EXPECT_EQ(g_calls, "FIRST");
}

// Archive readers go back into reader selection through their context, one
// level deeper each time.
std::string g_inner;
std::string g_depths;

GonsA Unpacking(const ReadContext& context) {
  g_depths += std::to_string(context.Depth());
  // An archive whose "content" is the next file to import.
  return context.Depth() < 3 ? context.Import(g_inner) : GonsA();
}

GonsA Leaf(const ReadContext& context) {
  g_depths += "L" + std::to_string(context.Depth());
  GonsA model;
  model.push_back(Gons());
  return model;
}

TEST_F(ReaderSelection, ArchivesImportThroughTheirContext) {
  SetReaders({{.name = "ZIP", .zipSignature = true, .entry = Unpacking}});
  g_inner = Put("inner.zip", kZip);
  g_depths.clear();
  EXPECT_TRUE(ImportModel(Put("outer.zip", kZip)).empty());
  EXPECT_EQ(g_depths, "0123");

  SetReaders({{.name = "ZIP", .zipSignature = true, .entry = Unpacking},
              {.name = "LEAF", .extensions = {"leaf"}, .entry = Leaf}});
  g_inner = Put("inner.leaf", "x");
  g_depths.clear();
  EXPECT_EQ(ImportModelAt(Put("outer.zip", kZip), 1).size(), 1u);
  EXPECT_EQ(g_depths, "1L2");
}

std::string BinaryStl(uint32_t triangles) {
  std::string b(80, ' ');
  b.replace(0, 6, "binary");
  for (int k = 0; k < 4; ++k) b += static_cast<char>((triangles >> (8 * k)) & 0xFF);
  for (uint32_t t = 0; t < triangles; ++t) {
    std::string record(50, '\0');
    const float corners[12] = {0, 0, 1, 0, 0, 0, 1, 0, 0, 0, float(t + 1), 0};
    std::memcpy(record.data(), corners, sizeof corners);
    b += record;
  }
  return b;
}

// Every road through reader selection opens the model file once: the
// content tests and the reader share one read. Only an archive is opened a
// second time, by the unpacking.
TEST(ReadOnce, EachConversionOpensItsFileOnce) {
  const ReaderTable previous = SetReaders(BuiltinReaders());
  testsupport::Scratch scratch;
  const std::string ascii = "solid x\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\n"
                            "vertex 0 1 0\nendloop\nendfacet\nendsolid x\n";
  const struct {
    const char* name;
    std::string content;
    size_t parts;
    int opens = 1;
  } cases[] = {
      {"binary.stl", BinaryStl(3), 1},
      {"ascii.stl", ascii, 1},
      // An unknown extension: signature, text, XML and sniff tests, then the reader.
      {"ascii.dat", ascii, 1},
      {"cube.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", 1},
      {"plain.dat", "nothing to read", 0},
      // The OBJ reader finds nothing; the text test and the sniffer use what it read.
      {"notes.obj", "# " + std::string(40000, '-') + "\n", 0},
      // Unknown extensions: the XML readers parse the text the root test decoded.
      {"x3d.xml",
       "<?xml version='1.0'?><X3D><Scene><Shape><IndexedFaceSet coordIndex='0 1 2 -1'>"
       "<Coordinate point='0 0 0 1 0 0 0 1 0'/></IndexedFaceSet></Shape></Scene></X3D>",
       1},
      {"nxr.xml",
       "<?xml version='1.0'?><nxr><geometry><coords>0 0 0 1 0 0 0 1 0</coords><indices>1 2 3</indices></geometry>"
       "</nxr>",
       1},
      {"3mf.xml",
       "<?xml version='1.0'?><model><resources><object id='1'><mesh><vertices><vertex x='0' y='0' z='0'/>"
       "<vertex x='1' y='0' z='0'/><vertex x='0' y='1' z='0'/></vertices>"
       "<triangles><triangle v1='0' v2='1' v3='2'/></triangles></mesh></object></resources></model>",
       1},
      {"dae.xml",
       "<?xml version='1.0'?><COLLADA><library_geometries><geometry id='g'><mesh><source id='p'>"
       "<float_array id='a'>0 0 0 1 0 0 0 1 0</float_array>"
       "<technique_common><accessor source='#a' stride='3'/></technique_common></source>"
       "<vertices id='v'><input semantic='POSITION' source='#p'/></vertices><triangles count='1'>"
       "<input semantic='VERTEX' source='#v' offset='0'/><p>0 1 2</p></triangles></mesh></geometry>"
       "</library_geometries><library_visual_scenes><visual_scene id='s'><node><instance_geometry url='#g'/>"
       "</node></visual_scene></library_visual_scenes><scene><instance_visual_scene url='#s'/></scene></COLLADA>",
       1},
      // The ZIP reader's signature test uses the shared read; the archive
      // library opens the file to unpack it (and finds it broken).
      {"packed.foo", std::string("PK\x03\x04", 4) + std::string(40, '\0'), 0, 2},
  };
  for (const auto& c : cases) {
    scratch.Write(c.name, c.content);
    const std::string path = scratch.Join(c.name);
    testsupport::OpenCount opens(path);
    if (!opens.Watching()) GTEST_SKIP() << "no file events here";
    EXPECT_EQ(ImportModel(path).size(), c.parts) << c.name;
    EXPECT_EQ(opens.Take(), c.opens) << c.name;
  }
  SetReaders(previous);
}

}  // namespace

namespace {

// The references of one model share the listings of its folder tree: a
// model naming many textures that are nowhere lists each folder below it
// once, not once per name. Names that hold "_" (which may stand for
// characters code page 932 cannot hold) have each folder listed once more,
// as the OS names its files, also not once per name.
TEST(ImportModelTest, TheFolderTreeIsListedOncePerFile) {
  const struct {
    const char* stem;
    int listings;
  } cases[] = {{"missing-", 1}, {"missing_", 2}};
  for (const auto& c : cases) {
    testsupport::Scratch scratch;
    std::string mtl, obj = "mtllib m.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\n";
    for (int i = 0; i < 20; ++i) {
      mtl += "newmtl m" + std::to_string(i) + "\nmap_Kd " + c.stem + std::to_string(i) + ".png\n";
      obj += "usemtl m" + std::to_string(i) + "\nf 1 2 3\n";
    }
    scratch.Write("m/m.mtl", mtl);
    scratch.Write("m/m.obj", obj);
    scratch.Write("m/a/b/file.dat", "x");
    scratch.Write("m/a/c/file.dat", "x");
    testsupport::OpenCount deep(scratch.Join("m/a/b"));
    if (!deep.Watching()) GTEST_SKIP() << "no file events here";
    EXPECT_EQ(ImportModel(scratch.Join("m/m.obj")).size(), 20u);
    EXPECT_EQ(deep.Take(), c.listings) << c.stem;
    // The next file is read with the folders as they are then.
    EXPECT_EQ(ImportModel(scratch.Join("m/m.obj")).size(), 20u);
    EXPECT_EQ(deep.Take(), c.listings) << c.stem;
  }
}

}  // namespace

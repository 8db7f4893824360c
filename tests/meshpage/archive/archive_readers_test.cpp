#include "meshpage/archive/archive_readers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "lib/folders/folders.h"
#include "meshpage/app/reader_selection.h"
#include "tests/meshpage/archive/archive_fixtures.h"

namespace {

using namespace archive_test;
namespace fs = std::filesystem;

// Reader selection that notes each path it is given (relative to g_base) and
// the depth, and gives a model with one part, named by the path, for the
// names in g_gives.
std::vector<std::string> g_calls;
std::vector<int> g_depths;
std::vector<bool> g_redone;  // the options' normalsRedone of each call
std::vector<std::string> g_gives;
std::string g_base;

GonsA RecordingImport(const Text& path, int depth, const ReadOptions& options) {
  std::string name = path;
  if (name.rfind(g_base, 0) == 0) name = name.substr(g_base.size());
  g_calls.push_back(name);
  g_depths.push_back(depth);
  g_redone.push_back(options.normalsRedone);
  GonsA model;
  if (std::find(g_gives.begin(), g_gives.end(), name) != g_gives.end()) {
    model.push_back(Gons());
    model.SetName(path.c_str());
  }
  return model;
}

// A reader entry called as reader selection calls it on a file `depth`
// archives down, with RecordingImport as the way back.
GonsA Read(ReaderEntry entry, const std::string& path, int depth = 0, ReadOptions options = {}) {
  ModelSource source(path);
  return entry(ReadContext(source, RecordingImport, depth, options));
}

// A search of an unpacked folder, handing its candidates to RecordingImport.
GonsA Search(GonsA (*search)(const Text&, const ReadContext&), const std::string& folder) {
  ModelSource source(folder);
  return search(folder, ReadContext(source, RecordingImport, 0));
}

class ArchiveReaders : public ::testing::Test {
 protected:
  void SetUp() override {
    g_calls.clear();
    g_depths.clear();
    g_redone.clear();
    g_gives.clear();
    g_base.clear();
  }
  testsupport::Scratch s_;
  // No tools: extraction happens in process.
  testsupport::EnvVar path_{"PATH", ""};
};

TEST_F(ArchiveReaders, CandidatesInListOrderFirstFileOnly) {
  struct Case {
    const char* what;
    std::vector<const char*> files;
    std::vector<std::string> gives;
    std::vector<std::string> calls;
    bool found;
    bool zae;
  } const cases[] = {
      {"the list decides, not the folder", {"a.obj", "b.qmo"}, {"b.qmo"}, {"b.qmo"}, true, false},
      {"an empty candidate hands on", {"a.obj", "b.qmo"}, {"a.obj"}, {"b.qmo", "a.obj"}, true, false},
      {"nothing gives a model",
       {"a.obj", "b.qmo", "s/c.stl", "x.dxf"}, {}, {"b.qmo", "a.obj", "s/c.stl", "x.dxf"}, false, false},
      {"only the first file of an extension", {"a.obj", "b.obj"}, {"b.obj"}, {"a.obj"}, false, false},
      {"subfolders and letter case", {"deep/er/M.STL"}, {"deep/er/M.STL"}, {"deep/er/M.STL"}, true, false},
      {"archives inside are not opened", {"scene.zae", "in.zip", "a.txt"}, {}, {}, false, false},
      {"3MF parts by either name", {"3D/3dmodel.model", "p.3mf"}, {"p.3mf"}, {"p.3mf"}, true, false},
      {"ZAE: the first dae only", {"a.dae", "b.dae", "c.obj"}, {"b.dae"}, {"a.dae"}, false, true},
      {"ZAE: nothing but dae", {"c.obj"}, {"c.obj"}, {}, false, true},
  };
  for (const Case& c : cases) {
    fs::remove_all(s_.Join("f"));
    for (const char* f : c.files) s_.Write(std::string("f/") + f, "x");
    g_calls.clear();
    g_gives = c.gives;
    g_base = s_.Join("f") + "/";
    const GonsA model = Search(c.zae ? ReadFirstDae : ReadFirstModel, s_.Join("f"));
    EXPECT_EQ(g_calls, c.calls) << c.what;
    EXPECT_EQ(model.size(), c.found ? 1u : 0u) << c.what;
  }
  EXPECT_TRUE(Search(ReadFirstModel, "").empty());
}

TEST_F(ArchiveReaders, ArchivesAreUnpackedAndTheModelComesBackUnchanged) {
  const std::string zip = WriteZip(s_, "a.zip", {ZipFile("m/a.obj", "v"), ZipFile("b.stl", "s")});
  g_base = GetWorkFolder() + "zip_func/";
  g_gives = {"a.zip/b.stl"};
  const GonsA model = Read(ZIP_FileToGonsA, zip);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"a.zip/m/a.obj", "a.zip/b.stl"}));
  EXPECT_EQ(g_depths, (std::vector<int>{1, 1}));  // one archive down
  EXPECT_EQ(g_redone, (std::vector<bool>{false, false}));
  ASSERT_EQ(model.size(), 1u);
  EXPECT_EQ(model.name, g_base + "a.zip/b.stl");  // the extracted copy's name, as the reader gave it

  // ZAE: the same with its one extension; the folder is named after the whole file name.
  g_calls.clear();
  g_gives = {"scene.zae/doc/scene.dae"};
  const std::string zae = WriteZip(s_, "scene.zae", {ZipFile("doc/scene.dae", "<COLLADA/>"), ZipFile("t.png", "")});
  EXPECT_EQ(Read(ZAE_FileToGonsA, zae).size(), 1u);
  EXPECT_EQ(g_calls, std::vector<std::string>{"scene.zae/doc/scene.dae"});
}

// What the caller will do with the model holds for the files inside too.
TEST_F(ArchiveReaders, TheOptionsGoOnToTheFilesInside) {
  const std::string zip = WriteZip(s_, "a.zip", {ZipFile("m/a.obj", "v"), ZipFile("b.stl", "s")});
  g_base = GetWorkFolder() + "zip_func/";
  Read(ZIP_FileToGonsA, zip, 0, ReadOptions{.normalsRedone = true});
  EXPECT_EQ(g_redone, (std::vector<bool>{true, true}));
}

TEST_F(ArchiveReaders, FoldersMissingFilesAndFailedExtractions) {
  s_.Write("unpacked/x.obj", "v");
  g_base = s_.path() + "/";
  g_gives = {"unpacked/x.obj"};
  // A folder is searched as it is: nothing is extracted.
  EXPECT_EQ(Read(ZIP_FileToGonsA, s_.Join("unpacked")).size(), 1u);
  EXPECT_FALSE(fs::exists(GetWorkFolderPath() + "zip_func"));
  g_calls.clear();
  s_.Write("broken.zip", "PK\x03\x04 and nothing");
  s_.Write("plain.zip", "not an archive");
  for (const char* bad : {"missing.zip", "broken.zip", "plain.zip"}) {
    EXPECT_TRUE(Read(ZIP_FileToGonsA, s_.Join(bad)).empty()) << bad;
    EXPECT_TRUE(Read(ZAE_FileToGonsA, s_.Join(bad)).empty()) << bad;
  }
  EXPECT_EQ(g_calls, std::vector<std::string>{});
  // An archive without candidates gives nothing and leaves its folder.
  EXPECT_TRUE(Read(ZIP_FileToGonsA, WriteZip(s_, "none.zip", {ZipFile("readme.txt", "x")})).empty());
  EXPECT_TRUE(fs::exists(GetWorkFolder() + "zip_func/none.zip/readme.txt"));
}

// The bound is the context's depth: an archive inside three others is
// unpacked and its files go one level deeper; one inside four is not touched.
TEST_F(ArchiveReaders, TheDepthGivenDecidesTheBound) {
  const std::string zip = WriteZip(s_, "d.zip", {ZipFile("b.stl", "s")});
  g_base = GetWorkFolder() + "zip_func/";
  g_gives = {"d.zip/b.stl"};
  EXPECT_EQ(Read(ZIP_FileToGonsA, zip, kMaxArchiveNesting - 1).size(), 1u);
  EXPECT_EQ(g_depths, std::vector<int>{kMaxArchiveNesting});
  fs::remove_all(GetWorkFolder() + "zip_func");
  g_calls.clear();
  DebugLines log;
  EXPECT_TRUE(Read(ZIP_FileToGonsA, zip, kMaxArchiveNesting).empty());
  EXPECT_TRUE(Read(ZAE_FileToGonsA, zip, kMaxArchiveNesting).empty());
  EXPECT_TRUE(log.Has("ZIP_FileToGonsA   archives nested more than 4 deep"));
  EXPECT_TRUE(log.Has("ZAE_FileToGonsA   archives nested more than 4 deep"));
  EXPECT_EQ(g_calls, std::vector<std::string>{});
  EXPECT_FALSE(fs::exists(GetWorkFolder() + "zip_func"));
}

// Archives inside archives through the real reader selection: each level holds
// the next as "n.dxf" (a candidate without a reader of its own, which selection
// hands to the ZIP reader by its signature); the last holds a model.
TEST_F(ArchiveReaders, NestingEndsAtFourLevels) {
  const std::string obj = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
  auto nested = [&](int levels) {
    std::string inner = MakeZip({ZipFile("m.obj", obj)});
    for (int i = 1; i < levels; ++i) inner = MakeZip({ZipFile("n.dxf", inner)});
    s_.Write("nested.zip", inner);
    return s_.Join("nested.zip");
  };
  EXPECT_EQ(ImportModel(nested(4)).size(), 1u);
  DebugLines log;
  fs::remove_all(GetWorkFolder() + "zip_func");
  EXPECT_TRUE(ImportModel(nested(5)).empty());
  EXPECT_TRUE(log.Has("archives nested more than 4 deep"));
  // Four levels were unpacked; the fifth archive was not.
  size_t folders = 0;
  for (const auto& e : fs::directory_iterator(GetWorkFolder() + "zip_func")) folders += e.is_directory();
  EXPECT_EQ(folders, 4u);
  // The depth is given back: a plain archive afterwards reads again.
  EXPECT_EQ(ImportModel(nested(1)).size(), 1u);
}

// Through the real reader selection: a candidate that gives no model because
// its format is not read, and an archive inside, which is not opened, are
// named in the notes the conversion's line gives (the line names only the
// archive); one a reader took and found nothing in is left to the general
// reason.
TEST_F(ArchiveReaders, CandidatesOfFormatsNotReadAreNamed) {
  const std::string header = "element vertex 1\nproperty float x\nend_header\n";
  const std::string binaryPly = "ply\nformat binary_little_endian 1.0\n" + header + std::string("\0\0\x80\x3f", 4);
  const std::string asciiPly = "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
                               "property float z\nelement face 1\nproperty list uchar int vertex_indices\n"
                               "end_header\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n";
  const std::string asciiStl =
      "solid s\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nendloop\nendfacet\nendsolid s\n";
  const std::string pickup = MakeZip({ZipFile("pickup.stl", asciiStl)});
  std::string amf = "<?xml version=\"1.0\"?>\n<amf><object id=\"1\"><mesh><vertices>";
  for (const char* xy : {"<x>0</x><y>0</y>", "<x>1</x><y>0</y>", "<x>0</x><y>1</y>"})
    amf += std::string("<vertex><coordinates>") + xy + "<z>0</z></coordinates></vertex>";
  amf += "</vertices><volume><triangle><v1>0</v1><v2>1</v2><v3>2</v3></triangle></volume></mesh></object></amf>\n";
  const struct {
    const char* what;
    std::vector<ZipItem> files;
    bool model;
    TextList notes;
  } cases[] = {
      {"a binary PLY", {ZipFile("scans/horse.ply", binaryPly)}, false,
       {"horse.ply is a binary PLY, only ASCII PLY is read"}},
      {"an ASCII PLY", {ZipFile("scans/horse.ply", asciiPly)}, true, {}},
      {"candidates without a reader",
       {ZipFile("plan.dxf", "0\nSECTION\n"), ZipFile("a.qpx", std::string(8, '\0')), ZipFile("b.mba", "")}, false,
       {"plan.dxf is in a format that is not read", "a.qpx is in a format that is not read",
        "b.mba is in a format that is not read"}},
      {"a binary PLY as a .dxf", {ZipFile("plan.dxf", binaryPly)}, false,
       {"plan.dxf is a binary PLY, only ASCII PLY is read"}},
      // The OBJ reader took it: no faces is the reason, not the format.
      {"a model without faces", {ZipFile("a.obj", "v 0 0 0\n")}, false, {}},
      {"no candidate", {ZipFile("readme.txt", "no model here")}, false, {}},
      // A model found: what the candidates before it were is not said.
      {"a model after a binary PLY", {ZipFile("horse.ply", binaryPly), ZipFile("z.stl", "solid\nendsolid\n"),
       ZipFile("m.mba", asciiPly)}, true, {}},
      // Archives inside are not opened: named when nothing else gives a model.
      {"only an archive", {ZipFile("pickup.zip", pickup)}, false,
       {"pickup.zip is an archive inside the archive and is not opened"}},
      {"archives and files that are no models",
       {ZipFile("readme.txt", "x"), ZipFile("set/scene.ZAE", pickup), ZipFile("pickup.zip", pickup)}, false,
       {"pickup.zip and scene.ZAE are archives inside the archive and are not opened"}},
      {"six archives",
       {ZipFile("f.zip", pickup), ZipFile("e.zip", pickup), ZipFile("d.zip", pickup), ZipFile("c.zip", pickup),
        ZipFile("b.zip", pickup), ZipFile("a.zip", pickup)},
       false, {"a.zip, b.zip, c.zip, d.zip and 2 more are archives inside the archive and are not opened"}},
      {"an archive after a binary PLY", {ZipFile("horse.ply", binaryPly), ZipFile("pickup.zip", pickup)}, false,
       {"horse.ply is a binary PLY, only ASCII PLY is read",
        "pickup.zip is an archive inside the archive and is not opened"}},
      {"an archive beside a model", {ZipFile("pickup.zip", pickup), ZipFile("m.stl", asciiStl)}, true, {}},
      // A package inside (an AMF is a ZIP archive) is read as before.
      {"a packed AMF", {ZipFile("pickup.zip", pickup), ZipFile("pack.amf", MakeZip({ZipFile("m.amf", amf)}))},
       true, {}},
  };
  for (const auto& c : cases) {
    fs::remove_all(GetWorkFolder() + "zip_func");
    ImportReport report;
    const GonsA model = ImportModel(WriteZip(s_, "scans.zip", c.files), {}, &report);
    EXPECT_EQ(!model.empty(), c.model) << c.what;
    EXPECT_EQ(report.notes, c.notes) << c.what;
    EXPECT_TRUE(report.archive) << c.what;
  }
}

// An archive whose names code page 932 cannot hold gives its model; the
// renamed entries are said on the error stream.
TEST_F(ArchiveReaders, EntriesCodePage932CannotNameGiveTheirModel) {
  const std::string modeles = "mod\xC3\xA8les/", cafe = "caf\xC3\xA9";  // modèles/, café
  std::vector<ZipItem> items = {
      ZipFolder(modeles),
      ZipFile(modeles + cafe + ".obj", "mtllib " + cafe + ".mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl m\nf 1 2 3\n"),
      ZipFile(modeles + cafe + ".mtl", "newmtl m\nmap_Kd t\xC3\xA9x.png\n"), ZipFile(modeles + "t\xC3\xA9x.png", "png")};
  for (ZipItem& i : items) i.utf8Mark = true;
  const std::string zip = WriteZip(s_, "a.zip", items);
  CapturedErrors errors(s_);
  const GonsA model = ImportModel(zip);
  const std::string printed = errors.Text();
  EXPECT_EQ(model.size(), 1u);
  EXPECT_TRUE(fs::exists(GetWorkFolder() + "zip_func/a.zip/mod_les/caf_.obj"));
  EXPECT_NE(printed.find("\"" + modeles + cafe + ".obj\" unpacked as \"mod_les/caf_.obj\""), std::string::npos) << printed;
  EXPECT_NE(printed.find("\"" + modeles + "\" unpacked as \"mod_les/\""), std::string::npos) << printed;
}

// Archives inside archives draw on the budget of the file the user chose:
// three levels of four copies each (under the candidate extensions without a
// reader of their own) of an archive of 200 KiB, 64 of them and 12.8 MB in
// all, stop at the 1 MiB that file may unpack to, by a tool or in process.
TEST_F(ArchiveReaders, NestedArchivesShareTheBudgetOfTheChosenFile) {
  const std::string zeros(200 << 10, '\0');
  ZipItem liar = ZipFile("zeros.bin", zeros, true);
  liar.declaredSize = 10;
  std::vector<ZipItem> many;
  for (int i = 0; i < 8; ++i) many.push_back(ZipFile("f" + std::to_string(i) + ".bin", "x"));
  ZipLimits bytesOnly = SmallLimits();
  bytesOnly.maxEntries = 1000;
  struct Case {
    const char* what;
    std::vector<ZipItem> leaf;
    ZipLimits limits;
    size_t leaves;  // unpacked before unpacking stopped
  } const cases[] = {
      {"each declares its size", {ZipFile("zeros.bin", zeros, true)}, bytesOnly, 5},
      {"each declares 10 bytes", {liar}, bytesOnly, 5},
      {"each has 8 entries", many, SmallLimits(), 1},  // 4 + 4 + 4 + 8 of 20
  };
  for (const bool tool : {false, true}) {
    for (const Case& c : cases) {
      const std::string way = std::string(c.what) + (tool ? " (unzip)" : " (in process)");
      ScopedZipLimits limits(c.limits);
      std::string inner = MakeZip(c.leaf);
      for (int level = 0; level < 3; ++level) {
        std::vector<ZipItem> copies;
        for (const char* ext : {"dxf", "qpx", "mbl", "mba"}) copies.push_back(ZipFile(std::string("n.") + ext, inner, true));
        inner = MakeZip(copies);
      }
      s_.Write("bomb.zip", inner);
      ASSERT_LT(inner.size(), 10000u) << way;  // the budget is the 1 MiB minimum
      fs::remove_all(GetWorkFolder());
      std::unique_ptr<ToolPath> path;
      if (tool) path = std::make_unique<ToolPath>(s_, std::vector<ToolPath::Tool>{{"unzip", ""}});
      CapturedErrors errors(s_);
      EXPECT_TRUE(ImportModel(s_.Join("bomb.zip")).empty()) << way;
      const std::string printed = errors.Text();
      // Said once; everything unpacked fits the budget; no archive is left half unpacked.
      size_t stops = 0;
      for (size_t k = printed.find("meshpage: unpacking stopped"); k != std::string::npos;
           k = printed.find("meshpage: unpacking stopped", k + 1))
        ++stops;
      EXPECT_EQ(stops, 1u) << way << printed;
      size_t leaves = 0, folders = 0;
      uint64_t bytes = 0;
      for (const auto& f : fs::directory_iterator(GetWorkFolder() + "zip_func")) {
        ++folders;
        for (const auto& e : fs::recursive_directory_iterator(f.path())) {
          if (e.is_regular_file()) bytes += e.file_size();
          if (e.path().filename() == c.leaf.front().name) {
            ++leaves;
            EXPECT_EQ(e.file_size(), c.leaf.front().data.size()) << way;
          }
        }
      }
      EXPECT_LE(bytes, 1u << 20) << way;
      EXPECT_EQ(leaves, c.leaves) << way;
      // Nothing after the stop: of the outer levels only those on the way to the last leaf.
      EXPECT_EQ(folders, 1 + 1 + (c.leaves + 3) / 4 + c.leaves) << way;
      // Nothing stays in the staging area either.
      for (const auto& e : fs::directory_iterator(GetWorkFolder())) EXPECT_EQ(e.path().filename(), "zip_func") << way;
    }
  }
}

}  // namespace

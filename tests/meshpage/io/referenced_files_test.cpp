#include "meshpage/io/referenced_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <utility>
#include <vector>

#include "lib/files/file_lists.h"
#include "lib/files/file_records.h"
#include "lib/files/paths.h"
#include "lib/text/strings.h"
#include "platform/clock.h"
#include "tests/support/in_folder.h"
#include "tests/support/scratch.h"

namespace {

class ReferencedFilesTest : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directories(scratch_.Join("m")); }
  void Touch(const std::string& name) { scratch_.Write("m/" + name, "x"); }
  Text InM(const std::string& name) const { return scratch_.Join("m/" + name); }
  Text Find(const Text& reference) const { return FindReferencedFile(model_, reference); }

  testsupport::Scratch scratch_;
  plat::FakeClock clock_{1700000000, 0};
  plat::ScopedClock scoped_{&clock_};
  Text model_ = scratch_.Join("m/a.obj");
};

TEST_F(ReferencedFilesTest, CandidatesInOrder) {
  Touch("wood.png");
  std::filesystem::create_directories(scratch_.Join("m/tex"));
  Touch("tex/bark.png");
  EXPECT_EQ(Find("wood.png"), InM("wood.png"));                        // beside the model
  EXPECT_EQ(Find("tex/bark.png"), InM("tex/bark.png"));                // folder + reference
  EXPECT_EQ(Find("D:\\work\\maps\\wood.png"), InM("wood.png"));       // another machine's path
  EXPECT_EQ(Find(InM("wood.png")), InM("wood.png"));                  // absolute, as it stands
  EXPECT_EQ(Find("tex\\bark.png"), InM("tex/bark.png"));               // '\' separates
  EXPECT_EQ(Find("tex/nothing.png"), InM("tex/nothing.png"));          // not found: folder + reference
  EXPECT_EQ(Find("a\\\\b//c.png"), InM("a/b/c.png"));
}

TEST_F(ReferencedFilesTest, NamesMatchWithoutRegardToCase) {
  Touch("Wood.PNG");
  std::filesystem::create_directories(scratch_.Join("m/Tex"));
  Touch("Tex/Bark.Png");
  EXPECT_EQ(Find("wood.png"), InM("Wood.PNG"));
  EXPECT_EQ(Find("WOOD.png"), InM("Wood.PNG"));
  EXPECT_EQ(Find("Tex\\BARK.PNG"), InM("Tex/Bark.Png"));
  EXPECT_EQ(FindExistingPath(InM("wood.png")), InM("Wood.PNG"));
  EXPECT_EQ(FindExistingPath(InM("none.png")), "");
  EXPECT_EQ(FindExistingPath(InM("nofolder/wood.png")), "");
}

// Only regular files are taken: a folder, a FIFO or a device of the name is
// passed over as if it were not there.
TEST_F(ReferencedFilesTest, OnlyRegularFilesAreTaken) {
  std::filesystem::create_directories(scratch_.Join("m/lib.mtl"));
  ASSERT_EQ(mkfifo(scratch_.Join("m/wood.png").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(scratch_.Join("m/Bark.png").c_str(), 0600), 0);
  std::filesystem::create_directories(scratch_.Join("m/deeper"));
  Touch("deeper/wood.png");
  Touch("deeper/bark.png");
  for (const char* path : {"/dev/zero", "/dev/null", "/"}) EXPECT_EQ(FindExistingPath(path), "") << path;
  EXPECT_EQ(FindExistingPath(InM("lib.mtl")), "");
  EXPECT_EQ(FindExistingPath(InM("wood.png")), "");
  EXPECT_EQ(FindExistingPath(InM("bark.png")), "");
  EXPECT_EQ(Find("wood.png"), InM("deeper/wood.png"));
  EXPECT_EQ(Find("bark.png"), InM("deeper/bark.png"));
  EXPECT_NE(Find("/dev/zero"), "/dev/zero");
  Touch("deeper/lib.mtl");
  EXPECT_EQ(Find("lib.mtl"), InM("deeper/lib.mtl"));
}

TEST_F(ReferencedFilesTest, TreeSearchIsBreadthFirst) {
  std::filesystem::create_directories(scratch_.Join("m/x/y"));
  Touch("x/y/wood.png");
  EXPECT_EQ(Find("wood.png"), InM("x/y/wood.png"));
  std::filesystem::create_directories(scratch_.Join("m/z"));
  Touch("z/wood.png");
  EXPECT_EQ(Find("wood.png"), InM("z/wood.png"));  // the shallower folder wins
  EXPECT_EQ(Find("Q:\\elsewhere\\WOOD.png"), InM("z/wood.png"));
}

TEST_F(ReferencedFilesTest, WildcardsInAReferenceAreLiteralNames) {
  std::filesystem::create_directories(scratch_.Join("m/x"));
  Touch("x/wood.png");
  EXPECT_EQ(Find("*"), InM("*"));
  EXPECT_EQ(Find("*.png"), InM("*.png"));
  EXPECT_EQ(Find("w*d.png"), InM("w*d.png"));
  Touch("x/w*d.png");
  EXPECT_EQ(Find("w*d.png"), InM("x/w*d.png"));
}

TEST_F(ReferencedFilesTest, ListFolderTree) {
  EXPECT_TRUE(ListFolderTree(InM("")).empty());
  std::filesystem::create_directories(scratch_.Join("m/s"));
  Touch("s/f");
  EXPECT_EQ(ListFolderTree(InM("")), (TextList{InM("s/"), InM("s/f")}));
  Touch("g.txt");
  Touch("s/h.png");
  EXPECT_EQ(EnumerateFiles(InM(""), "*.PNG"), TextList{InM("s/h.png")});
}

TEST_F(ReferencedFilesTest, LinkLoopsDoNotMakeTheWalkEndless) {
  std::filesystem::create_directories(scratch_.Join("m/s"));
  std::filesystem::create_directory_symlink(scratch_.Join("m"), scratch_.Join("m/s/loop"));
  EXPECT_EQ(ListFolderTree(InM("")), (TextList{InM("s/"), InM("s/loop")}));
  EXPECT_EQ(Find("nothing.png"), InM("nothing.png"));
}

// A model in a folder that is not there: the folder above it is never
// searched (below the root that was the whole file system).
TEST_F(ReferencedFilesTest, AMissingModelFolderIsNotWalked) {
  Touch("wood.png");
  EXPECT_EQ(FindReferencedFile(InM("gone/a.obj"), "wood.png"), InM("gone/wood.png"));
  EXPECT_EQ(FindReferencedFile(InM("gone/a.obj"), "sub\\wood.png"), InM("gone/sub/wood.png"));
}

TEST_F(ReferencedFilesTest, AModelPathWithoutFolderMeansTheCurrentFolder) {
  testsupport::InFolder cwd(scratch_.Join("m"));
  Touch("wood.png");
  std::filesystem::create_directories(scratch_.Join("m/sub"));
  Touch("sub/bark.png");
  EXPECT_EQ(ModelFolder("a.obj"), "");
  EXPECT_EQ(FindReferencedFile("a.obj", "wood.png"), "wood.png");
  EXPECT_EQ(FindReferencedFile("a.obj", "X:\\bark.png"), "./sub/bark.png");
  EXPECT_EQ(FindReferencedFile("a.obj", "none.png"), "none.png");  // never the root folder
}

TEST_F(ReferencedFilesTest, ResolveTexturePaths) {
  Touch("wood.png");
  GonsA model;
  model.resize(2);
  model[0].SetTexture("D:\\x\\wood.png");
  EXPECT_EQ(ResolveTexturePaths(model)[0].texture, "D:\\x\\wood.png");  // no name: unchanged
  model.SetName(model_.c_str());
  const GonsA resolved = ResolveTexturePaths(model);
  EXPECT_EQ(resolved[0].texture, InM("wood.png"));
  EXPECT_EQ(resolved[1].texture, "");
  EXPECT_EQ(resolved.name, model_);
}

}  // namespace

namespace {

// References made inside an unpacked archive never name a file outside it:
// "..", absolute paths and the other separator all stay below the root.
TEST_F(ReferencedFilesTest, InsideAnArchiveNothingOutsideIsNamed) {
  namespace fs = std::filesystem;
  fs::create_directories(scratch_.Join("m/pkg/3D/Textures"));
  fs::create_directories(scratch_.Join("m/pkg/deep/er"));
  Touch("secret.png");                  // beside the archive's folder
  Touch("pkg/3D/Textures/wood.png");
  Touch("pkg/deep/er/Bark.png");
  const Text root = InM("pkg");
  struct Case {
    const char* base;
    const char* reference;
    const char* expected;  // below m/
  };
  const Case cases[] = {
      {"pkg", "/3D/Textures/wood.png", "pkg/3D/Textures/wood.png"},
      {"pkg", "3D\\Textures\\wood.png", "pkg/3D/Textures/wood.png"},
      {"pkg", "/3d/textures/WOOD.png", "pkg/3D/Textures/wood.png"},    // found in the tree by name
      {"pkg/3D", "Textures/wood.png", "pkg/3D/Textures/wood.png"},     // read from base
      {"pkg/3D", "../3D/./Textures/wood.png", "pkg/3D/Textures/wood.png"},
      {"pkg", "bark.png", "pkg/deep/er/Bark.png"},                      // the tree below base
      {"pkg", "../secret.png", "pkg/secret.png"},                       // ".." stops at the root
      {"pkg", "../../../../secret.png", "pkg/secret.png"},
      {"pkg", "..\\secret.png", "pkg/secret.png"},
      {"pkg/3D", "../../secret.png", "pkg/secret.png"},
      {"pkg", "\\\\server\\share\\x.png", "pkg/server/share/x.png"},
      {"", "/3D/Textures/wood.png", "pkg/3D/Textures/wood.png"},       // base outside: the root
      {"pkg", "/3D/none.png", "pkg/3D/none.png"},                       // not found: named inside
      {"pkg", "x\x9f/../secret.png", "pkg/secret.png"},                // "/" is no second byte
      {"pkg", "\x95\\.png", "pkg/\x95\\.png"},                        // "\\" is one
  };
  for (const Case& c : cases) {
    const Text base = *c.base ? InM(c.base) : scratch_.Join("m");
    EXPECT_EQ(FindReferencedFileInside(root, base, c.reference), InM(c.expected)) << c.base << " " << c.reference;
  }
  // An absolute path of this machine is read below the root too.
  EXPECT_EQ(FindReferencedFileInside(root, root, InM("secret.png")),
            InM("pkg") + "/" + scratch_.Join("m/secret.png").substr(1));
  // A folder of the root's name with a longer name is not inside it.
  fs::create_directories(scratch_.Join("m/pkg2"));
  EXPECT_EQ(FindReferencedFileInside(root, InM("pkg2"), "x.png"), InM("pkg/x.png"));
}

}  // namespace

namespace {

// The plain rule, as a reference for the lookups of a scope: the first
// regular file of the name (without case) in ListFolderTree's order.
Text PlainTreeSearch(const Text& folder, const Text& name) {
  if (name.empty()) return Text();
  for (const Text& entry : ListFolderTree(folder))
    if (!EndsWithSeparator(entry) && ToLower(GetFileName(entry)) == ToLower(name) && F_Stat(entry).IsFile())
      return entry;
  return Text();
}

// FindReferencedFile's candidates, then the plain tree search.
Text PlainFindReferencedFile(const Text& modelPath, const Text& reference) {
  const Text folder = ModelFolder(modelPath);
  const Text name = GetFileName(reference);
  const Text candidates[] = {name.size() == reference.size() ? folder + reference : reference, folder + name,
                             NormalizeSeparators(folder + name), NormalizeSeparators(folder + reference)};
  for (const Text& c : candidates)
    if (const Text found = FindExistingPath(c); !found.empty()) return found;
  const Text inTree = PlainTreeSearch(folder.empty() ? Text(".") : folder, name);
  return inTree.empty() ? candidates[3] : inTree;
}

// A random tree below root: folders up to three deep, and entries named from
// a small pool in varied letter case (so names repeat across folders): files,
// FIFOs, folders, links to files, to folders and to nothing.
void MakeRandomTree(std::mt19937& rng, const std::filesystem::path& root, int depth) {
  namespace fs = std::filesystem;
  static const char* const kNames[] = {"wood.png", "Wood.PNG", "bark.jpg", "BARK.JPG", "lib.mtl", "a b.png", "x"};
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  fs::create_directories(root);
  const int entries = pick(6);
  for (int i = 0; i < entries; ++i) {
    const fs::path at = root / kNames[pick(7)];
    if (fs::exists(fs::symlink_status(at))) continue;
    switch (pick(8)) {
      case 0:
        mkfifo(at.c_str(), 0600);
        break;
      case 1:
        fs::create_directories(at);
        break;
      case 2:
        fs::create_symlink(root / "x", at);  // a file, a folder or nothing
        break;
      default:
        std::ofstream(at) << "x";
    }
  }
  if (depth < 3)
    for (int d = pick(4); d > 0; --d) MakeRandomTree(rng, root / ("sub" + std::to_string(pick(5))), depth + 1);
}

// Within a scope, the lookups answer as the plain walk does, whatever their
// order and however often a name is asked again.
TEST_F(ReferencedFilesTest, AScopeAnswersAsThePlainWalk) {
  const TextList references = {"wood.png", "WOOD.png",  "bark.jpg", "sub1\\Bark.jpg", "D:\\maps\\lib.mtl",
                               "a b.png",  "none.png",  "x",        "sub2/x",         "sub3/sub0/wood.png",
                               "",         "/abs/x",    "lib.MTL",  "../wood.png"};
  for (unsigned seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    const std::filesystem::path root = scratch_.Join("t" + std::to_string(seed));
    MakeRandomTree(rng, root, 0);
    std::filesystem::create_directories(root / "sub1");
    const Text models[] = {(root / "m.obj").string(), (root / "sub1" / "n.obj").string()};
    std::vector<std::pair<Text, Text>> asks;
    for (int i = 0; i < 60; ++i)
      asks.emplace_back(models[rng() % 2], references[rng() % references.size()]);
    std::vector<Text> expected;
    for (const auto& [model, reference] : asks) {
      expected.push_back(PlainFindReferencedFile(model, reference));
      EXPECT_EQ(FindReferencedFile(model, reference), expected.back()) << reference;  // no scope
    }
    // Inside a package: the answers without a scope are the reference.
    const Text package = root.string();
    std::vector<Text> expectedInside;
    for (const auto& [model, reference] : asks)
      expectedInside.push_back(FindReferencedFileInside(package, GetFolder(model), reference));

    const ReferencedFilesScope scope;
    for (size_t i = 0; i < asks.size(); ++i) {
      EXPECT_EQ(FindReferencedFile(asks[i].first, asks[i].second), expected[i]) << asks[i].second;
      EXPECT_EQ(FindReferencedFileInside(package, GetFolder(asks[i].first), asks[i].second), expectedInside[i])
          << asks[i].second;
    }
  }
}

// A scope is the conversion's: a lookup made after it ended lists afresh.
TEST_F(ReferencedFilesTest, ScopesNestAndEnd) {
  std::filesystem::create_directories(scratch_.Join("m/deep"));
  {
    const ReferencedFilesScope outer;
    EXPECT_EQ(Find("wood.png"), InM("wood.png"));  // not there
    {
      const ReferencedFilesScope inner;  // joins the outer one
      Touch("deep/wood.png");
      EXPECT_EQ(Find("wood.png"), InM("wood.png"));  // the tree as first listed
    }
    EXPECT_EQ(Find("wood.png"), InM("wood.png"));
  }
  EXPECT_EQ(Find("wood.png"), InM("deep/wood.png"));
}

}  // namespace

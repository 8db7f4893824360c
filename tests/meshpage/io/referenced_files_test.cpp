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
#include "tests/support/dump_lines.h"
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
  Touch("a/b/c.png");
  EXPECT_EQ(Find("a\\\\b//c.png"), InM("a/b/c.png"));
}

// A texture not found keeps the name the model gives, never a folder of this
// machine (a full path keeps its file name), and is said once per scope and
// model, naming the model.
TEST_F(ReferencedFilesTest, NotFoundKeepsTheNameAsWritten) {
  struct Case {
    const char* reference;
    const char* kept;
  } cases[] = {
      {"tex/nothing.png", "tex/nothing.png"},
      {"./duckCM.tga", "./duckCM.tga"},
      {"a\\\\b//c.png", "a\\\\b//c.png"},
      {"..\\maps\\wood.jpg", "..\\maps\\wood.jpg"},
      {"C:\\Users\\x\\none.png", "C:\\Users\\x\\none.png"},
      {"/home/someone/models/none.png", "none.png"},
      {"\\\\server\\share\\none.png", "none.png"},
      {"/dev/zero", "zero"},
      {"", ""},
  };
  const Text other = scratch_.Join("m/other.obj");
  for (const Case& c : cases) {
    std::vector<std::string> dump;
    {
      const ReferencedFilesScope scope;
      dump = testsupport::DumpLinesOf([&] {
        EXPECT_EQ(Find(c.reference), c.kept) << c.reference;
        EXPECT_EQ(Find(c.reference), c.kept) << c.reference;
        EXPECT_EQ(FindReferencedFile(other, c.reference), c.kept) << c.reference;
        EXPECT_EQ(FindReferencedFileInside(model_, InM(""), InM(""), c.reference), c.kept) << c.reference;
        EXPECT_EQ(FindReferencedFileInside(other, InM(""), InM(""), c.reference), c.kept) << c.reference;
      });
    }
    const std::string line = "texture not found: " + std::string(c.reference) + ": ";
    // Once for each model that names it.
    const std::vector<std::string> each = {line + model_, line + other};
    EXPECT_EQ(dump, *c.reference ? each : std::vector<std::string>()) << c.reference;
    // Without a scope every lookup says it.
    EXPECT_EQ(testsupport::DumpLinesOf([&] { Find(c.reference); }),
              *c.reference ? std::vector<std::string>{line + model_} : std::vector<std::string>());
  }
  // A nested scope joins the outer one: a conversion says a name of a model
  // once, however many files it reads.
  const ReferencedFilesScope outer;
  EXPECT_EQ(testsupport::DumpLinesOf([&] { Find("gone.png"); }),
            std::vector<std::string>{"texture not found: gone.png: " + model_});
  {
    const ReferencedFilesScope inner;
    EXPECT_EQ(testsupport::DumpLinesOf([&] { Find("gone.png"); }), std::vector<std::string>());
  }
}

// A relative reference names a file from the model's folder: a file of that
// name in the current folder is not the model's.
TEST_F(ReferencedFilesTest, ARelativeReferenceIsNeverReadFromTheCurrentFolder) {
  scratch_.Write("cwd/tex/bark.png", "x");
  scratch_.Write("cwd/wood.png", "x");
  testsupport::InFolder cwd(scratch_.Join("cwd"));
  EXPECT_EQ(Find("tex/bark.png"), "tex/bark.png");
  EXPECT_EQ(Find("tex\\bark.png"), "tex\\bark.png");
  EXPECT_EQ(Find("wood.png"), "wood.png");
  Touch("tex/bark.png");
  EXPECT_EQ(Find("tex/bark.png"), InM("tex/bark.png"));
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
  EXPECT_EQ(Find("/dev/zero"), "zero");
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
  EXPECT_EQ(Find("*"), "*");
  EXPECT_EQ(Find("*.png"), "*.png");
  EXPECT_EQ(Find("w*d.png"), "w*d.png");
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
  EXPECT_EQ(Find("nothing.png"), "nothing.png");
}

// A model in a folder that is not there: the folder above it is never
// searched (below the root that was the whole file system).
TEST_F(ReferencedFilesTest, AMissingModelFolderIsNotWalked) {
  Touch("wood.png");
  EXPECT_EQ(FindReferencedFile(InM("gone/a.obj"), "wood.png"), "wood.png");
  EXPECT_EQ(FindReferencedFile(InM("gone/a.obj"), "sub\\wood.png"), "sub\\wood.png");
}

TEST_F(ReferencedFilesTest, AModelPathWithoutFolderMeansTheCurrentFolder) {
  testsupport::InFolder cwd(scratch_.Join("m"));
  Touch("wood.png");
  std::filesystem::create_directories(scratch_.Join("m/sub"));
  Touch("sub/bark.png");
  EXPECT_EQ(ModelFolder("a.obj"), "");
  // What is found is a full path: it names the file wherever the program stands later.
  const Text here = GetCurrentFolder();
  EXPECT_EQ(FindReferencedFile("a.obj", "wood.png"), here + "/wood.png");
  EXPECT_EQ(FindReferencedFile("a.obj", "X:\\bark.png"), here + "/sub/bark.png");
  EXPECT_EQ(FindReferencedFile("sub/a.obj", "bark.png"), here + "/sub/bark.png");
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
  fs::create_directories(scratch_.Join("m/pkg/server/share"));
  fs::create_directories(scratch_.Join("m/pkg2"));
  Touch("secret.png");                  // beside the archive's folder
  Touch("pkg/secret.png");              // and of that name inside it
  Touch("pkg/3D/Textures/wood.png");
  Touch("pkg/deep/er/Bark.png");
  Touch("pkg/server/share/x.png");
  Touch("pkg/\xE8\xA1\xA8.png");  // the name of the code page 932 bytes 95 5C
  Touch("pkg/x.png");
  Touch("pkg2/x.png");
  const Text root = InM("pkg");
  struct Case {
    const char* base;
    const char* reference;
    const char* expected;  // below m/; the reference itself when not found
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
      {"pkg", "x\x9f/../secret.png", "pkg/secret.png"},                // "/" is no second byte
      {"pkg", "\x95\\.png", "pkg/\x95\\.png"},                        // "\\" is one
      {"pkg2", "x.png", "pkg/x.png"},  // a folder of the root's name with a longer name is not inside it
  };
  for (const Case& c : cases) {
    const Text base = *c.base ? InM(c.base) : scratch_.Join("m");
    EXPECT_EQ(FindReferencedFileInside(model_, root, base, c.reference), InM(c.expected))
        << c.base << " " << c.reference;
  }
  // Not found: the name as written, never a path outside (nor inside) the root.
  EXPECT_EQ(FindReferencedFileInside(model_, root, root, "/3D/none.png"), "none.png");
  EXPECT_EQ(FindReferencedFileInside(model_, root, root, "../maps/none.png"), "../maps/none.png");
  // An absolute path of this machine is read below the root too.
  Touch("pkg/3D/other.png");
  Touch("other.png");
  EXPECT_EQ(FindReferencedFileInside(model_, root, root, InM("other.png")), InM("pkg/3D/other.png"));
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
  if (reference.empty()) return Text();
  const Text folder = ModelFolder(modelPath);
  const Text name = GetFileName(reference);
  const Text candidates[] = {IsSeparator(reference[0]) ? reference : folder + name, folder + name,
                             NormalizeSeparators(folder + name), NormalizeSeparators(folder + reference)};
  // Found: a full path; else the reference, a full one by its file name.
  auto full = [](Text path) {
    if (path[0] == '/') return path;
    while (path.rfind("./", 0) == 0) path.erase(0, 2);
    return GetCurrentFolder() + "/" + path;
  };
  for (const Text& c : candidates)
    if (const Text found = FindExistingPath(c); !found.empty()) return full(found);
  const Text inTree = PlainTreeSearch(folder.empty() ? Text(".") : folder, name);
  if (!inTree.empty()) return full(inTree);
  return IsSeparator(reference[0]) ? name : reference;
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
      expectedInside.push_back(FindReferencedFileInside(model, package, GetFolder(model), reference));

    const ReferencedFilesScope scope;
    for (size_t i = 0; i < asks.size(); ++i) {
      EXPECT_EQ(FindReferencedFile(asks[i].first, asks[i].second), expected[i]) << asks[i].second;
      EXPECT_EQ(FindReferencedFileInside(asks[i].first, package, GetFolder(asks[i].first), asks[i].second),
                expectedInside[i])
          << asks[i].second;
    }
  }
}

// A scope is the conversion's: a lookup made after it ended lists afresh.
TEST_F(ReferencedFilesTest, ScopesNestAndEnd) {
  std::filesystem::create_directories(scratch_.Join("m/deep"));
  {
    const ReferencedFilesScope outer;
    EXPECT_EQ(Find("wood.png"), "wood.png");  // not there
    {
      const ReferencedFilesScope inner;  // joins the outer one
      Touch("deep/wood.png");
      EXPECT_EQ(Find("wood.png"), "wood.png");  // the tree as first listed
    }
    EXPECT_EQ(Find("wood.png"), "wood.png");
  }
  EXPECT_EQ(Find("wood.png"), InM("deep/wood.png"));
}

// While the scope lives, each found path keeps the references that gave it,
// as the models wrote them, with the models, each pair once, in the order
// first looked up; the driver says a texture it cannot use by them. Dropping
// the listings keeps them (and what was said), and a later lookup lists afresh.
TEST_F(ReferencedFilesTest, FoundPathsKeepTheReferencesThatGaveThem) {
  namespace fs = std::filesystem;
  fs::create_directories(scratch_.Join("m/pkg/3D"));
  Touch("wood.png");
  Touch("pkg/3D/skin.png");
  const Text root = InM("pkg");
  {
    const ReferencedFilesScope scope;
    EXPECT_EQ(Find("wood.png"), InM("wood.png"));
    EXPECT_EQ(Find("WOOD.PNG"), InM("wood.png"));
    EXPECT_EQ(Find("D:\\maps\\wood.png"), InM("wood.png"));
    EXPECT_EQ(Find("wood.png"), InM("wood.png"));
    const Text other = scratch_.Join("m/other.obj");
    EXPECT_EQ(FindReferencedFile(other, "wood.png"), InM("wood.png"));
    const Text package = scratch_.Join("m/box.3mf");
    EXPECT_EQ(FindReferencedFileInside(package, root, root, "/3D/skin.png"), InM("pkg/3D/skin.png"));
    EXPECT_EQ(FindReferencedFileInside(package, root, root, "textures/skin.png"), InM("pkg/3D/skin.png"));
    EXPECT_EQ(Find("gone.png"), "gone.png");
    using Refs = std::vector<FileReference>;
    EXPECT_EQ(ReferencesTo(InM("wood.png")),
              (Refs{{"wood.png", model_}, {"WOOD.PNG", model_}, {"D:\\maps\\wood.png", model_}, {"wood.png", other}}));
    EXPECT_EQ(ReferencesTo(InM("pkg/3D/skin.png")), (Refs{{"/3D/skin.png", package}, {"textures/skin.png", package}}));
    EXPECT_EQ(ReferencesTo(InM("gone.png")), Refs());
    EXPECT_EQ(ReferencesTo("gone.png"), Refs());

    const ReferencedFilesScope inner;  // joins the outer one
    Touch("deep/gone.png");
    EXPECT_EQ(Find("gone.png"), "gone.png");  // the tree as first listed
    ForgetFolderListings();
    EXPECT_EQ(ReferencesTo(InM("wood.png")).size(), 4u);
    std::vector<std::string> dump = testsupport::DumpLinesOf([&] {
      EXPECT_EQ(Find("gone.png"), InM("deep/gone.png"));  // listed afresh
      TellOnce("texture not found: gone.png", model_);  // said already
      TellOnce("texture not an image: wood.png", model_);
      TellOnce("texture not an image: wood.png", model_);
    });
    EXPECT_EQ(dump, std::vector<std::string>{"texture not an image: wood.png: " + model_});
  }
  // Without a scope nothing is kept, and every line is said.
  EXPECT_EQ(Find("wood.png"), InM("wood.png"));
  EXPECT_EQ(ReferencesTo(InM("wood.png")), std::vector<FileReference>());
  EXPECT_EQ(testsupport::DumpLinesOf([] {
              TellOnce("x", "m.obj");
              TellOnce("x", "m.obj");
            }).size(),
            2u);
  EXPECT_EQ(KeptTextureName("/home/someone/wood.png"), "wood.png");
  EXPECT_EQ(KeptTextureName("maps\\wood.png"), "maps\\wood.png");
  EXPECT_EQ(KeptTextureName("../../x/secret.txt"), "../../x/secret.txt");
}

// A reference only tried is found the way FindReferencedFile finds it, and
// one not found gives nothing: no line said, no name kept, no reference kept
// for the file found.
TEST_F(ReferencedFilesTest, LookUpFindsAsFindReferencedFileAndSaysNothing) {
  Touch("wood.png");
  Touch("tex/bark.png");
  Touch("deep/er/stone.png");
  const ReferencedFilesScope scope;
  const struct {
    const char* reference;
    const char* found;  // below m/; empty: none
  } cases[] = {
      {"wood.png", "wood.png"},           {"WOOD.PNG", "wood.png"},           {"D:\\maps\\wood.png", "wood.png"},
      {"tex\\bark.png", "tex/bark.png"}, {"stone.png", "deep/er/stone.png"}, {"gone.png", ""},
      {"tex/gone.png", ""},               {"", ""},
  };
  const std::vector<std::string> dump = testsupport::DumpLinesOf([&] {
    for (const auto& c : cases)
      EXPECT_EQ(LookUpReferencedFile(model_, c.reference), *c.found ? InM(c.found) : Text()) << c.reference;
  });
  EXPECT_EQ(dump, std::vector<std::string>());
  for (const auto& c : cases) {
    if (!*c.found) continue;
    EXPECT_EQ(ReferencesTo(InM(c.found)), std::vector<FileReference>()) << c.reference;
  }
  for (const auto& c : cases) {
    if (!*c.found) continue;
    EXPECT_EQ(Find(c.reference), InM(c.found)) << c.reference;
  }
}

// A texture whose name code page 932 cannot hold: the model's text comes in
// with "_" for each character the text lacks, and listings leave the file
// out. A reference that is not found looks, in the folders it searched, for
// a file the text cannot name whose "_"-form is its file name (letter case
// aside), and says that in place of "texture not found", in UTF-8 with the
// real name, naming the model. The part keeps the name as it came in.
TEST_F(ReferencedFilesTest, NamesCodePage932CannotHoldAreSaidAsSuch) {
  namespace fs = std::filesystem;
  const std::string cafe = "caf\xC3\xA9.png";  // café.png, é not in code page 932
  Touch(cafe);
  Touch("tex/na\xC3\xAFve wood.png");         // naïve wood.png
  Touch("deep/er/b\xC3\xA9" "b\xC3\xA9.png");  // bébé.png
  Touch("pkg/3D/textures/" + cafe);
  Touch("cafe.png");
  fs::create_directories(scratch_.Join("m/dir_.png"));
  fs::create_directories(scratch_.Join("m/dir\xC3\xA9.png"));  // a folder is no texture
  const std::string notHeld = "meshpage: the texture name cannot be held in code page 932: ";
  struct Case {
    const char* reference;
    std::string said;  // on the error stream, UTF-8
  };
  const Case cases[] = {
      {"caf_.png", notHeld + cafe},
      {"CAF_.PNG", notHeld + cafe},
      {"tex/na_ve wood.png", notHeld + "tex/na\xC3\xAFve wood.png"},
      {"tex\\na_ve wood.png", notHeld + "tex\\na\xC3\xAFve wood.png"},
      {"D:\\maps\\caf_.png", notHeld + "D:\\maps\\" + cafe},
      {"b_b_.png", notHeld + "b\xC3\xA9" "b\xC3\xA9.png"},  // in the tree below
      {"caf__.png", "meshpage: texture not found: caf__.png"},
      {"wood_01.png", "meshpage: texture not found: wood_01.png"},
      {"dir_.png", "meshpage: texture not found: dir_.png"},
      {"cafe_.png", "meshpage: texture not found: cafe_.png"},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    {
      const ReferencedFilesScope scope;
      EXPECT_EQ(Find(c.reference), c.reference);
      EXPECT_EQ(Find(c.reference), c.reference);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said + ": " + model_ + "\n") << c.reference;
  }
  // Inside an unpacked archive: the folders it searched there, only.
  const Text root = InM("pkg");
  testing::internal::CaptureStderr();
  EXPECT_EQ(FindReferencedFileInside(model_, root, root, "/3D/textures/caf_.png"), "caf_.png");
  EXPECT_EQ(FindReferencedFileInside(model_, root, InM("pkg/3D/x"), "../textures/caf_.png"), "../textures/caf_.png");
  fs::create_directories(scratch_.Join("m/pkg2"));
  EXPECT_EQ(FindReferencedFileInside(model_, InM("pkg2"), InM("pkg2"), "../caf_.png"), "../caf_.png");
  const std::string model = ": " + model_ + "\n";
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            notHeld + "/3D/textures/" + cafe + model + notHeld + "../textures/" + cafe + model +
                "meshpage: texture not found: ../caf_.png" + model);
  // A file the text can name is found as ever, beside one it cannot.
  Touch("caf_.png");
  EXPECT_EQ(Find("caf_.png"), InM("caf_.png"));
}

}  // namespace

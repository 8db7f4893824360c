#include "meshpage/archive/zip_extract.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "lib/folders/folders.h"
#include "lib/text/encoding.h"
#include "meshpage/io/no_model_notes.h"
#include "platform/process.h"
#include "tests/meshpage/archive/archive_fixtures.h"
#include "tests/support/numbered_names.h"
#include "tests/support/whole_file.h"

namespace {

using namespace archive_test;
namespace fs = std::filesystem;

// Files below a folder, and empty folders.
std::vector<std::string> Files(const std::string& root) { return ListTree(root, false); }

class ExtractZipTest : public ::testing::Test {
 protected:
  // With a trailing separator.
  const std::string& Work() const {
    if (work_.empty()) work_ = GetWorkFolder();
    return work_;
  }
  std::string Target(const std::string& name) const { return Work() + "zip_func/" + name; }
  // Everything in the work folder besides the extraction targets.
  std::vector<std::string> Leftovers() const {
    std::vector<std::string> out;
    for (const std::string& f : Files(Work()))
      if (f.rfind("zip_func/", 0) != 0) out.push_back(f);
    return out;
  }

  testsupport::Scratch s_;
  mutable std::string work_;
};

TEST(UnzipCommandLines, QuotedAsPrinted) {
  struct Case {
    const char* archive;
    const char* folder;
    const char* unzip;
    const char* sevenZip;
  } const cases[] = {
      {"/m/my model.zip", "/w/my model.zip", "unzip   \"/m/my model.zip\"   -d \"/w/my model.zip\"",
       "7z x \"/m/my model.zip\" -y -o\"/w/my model.zip\""},
      {"/m/a&b.zip", "/w/a&b.zip", "unzip   \"/m/a&b.zip\"   -d \"/w/a&b.zip\"", "7z x \"/m/a&b.zip\" -y -o\"/w/a&b.zip\""},
      {"/m/plain.zip", "/w/p", "unzip   \"/m/plain.zip\"   -d \"/w/p\"", "7z x \"/m/plain.zip\" -y -o\"/w/p\""},
  };
  for (const Case& c : cases) EXPECT_EQ(UnzipCommandLines(c.archive, c.folder), (TextList{c.unzip, c.sevenZip}));
}

TEST(ToolArguments, ArgumentVectors) {
  using Args = std::vector<std::string>;
  EXPECT_EQ(ToolArguments("unzip", "/m/a b&c.zip", "/w/x"), (Args{"unzip", "-o", "-qq", "/m/a b&c.zip", "-d", "/w/x"}));
  EXPECT_EQ(ToolArguments("7z", "/m/a.zip", "/w/x"), (Args{"7z", "x", "-y", "-bso0", "-bsp0", "-o/w/x", "--", "/m/a.zip"}));
  // A relative path never reads as an option; paths leave as UTF-8.
  EXPECT_EQ(ToolArguments("unzip", "-x.zip", "モ"), (Args{"unzip", "-o", "-qq", "./-x.zip", "-d", "./\xE3\x83\xA2"}));
}

TEST(ToolsTakeName, PatternCharactersGoElsewhere) {
  for (const char* ok : {"/a/b.zip", "/a/my model & co.zip", "/a/モデル.zip", "/a/(1).zip"}) EXPECT_TRUE(ToolsTakeName(ok)) << ok;
  for (const char* no : {"/a/*.zip", "/a/q?.zip", "/a/a[1].zip", "/a]/b.zip"}) EXPECT_FALSE(ToolsTakeName(no)) << no;
}

// The three ways an archive gets unpacked, with an odd archive name and entry names.
TEST_F(ExtractZipTest, UnzipElseSevenZipElseInProcess) {
  struct Case {
    std::vector<const char*> tools;
    std::string ran;  // "" for in process
  } const cases[] = {{{"unzip", "7z"}, "unzip"}, {{"7z"}, "7z"}, {{}, ""}};
  const std::string name = "my model & \xE3\x83\xA2\xE3\x83\x87\xE3\x83\xAB.zip";  // my model & モデル.zip
  ZipItem marked = ZipFile("sub/\xE3\x83\xA2.obj", "v 0 0 0\n", true);
  marked.utf8Mark = true;
  const std::string archive = WriteZip(s_, name, {marked, ZipFile("a.stl", "solid a\n")});
  const std::vector<std::string> expected = {"a.stl", "sub/\xE3\x83\xA2.obj"};
  for (const Case& c : cases) {
    std::vector<ToolPath::Tool> tools;
    for (const char* t : c.tools) tools.push_back({t, ""});
    fs::remove(s_.Join("unzip.log"));
    fs::remove(s_.Join("7z.log"));
    fs::remove_all(Work());
    ToolPath path(s_, tools);
    CapturedErrors errors(s_);
    const Text folder = ExtractZip(Cp932(archive));
    const std::string printed = errors.Text();
    EXPECT_EQ(folder, Cp932(Target(name))) << c.ran;
    EXPECT_EQ(Files(Target(name)), expected) << c.ran;
    EXPECT_EQ(testsupport::ReadWholeFile(Target(name) + "/sub/\xE3\x83\xA2.obj"), "v 0 0 0\n") << c.ran;
    EXPECT_EQ(Leftovers(), std::vector<std::string>{}) << c.ran;  // no staging folder stays
    // Exactly one tool ran, the first found, on the archive and the staging folder.
    const std::string staging = Work() + name;
    const std::string runs[] = {path.Runs("unzip"), path.Runs("7z")};
    EXPECT_EQ(runs[0], c.ran == "unzip" ? "-o\n-qq\n" + archive + "\n-d\n" + staging + "\n" : "");
    EXPECT_EQ(runs[1], c.ran == "7z" ? "x\n-y\n-bso0\n-bsp0\n-o" + staging + "\n--\n" + archive + "\n" : "");
    // The lines users know are printed whichever way it went, naming the
    // folder the files end up in (not the staging folder the tool is given).
    const TextList lines = UnzipCommandLines(Cp932(archive), Cp932(Target(name)));
    EXPECT_EQ(printed, TextToUtf8(lines[0]) + "\n" + TextToUtf8(lines[1]) + "\n") << c.ran;
  }
}

TEST_F(ExtractZipTest, FailedToolHandsOverToTheInProcessWay) {
  ToolPath path(s_, {{"unzip", "exit 9\n"}, {"7z", ""}});
  DebugLines log;
  const std::string archive = WriteZip(s_, "a.zip", {ZipFile("a.obj", "v 0 0 0\n")});
  EXPECT_EQ(ExtractZip(archive), Target("a.zip"));
  EXPECT_EQ(Files(Target("a.zip")), std::vector<std::string>{"a.obj"});
  EXPECT_EQ(path.Runs("7z"), "");  // one tool only
  EXPECT_TRUE(log.Has("unzip ended with exit code 9"));
  EXPECT_EQ(Leftovers(), std::vector<std::string>{});
}

// A tool that writes too much is stopped and so is the archive; one that runs
// past its time limit failed like any other, and the in-process way unpacks.
TEST_F(ExtractZipTest, RunawayToolsAreEndedAndTheirOutputRemoved) {
  ZipLimits limits = SmallLimits();
  limits.toolSeconds = 1;
  ScopedZipLimits scoped(limits);
  struct Case {
    const char* what;
    const char* script;
    const char* line;
    std::vector<std::string> files;  // what the work folder then holds ("zip_func/" stays, empty)
  } const cases[] = {
      {"slow", "printf x > \"$5/part.obj\"\nwhile :; do :; done\n", "unzip ran past 1 seconds", {"zip_func/a.zip/a.obj"}},
      {"writes without end", "i=0\nwhile :; do printf '%300000s' '' > \"$5/f$i\"; i=$((i+1)); done\n",
       "unpacks to more than 1048576 bytes or 20 entries", {"zip_func/"}},
      {"makes too many files", "i=0\nwhile :; do : > \"$5/f$i\"; i=$((i+1)); done\n",
       "unpacks to more than 1048576 bytes or 20 entries", {"zip_func/"}},
  };
  const std::string archive = WriteZip(s_, "a.zip", {ZipFile("a.obj", "v 0 0 0\n")});
  for (const Case& c : cases) {
    fs::remove_all(Work());
    ToolPath path(s_, {{"unzip", c.script}, {"7z", ""}});
    DebugLines log;
    const bool unpacked = c.files != std::vector<std::string>{"zip_func/"};
    EXPECT_EQ(ExtractZip(archive), unpacked ? Target("a.zip") : "") << c.what;
    EXPECT_TRUE(log.Has(c.line)) << c.what;
    // No other tool tried; nothing of the tool's left.
    EXPECT_EQ(path.Runs("7z"), "") << c.what;
    EXPECT_EQ(Files(Work()), c.files) << c.what;
    // The slow tool's part is gone: the file is the archive's.
    if (unpacked) {
      EXPECT_EQ(testsupport::ReadWholeFile(Target("a.zip/a.obj")), "v 0 0 0\n");
    }
  }
}

TEST_F(ExtractZipTest, ArchiveThatLiesAboutItsSizeIsStoppedAfterTheTool) {
  ScopedZipLimits limits(SmallLimits());
  ToolPath path(s_, {{"unzip", ""}});
  ZipItem liar = ZipFile("small.bin", std::string(2 << 20, '\0'), true);
  liar.declaredSize = 10;
  DebugLines log;
  EXPECT_EQ(ExtractZip(WriteZip(s_, "liar.zip", {liar})), "");
  EXPECT_NE(path.Runs("unzip"), "");
  EXPECT_TRUE(log.Has("unpacks to more than 1048576 bytes"));
  EXPECT_EQ(Files(Work()), std::vector<std::string>{"zip_func/"});  // the folder it took is given back
}

TEST_F(ExtractZipTest, OnlyPlainFilesOfAToolAreUsed) {
  s_.Write("outside/secret.txt", "secret");
  const std::string script = "printf 'v 0 0 0' > \"$5/m.obj\"\nln -s '" + s_.Join("outside/secret.txt") +
                             "' \"$5/l.obj\"\nln -s '" + s_.Join("outside") + "' \"$5/dir\"\nmkfifo \"$5/f.obj\"\n";
  // ln and mkfifo from the system: the private PATH holds only the tool.
  ToolPath path(s_, {{"unzip", "PATH=/usr/bin:/bin\n" + script}});
  const Text folder = ExtractZip(WriteZip(s_, "a.zip", {ZipFile("m.obj", "v 0 0 0")}));
  EXPECT_EQ(folder, Target("a.zip"));
  EXPECT_EQ(Files(folder), std::vector<std::string>{"m.obj"});
  EXPECT_EQ(s_.Read("outside/secret.txt"), "secret");
}

TEST_F(ExtractZipTest, ArchivesToolsShouldNotSeeGoInProcess) {
  ToolPath path(s_, {{"unzip", ""}, {"7z", ""}});
  ZipItem windows = ZipFile("\x83\x82.obj", "v");  // unmarked code page 932 "モ"
  windows.system = 0;
  windows.unixMode = 0;
  struct Case {
    const char* what;
    std::string name;
    std::vector<ZipItem> items;
    std::vector<std::string> files;
  } const cases[] = {
      {"pattern characters in the name", "a[1].zip", {ZipFile("a.obj", "v")}, {"a.obj"}},
      {"an escaping entry", "slip.zip", {ZipFile("../../x.obj", "v"), ZipFile("a.obj", "v")}, {"a.obj"}},
      {"a link", "link.zip", {ZipLink("l", "/etc/passwd"), ZipFile("a.obj", "v")}, {"a.obj"}},
      {"a name from Windows", "win.zip", {windows}, {"\xE3\x83\xA2.obj"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Files(ExtractZip(WriteZip(s_, c.name, c.items))), c.files) << c.what;
    EXPECT_EQ(path.Runs("unzip") + path.Runs("7z"), "") << c.what;
  }
}

// unzip and 7z write the stored names, which the program could not list: an
// archive with names code page 932 cannot hold is unpacked in process whatever
// tools there are, the same every way, and the new names are said.
TEST_F(ExtractZipTest, NamesCodePage932CannotHoldAreUnpackedTheSameEveryWay) {
  const std::string cafe = "caf\xC3\xA9", modeles = "mod\xC3\xA8les";
  ZipItem file = ZipFile(modeles + "/" + cafe + ".obj", "v 0 0 0\n", true);
  file.utf8Mark = true;
  ZipItem unmarked = ZipFile("t\xC3\xA9x.png", "png");  // UTF-8 without the mark, as Linux tools write it
  const std::string archive = WriteZip(s_, "a.zip", {file, unmarked, ZipFile("plain.txt", "x")});
  const std::vector<std::string> expected = {"mod_les/caf_.obj", "plain.txt", "t_x.png"};
  const std::vector<std::vector<ToolPath::Tool>> ways = {{{"unzip", ""}, {"7z", ""}}, {{"7z", ""}}, {}};
  for (const auto& tools : ways) {
    fs::remove_all(Work());
    ToolPath path(s_, tools);
    CapturedErrors errors(s_);
    EXPECT_EQ(ExtractZip(archive), Target("a.zip")) << tools.size();
    const std::string printed = errors.Text();
    EXPECT_EQ(Files(Target("a.zip")), expected) << tools.size();
    EXPECT_EQ(testsupport::ReadWholeFile(Target("a.zip/mod_les/caf_.obj")), "v 0 0 0\n");
    EXPECT_EQ(path.Runs("unzip") + path.Runs("7z"), "") << tools.size();
    for (const std::string& line : {"\"" + modeles + "/\" unpacked as \"mod_les/\"",
                                    "\"" + modeles + "/" + cafe + ".obj\" unpacked as \"mod_les/caf_.obj\"",
                                    std::string("\"t\xC3\xA9x.png\" unpacked as \"t_x.png\"")})
      EXPECT_NE(printed.find(line), std::string::npos) << line << "\n" << printed;
  }
  // What the tools would have made of it: the stored names, which a listing skips.
  ToolPath real(s_, {{"unzip", ""}});
  const std::string out = s_.Join("by-unzip");
  ASSERT_EQ(plat::RunTool({"unzip", "-qq", archive, "-d", out}, 10000, nullptr, 200).exitCode, 0);
  EXPECT_EQ(Files(out), (std::vector<std::string>{modeles + "/" + cafe + ".obj", "plain.txt", "t\xC3\xA9x.png"}));
}

TEST_F(ExtractZipTest, NamesAndFailures) {
  ToolPath path(s_, {{"unzip", ""}});
  const std::string a = WriteZip(s_, "a.zip", {ZipFile("a.obj", "v")});
  EXPECT_EQ(ExtractZip(a), Target("a.zip"));
  EXPECT_EQ(ExtractZip(a), Target("a.000.zip"));  // the same archive again
  // Any extension: the folder keeps the file's whole name.
  EXPECT_EQ(ExtractZip(WriteZip(s_, "model.3mf", {ZipFile("3D/3dmodel.model", "<model/>")})), Target("model.3mf"));
  EXPECT_EQ(Files(Target("model.3mf")), std::vector<std::string>{"3D/3dmodel.model"});
  // An empty archive gives an empty folder.
  EXPECT_EQ(ExtractZip(WriteZip(s_, "empty.zip", {})), Target("empty.zip"));
  EXPECT_TRUE(fs::is_directory(Target("empty.zip")));

  fs::remove_all(Work());
  s_.Write("not.zip", "solid x\n");
  s_.Write("broken.zip", "PK\x03\x04 and then nothing");
  DebugLines log;
  EXPECT_EQ(ExtractZip(s_.Join("not.zip")), "");
  EXPECT_EQ(ExtractZip(s_.Join("missing.zip")), "");
  EXPECT_EQ(ExtractZip(s_.Join("broken.zip")), "");
  EXPECT_TRUE(log.Has("not a readable ZIP archive"));
  EXPECT_EQ(path.Runs("unzip").find("broken"), std::string::npos);
  EXPECT_EQ(Files(Work()), std::vector<std::string>{});
}

// Every name of the target in use: nothing is unpacked into another run's
// folder, the user reads why, and so does the conversion's last line.
TEST_F(ExtractZipTest, NoFreeTargetNameIsSaidAndNoted) {
  ToolPath path(s_, {{"unzip", ""}});
  const std::string a = WriteZip(s_, "a.zip", {ZipFile("a.obj", "v")});
  fs::create_directories(Target("a.zip"));
  // Files take names as folders do.
  testsupport::FillNumberedNeighbours(Target("a.zip"), "taken");
  DebugLines log;
  CapturedErrors errors(s_);
  TextList notes;
  {
    const NoModelNotesScope scope;
    EXPECT_EQ(ExtractZip(a), "");
    notes = NoModelNotes();
  }
  EXPECT_EQ(errors.Text(), "meshpage: " + a + " not unpacked: every folder name from a.zip to a.999.zip is in use in " +
                               Work() + "zip_func\n");
  EXPECT_EQ(notes, TextList{"every folder name to unpack it into is in use"});
  EXPECT_TRUE(log.Has("no free folder name"));
  EXPECT_EQ(path.Runs("unzip"), "");
  EXPECT_TRUE(fs::is_empty(Target("a.zip")));  // nothing landed in the old folders
  EXPECT_EQ(testsupport::ReadWholeFile(Target("a.999.zip")), "taken");
}

// Every staging name in use: the tool is not given another run's folder, the
// archive is unpacked in process, and the user reads why.
TEST_F(ExtractZipTest, NoFreeStagingNameUnpacksInProcess) {
  ToolPath path(s_, {{"unzip", ""}});
  const std::string a = WriteZip(s_, "a.zip", {ZipFile("a.obj", "v")});
  std::ofstream(Work() + "a.zip") << "taken";
  testsupport::FillNumberedNeighbours(Work() + "a.zip", "taken");
  CapturedErrors errors(s_);
  EXPECT_EQ(ExtractZip(a), Target("a.zip"));
  EXPECT_EQ(Files(Target("a.zip")), std::vector<std::string>{"a.obj"});
  EXPECT_EQ(path.Runs("unzip"), "");
  const std::string printed = errors.Text();
  const std::string line = "meshpage: " + a + " unpacked without a tool: every folder name from a.zip to a.999.zip " +
                           "is in use in " + Work().substr(0, Work().size() - 1) + "\n";
  EXPECT_NE(printed.find(line), std::string::npos) << printed;
}

// A folder someone else made between a look and a make is never used: the
// target and the staging folder are taken by making them, each the next
// numbered name when its own is in use, and the files land in this run's.
TEST_F(ExtractZipTest, FoldersInUseAreNeverShared) {
  const std::string a = WriteZip(s_, "a.zip", {ZipFile("a.obj", "mine")});
  for (const bool tool : {true, false}) {
    fs::remove_all(Work());
    std::unique_ptr<ToolPath> path = tool ? std::make_unique<ToolPath>(s_, std::vector<ToolPath::Tool>{{"unzip", ""}})
                                          : std::make_unique<ToolPath>(s_, std::vector<ToolPath::Tool>{});
    // Another run's target (empty: it has not unpacked yet) and staging folder.
    fs::create_directories(Target("a.zip"));
    fs::create_directories(Work() + "a.zip");
    std::ofstream(Work() + "a.zip/a.obj") << "another run's";
    EXPECT_EQ(ExtractZip(a), Target("a.000.zip")) << tool;
    EXPECT_EQ(testsupport::ReadWholeFile(Target("a.000.zip/a.obj")), "mine") << tool;
    EXPECT_TRUE(fs::is_empty(Target("a.zip"))) << tool;
    EXPECT_EQ(testsupport::ReadWholeFile(Work() + "a.zip/a.obj"), "another run's") << tool;
    if (tool) {
      EXPECT_NE(path->Runs("unzip").find(Work() + "a.000.zip\n"), std::string::npos);  // its own staging folder
    }
  }
}

TEST(CopyFolderFiles, Table) {
  testsupport::Scratch s;
  struct Case {
    const char* what;
    const char* source;  // below the scratch folder
    const char* target;
    bool result;
    std::vector<std::string> moved;  // what the target then holds
  } const cases[] = {
      {"a folder tree", "src", "dst", true, {"README", "a.obj", "sub/deep/b.png"}},
      {"a file pattern", "src/*.obj", "dst", true, {"a.obj"}},
      {"the same folder", "src", "src", false, {}},
      {"a missing folder", "gone", "dst", true, {}},  // read as a pattern in the scratch folder: nothing matches
      {"a missing parent", "gone/x", "dst", false, {}},
      {"empty source", "", "dst", false, {}},
  };
  for (const Case& c : cases) {
    fs::remove_all(s.Join("src"));
    fs::remove_all(s.Join("dst"));
    s.Write("src/a.obj", "a");
    s.Write("src/README", "r");
    s.Write("src/sub/deep/b.png", "b");
    const std::string source = *c.source ? s.Join(c.source) : "";
    EXPECT_EQ(CopyFolderFiles(source, s.Join(c.target)), c.result) << c.what;
    EXPECT_EQ(Files(s.Join("dst")), c.moved) << c.what;
  }
  // Moved, not copied; the emptied folders stay.
  EXPECT_TRUE(CopyFolderFiles(s.Join("src"), s.Join("dst2")));
  EXPECT_EQ(Files(s.Join("src")), std::vector<std::string>{"sub/deep/"});
}

}  // namespace

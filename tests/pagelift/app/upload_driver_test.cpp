#include "pagelift/app/upload_driver.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "lib/files/paths.h"
#include "lib/folders/folders.h"
#include "lib/text/strings.h"
#include "pagelift/app/upload_settings.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "tests/pagelift/app/small_work_folder.h"
#include "tests/pagelift/app/upload_fixture.h"
#include "tests/support/held_unpack.h"
#include "tests/support/small_disk.h"
#include "tests/support/time_zone.h"

namespace {

using testing::HasSubstr;
using uploadtest::fs::exists;
using uploadtest::fs::path;
using uploadtest::T;
using uploadtest::U8;

class UploadDriverTest : public uploadtest::UploadTest {
 protected:
  const std::string script = "/up/send.php";
  testsupport::ScopedTimeZone zone{"UTC0"};
  plat::FakeClock clock{1699920000 + 3600 * 2 + 60 * 3 + 4};  // 2023-11-14 02:03:04 UTC
  plat::ScopedClock useClock{&clock};
  uploadtest::ReceivingServer server{Path("served"), script};
  std::string out, err;
  UploadResult result;  // of the last Upload

  void SetUp() override {
    UploadTest::SetUp();
    SetSavedArguments({GetModulePath()});  // as the program does at start-up
    ASSERT_GT(server.port(), 0);
  }
  path root() const { return Path("served"); }
  std::string Served(const std::string& name) const { return testsupport::ReadWholeFile(root() / name); }
  std::vector<std::string> ServedNames() const {
    std::vector<std::string> names;
    for (const auto& e : uploadtest::fs::directory_iterator(root())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // The upload folder of the n-th upload in this second.
  path UploadFolder(int n) const {
    return TextToUtf8(GetDateFolder() + T("020304") + (n ? T("_" + std::to_string(n)) : T("")));
  }
  bool Upload(const TextList& files, const char* page = "kim.htm") {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    result = UploadDriver(files, T(page), T("http"), T(server.server()), T(script));
    out = testing::internal::GetCapturedStdout();
    err = testing::internal::GetCapturedStderr();
    return result.ok;
  }
};

TEST_F(UploadDriverTest, StoresEveryFileAndTheIndexPage) {
  Ini({"name_to_7bit=0"});
  const std::string a = uploadtest::RandomBytes(120000, 1), b = uploadtest::RandomBytes(3000, 2);
  const std::string jp = U8(u8"写真 1.jpg");
  ASSERT_TRUE(Upload({Make("pics/a.png", a), Make("docs/" + jp, b), Make("docs/notes.txt", "")}));
  EXPECT_EQ(ServedNames(), (std::vector<std::string>{"a.png", "kim.htm", "notes.txt", jp}));
  EXPECT_EQ(Served("a.png"), a);
  EXPECT_EQ(Served(jp), b);
  EXPECT_EQ(Served("notes.txt"), "");
  EXPECT_EQ(Served("kim.htm"), testsupport::ReadWholeFile(UploadFolder(0) / "kim.htm"));
  // The page names the files and the address of the upload settings.
  EXPECT_THAT(Served("kim.htm"), HasSubstr("a.png"));
  EXPECT_THAT(Served("kim.htm"), HasSubstr(TextToUtf8(GetResultUrl())));
  EXPECT_THAT(out, HasSubstr("\t" + script + "\tkim.htm\n"));
  EXPECT_EQ(err, "");
}

TEST_F(UploadDriverTest, SafeNamesUnlessSwitchedOff) {
  const std::string jp = U8(u8"写真 1.jpg");
  ASSERT_TRUE(Upload({Make("docs/" + jp, "x")}));
  const std::string safe = TextToUtf8(ToSafeName(T(jp)));
  EXPECT_EQ(ServedNames(), (std::vector<std::string>{safe, "kim.htm"}));
  EXPECT_EQ(Served(safe), "x");
}

// Two files of the same name are both uploaded, the second as name_1, and the
// page lists both.
TEST_F(UploadDriverTest, SameNamesGetDistinctNames) {
  ASSERT_TRUE(Upload({Make("one/a.png", "first"), Make("two/a.png", "second"), Make("two/A.PNG", "third"),
                      Make("two/noext", "4"), Make("three/noext", "5")}));
  EXPECT_EQ(Served("a.png"), "first");
  EXPECT_EQ(Served("a_1.png"), "second");
  EXPECT_EQ(Served("A_1.PNG"), "");  // compared without case: the third is A_2.PNG
  EXPECT_EQ(Served("A_2.PNG"), "third");
  EXPECT_EQ(Served("noext"), "4");
  EXPECT_EQ(Served("noext_1"), "5");
  const std::string page = Served("kim.htm");
  for (const char* name : {"a.png", "a_1.png", "A_2.PNG"}) EXPECT_THAT(page, HasSubstr(name));
}

TEST_F(UploadDriverTest, DroppedIndexHtmlIsUploadedUnderThePageName) {
  for (const char* index : {"index.html", "index.htm"}) {
    SCOPED_TRACE(index);
    uploadtest::fs::remove_all(root());
    uploadtest::fs::create_directories(root());
    ASSERT_TRUE(Upload({Make(std::string("site/") + index, "<p>mine</p>"), Make("site/b.png", "b")}));
    EXPECT_EQ(ServedNames(), (std::vector<std::string>{"b.png", "kim.htm"}));
    EXPECT_EQ(Served("kim.htm"), "<p>mine</p>");
  }
  // Index.htm is not an index page: it goes up as it is, beside a built page.
  uploadtest::fs::remove_all(root());
  uploadtest::fs::create_directories(root());
  ASSERT_TRUE(Upload({Make("site/Index.htm", "<p>other</p>")}));
  EXPECT_EQ(ServedNames(), (std::vector<std::string>{"Index.htm", "kim.htm"}));
}

// Every file goes up under a name of its own: index.html is the page before
// index.htm, which keeps its name; a file named like the page (letter case
// aside) takes the first free numbered name; each such file is said.
TEST_F(UploadDriverTest, EveryDroppedFileKeepsANameOfItsOwn) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;  // relative path, bytes
    std::vector<std::pair<std::string, std::string>> served;  // name, bytes ("*": the built page)
    std::vector<std::string> notes;                           // the start of each, after the path
  } cases[] = {
      {"both index files",
       {{"site/index.htm", "htm"}, {"site/index.html", "html"}, {"site/b.png", "b"}},
       {{"b.png", "b"}, {"index.htm", "htm"}, {"kim.htm", "html"}},
       {"site/index.htm: uploaded as index.htm, not as the index page kim.htm: that is "}},
      {"two index.html",
       {{"a/index.html", "first"}, {"b/index.html", "second"}},
       {{"index.html", "second"}, {"kim.htm", "first"}},
       {"b/index.html: uploaded as index.html, not as the index page kim.htm: that is "}},
      {"the page's name",
       {{"site/kim.htm", "mine"}, {"site/b.png", "b"}},
       {{"b.png", "b"}, {"kim.htm", "*"}, {"kim_1.htm", "mine"}},
       {"site/kim.htm: uploaded as kim_1.htm, the name kim.htm is taken by the index page"}},
      {"the page's name in other letters",
       {{"site/Kim.HTM", "mine"}},
       {{"Kim_1.HTM", "mine"}, {"kim.htm", "*"}},
       {"site/Kim.HTM: uploaded as Kim_1.HTM, the name Kim.HTM is taken by the index page"}},
      {"the page's name beside a dropped page and a numbered name",
       {{"x/index.html", "page"}, {"x/kim.htm", "mine"}, {"x/kim_1.htm", "one"}},
       {{"kim.htm", "page"}, {"kim_1.htm", "one"}, {"kim_2.htm", "mine"}},
       {"x/kim.htm: uploaded as kim_2.htm, the name kim.htm is taken by the index page"}},
      {"Index.htm is no page but keeps its name",
       {{"a/Index.htm", "capital"}, {"b/index.htm", "page"}},
       {{"Index.htm", "capital"}, {"kim.htm", "page"}},
       {}},
      {"the same name twice",
       {{"a/A.png", "1"}, {"b/a.PNG", "2"}},
       {{"A.png", "1"}, {"a_1.PNG", "2"}, {"kim.htm", "*"}},
       {"b/a.PNG: uploaded as a_1.PNG, the name a.PNG is taken by "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    uploadtest::fs::remove_all(root());
    uploadtest::fs::create_directories(root());
    TextList files;
    for (const auto& [rel, bytes] : c.files) files.push_back(Make(std::string(c.what) + "/" + rel, bytes));
    ASSERT_TRUE(Upload(files));
    std::vector<std::string> names;
    for (const auto& [name, bytes] : c.served) {
      names.push_back(name);
      if (bytes == "*") {
        EXPECT_THAT(Served(name), HasSubstr("<!DOCTYPE html>"));
      } else {
        EXPECT_EQ(Served(name), bytes) << name;
      }
    }
    EXPECT_EQ(ServedNames(), names);
    ASSERT_EQ(result.notes.size(), c.notes.size());
    for (size_t i = 0; i < c.notes.size(); ++i) {
      const std::string note = scratch.Join(std::string(c.what) + "/" + c.notes[i]);
      EXPECT_THAT(TextToUtf8(result.notes[i]), testing::StartsWith(note));
      EXPECT_THAT(err, HasSubstr(TextToUtf8(result.notes[i]) + "\n"));
    }
    if (c.notes.empty()) {
      EXPECT_EQ(err, "");
    }
  }
  // The built page lists the file that could not keep the page's name.
  uploadtest::fs::remove_all(root());
  uploadtest::fs::create_directories(root());
  ASSERT_TRUE(Upload({Make("again/kim.htm", "mine")}));
  EXPECT_THAT(Served("kim.htm"), HasSubstr("kim_1.htm"));
}

TEST_F(UploadDriverTest, EmptyPageNameMeansTheUserIndex) {
  ASSERT_TRUE(Upload({Make("a.txt", "a")}, ""));
  EXPECT_TRUE(exists(root() / TextToUtf8(GetSafeUserName() + T("_index.htm"))));
}

// No existing file: no page is built and nothing is posted over the server's page.
TEST_F(UploadDriverTest, NothingToUploadPostsNothing) {
  uploadtest::fs::create_directories(Path("a folder"));
  EXPECT_FALSE(Upload({}));
  EXPECT_FALSE(Upload({T(scratch.Join("missing.png")), T(scratch.Join("a folder"))}));
  EXPECT_EQ(result.why, T("No file to upload."));
  EXPECT_EQ(result.notDelivered, TextList{T("missing.png")});
  EXPECT_EQ(result.foldersLeftOut, TextList{T("folders are not uploaded: a folder")});
  EXPECT_EQ(err, "folders are not uploaded: a folder\n" + scratch.Join("missing.png") +
                     ": not uploaded, the file is not there any more\nNo file to upload.\n");
  EXPECT_EQ(ServedNames(), std::vector<std::string>{});
  EXPECT_EQ(out, "");
  EXPECT_FALSE(exists(UploadFolder(0)));
}

// A listed file that is gone by the time of the upload is said and counted as
// not delivered; the others go up.
TEST_F(UploadDriverTest, ListedFilesThatAreGoneAreNotDelivered) {
  const Text gone = Make("gone.png", "x");
  ASSERT_TRUE(uploadtest::fs::remove(TextToUtf8(gone)));
  EXPECT_FALSE(Upload({Make("a.txt", "a"), gone, Make("b.txt", "b")}));
  EXPECT_EQ(ServedNames(), (std::vector<std::string>{"a.txt", "b.txt", "kim.htm"}));
  EXPECT_EQ(result.notDelivered, TextList{T("gone.png")});
  EXPECT_EQ(result.why, gone + T(": not uploaded, the file is not there any more"));
  EXPECT_THAT(err, HasSubstr("gone.png: not uploaded, the file is not there any more"));
}

// A dropped folder is skipped, and said; the files beside it go up and the
// upload is done.
TEST_F(UploadDriverTest, FoldersInTheListAreSkipped) {
  uploadtest::fs::create_directories(Path("a folder/inner"));
  Make("a folder/c.txt", "c");
  ASSERT_TRUE(Upload({T(scratch.Join("a folder")), Make("b.txt", "b")}));
  EXPECT_EQ(ServedNames(), (std::vector<std::string>{"b.txt", "kim.htm"}));
  EXPECT_EQ(result.foldersLeftOut, TextList{T("folders are not uploaded: a folder")});
  EXPECT_EQ(err, "folders are not uploaded: a folder\n");
  EXPECT_TRUE(result.notDelivered.empty());
}

// A file that cannot be copied fails the upload before anything is posted,
// with a line on the error stream; the copies made so far stay.
TEST_F(UploadDriverTest, FailedCopyFailsTheUploadAndDeletesNothing) {
  const Text first = Make("ok/first.png", "1");
  EXPECT_FALSE(Upload({first, T("/proc/self/mem"), Make("ok/third.png", "3")}));
  EXPECT_EQ(err, "Can't copy /proc/self/mem\n");
  EXPECT_EQ(result.why, T("Can't copy /proc/self/mem"));
  EXPECT_EQ(result.notDelivered, (TextList{T("first.png"), T("mem"), T("third.png")}));  // nothing went
  EXPECT_EQ(out, "");
  EXPECT_EQ(ServedNames(), std::vector<std::string>{});
  EXPECT_EQ(testsupport::ReadWholeFile(UploadFolder(0) / "first.png"), "1");
  EXPECT_TRUE(exists(TextToUtf8(first)));
}

// Uploads in the same second get folders of their own; the copies of upload N
// go when upload N+1 succeeds, and a failed upload deletes nothing.
TEST_F(UploadDriverTest, UploadFoldersAndTheirCopiesOverTime) {
  ASSERT_TRUE(Upload({Make("a.png", "a")}));
  EXPECT_TRUE(exists(UploadFolder(0) / "a.png"));
  EXPECT_TRUE(exists(UploadFolder(0) / "kim.htm"));

  ASSERT_TRUE(Upload({Make("b.png", "b")}));
  EXPECT_TRUE(exists(UploadFolder(1) / "b.png"));
  EXPECT_FALSE(exists(UploadFolder(0)));  // files deleted, then the empty folder

  server.Stop();
  EXPECT_FALSE(Upload({Make("c.png", "c")}));
  EXPECT_TRUE(exists(UploadFolder(1) / "b.png"));  // the last success stays
  EXPECT_TRUE(exists(UploadFolder(0) / "c.png"));  // the folder's name was free again
  EXPECT_TRUE(exists(UploadFolder(0) / "kim.htm"));
  EXPECT_THAT(err, HasSubstr("onnect"));
  EXPECT_EQ(result.unreachable, T(server.server()));
  EXPECT_THAT(TextToUtf8(result.why), HasSubstr("onnect"));
  EXPECT_EQ(result.notDelivered, (TextList{T("c.png"), T("kim.htm")}));
}

// The empty folders of a live meshpage run are its own while it lives, also
// when an upload (its own process) ends meanwhile and tidies the work area
// of both programs at its exit.
TEST_F(UploadDriverTest, TheTidyingAtTheEndLeavesTheFoldersOfALiveRun) {
  const Text file = Make("up/a.png", "a");
  testsupport::ExpectALiveRunKeepsItsFolders(scratch, TW_MESHPAGE_BINARY, [&] {
    const pid_t upload = fork();
    if (upload == 0) {
      const UploadResult r = UploadDriver({file}, T("kim.htm"), T("http"), T(server.server()), T(script));
      std::exit(r.ok ? 0 : 1);  // the exit lists run
    }
    int status = -1;
    EXPECT_EQ(waitpid(upload, &status, 0), upload);
    EXPECT_EQ(Served("a.png"), "a");
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  });
}

// A name in use, then one that cannot be made (no room on the disk for
// another folder): nothing goes up, no other run's folder is used or
// emptied, and the line names the folder refused and the real reason.
TEST_F(UploadDriverTest, AFolderThatCannotBeMadeIsSaidWithItsReason) {
  const Text file = Make("up/a.png", "a");
  testsupport::SmallDisk disk(scratch.Join("disk"), 1 << 20, 64);
  if (!disk.Mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
  testsupport::EnvVar tmp("TMPDIR", scratch.Join("disk").c_str());
  const path other = UploadFolder(0);
  uploadtest::WriteFile(other / "b.png", "another run's");
  disk.UseEveryInode();
  EXPECT_FALSE(Upload({file}));
  const std::string line = "Can't create " + UploadFolder(1).string() + ": " + std::strerror(ENOSPC);
  EXPECT_EQ(err, line + "\n");
  EXPECT_EQ(result.why, T(line));
  EXPECT_EQ(result.notDelivered, TextList{T("a.png")});
  EXPECT_EQ(ServedNames(), std::vector<std::string>{});
  EXPECT_EQ(testsupport::ReadWholeFile(other / "b.png"), "another run's");
}

// A '\\' in a file name (legal here) is part of the name: the file is
// found, copied and posted like any other, under its 7-bit name "c" for the
// backslash, or under its own name, which this script refuses (403, it takes
// no separators) - so the name went out as it is on disk. "..\\x" stays a
// name inside the upload folder.
TEST_F(UploadDriverTest, BackslashNamesAreUploadedLikeAnyOther) {
  // The library text of an OS name, as a drop or a listing gives it.
  auto listed = [&](const std::string& rel, const std::string& bytes) {
    Make(rel, bytes);
    Text text;
    EXPECT_TRUE(plat::FromOsName(scratch.Join(rel), text)) << rel;
    return text;
  };
  const std::string data = uploadtest::RandomBytes(5000, 4);
  const Text backslash = listed("in/back\\slash.dat", data), up = listed("in/..\\x", "up");
  ASSERT_TRUE(Upload({backslash, up, Make("in/a.txt", "a")}));
  EXPECT_EQ(ServedNames(), (std::vector<std::string>{"..cx", "a.txt", "backcslash.dat", "kim.htm"}));
  EXPECT_EQ(Served("backcslash.dat"), data);
  EXPECT_EQ(Served("..cx"), "up");

  Ini({"name_to_7bit=0"});
  uploadtest::fs::remove_all(root());
  uploadtest::fs::create_directories(root());
  EXPECT_FALSE(Upload({Make("in/a.txt", "a"), backslash, up}));
  EXPECT_THAT(err, HasSubstr("HTTP/1.1 403 Forbidden\n"));
  EXPECT_EQ(result.why, T("HTTP/1.1 403 Forbidden"));
  EXPECT_THAT(out, HasSubstr("\t" + script + "\t..\\x\n"));
  EXPECT_EQ(testsupport::ReadWholeFile(UploadFolder(1) / "back\\slash.dat"), data);
  EXPECT_EQ(testsupport::ReadWholeFile(UploadFolder(1) / "..\\x"), "up");
  EXPECT_FALSE(exists(UploadFolder(1).parent_path() / "x"));
  EXPECT_EQ(result.notDelivered.front(), GetFileName(up));  // the listing puts it first
  EXPECT_EQ(ServedNames(), std::vector<std::string>{});
}

// The work folder has room for the copies but not for the index page (a full
// disk, or a file larger than the file-size limit): the files still go up, and
// the upload fails saying the page was not written and which files were sent
// without it. A dropped index.html that cannot be copied is the same. No cut
// page is left in the upload folder or posted.
class UploadWithoutRoomForThePage : public UploadDriverTest,
                                    public testing::WithParamInterface<uploadtest::SmallWorkFolder::Way> {};

TEST_P(UploadWithoutRoomForThePage, FilesGoUpAndThePageIsSaidNotWritten) {
  const std::string a = uploadtest::RandomBytes(1000, 5), b = uploadtest::RandomBytes(1024, 6);
  const Text index = Make("site/index.html", "<p>" + std::string(4000, 'i') + "</p>");
  struct Case {
    const char* what;
    TextList files;
    Text cause;  // after "The index page kim.htm was not written: "; empty: Can't write the page
  } cases[] = {
      {"the built page", {Make("in/a.txt", a), Make("in/b.png", b)}, T("")},
      // Listed before b.png: the page is copied after the other files.
      {"a dropped index.html", {Make("in/a.txt", a), index, Make("in/b.png", b)}, T("Can't copy ") + index},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    uploadtest::fs::remove_all(root());
    uploadtest::fs::create_directories(root());
    {
      // Room for the two copies, a block each, and for nothing more.
      uploadtest::SmallWorkFolder disk(GetParam(), scratch.Join("small" + std::to_string(n++)), 8192, 1024);
      if (!disk.ready()) GTEST_SKIP() << disk.why();
      const path folder = UploadFolder(0);
      EXPECT_FALSE(Upload(c.files));
      const Text cause = c.cause.empty() ? T("Can't write " + (folder / "kim.htm").string()) : c.cause;
      const Text line = T("The index page kim.htm was not written: ") + cause;
      EXPECT_EQ(result.pageNotWritten, line);
      EXPECT_EQ(result.why, line);
      EXPECT_THAT(err, HasSubstr(TextToUtf8(line) + "\n"));
      TextList sent = result.sent;
      std::sort(sent.begin(), sent.end());
      EXPECT_EQ(sent, (TextList{T("a.txt"), T("b.png")}));
      EXPECT_TRUE(result.notDelivered.empty());
      std::vector<std::string> kept;
      for (const auto& e : uploadtest::fs::directory_iterator(folder)) kept.push_back(e.path().filename().string());
      std::sort(kept.begin(), kept.end());
      EXPECT_EQ(kept, (std::vector<std::string>{"a.txt", "b.png"}));
    }
    EXPECT_EQ(ServedNames(), (std::vector<std::string>{"a.txt", "b.png"}));
    EXPECT_TRUE(Served("a.txt") == a);
    EXPECT_TRUE(Served("b.png") == b);
  }
}

INSTANTIATE_TEST_SUITE_P(Ways, UploadWithoutRoomForThePage,
                         testing::Values(uploadtest::SmallWorkFolder::kTmpfs,
                                         uploadtest::SmallWorkFolder::kFileSizeLimit),
                         [](const testing::TestParamInfo<uploadtest::SmallWorkFolder::Way>& info) {
                           return info.param == uploadtest::SmallWorkFolder::kTmpfs ? "Tmpfs" : "FileSizeLimit";
                         });

}  // namespace

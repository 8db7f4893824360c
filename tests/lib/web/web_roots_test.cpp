#include "lib/web/web_roots.h"

#include "lib/text/encoding.h"
#include "tests/lib/settings/settings_fixture.h"

namespace {

Text T(const std::string& utf8) { return FromUtf8(utf8); }

class WebRootsTest : public SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    Reset();
  }
  void TearDown() override {
    Reset();
    SettingsTest::TearDown();
  }
  static void Reset() {
#if !TW_NARROW
    ResetHtmOutRootForTest();
#endif
  }
};

TEST_F(WebRootsTest, FromFolderNames) {
  struct Case {
    const char* path;
    const char* root;
  } cases[] = {
      {"/home/u/WWW/site/a/page.htm", "/home/u/WWW"},  // not a file: every part is a folder
      {"/srv/public/www/x", "/srv/public/www"},         // the deepest match
      {"/srv/Google Drive/x", "/srv/Google Drive"},
      {"/x/y", "/"},                                     // the POSIX root is the first part
      {"/", "/"},
      {"/www", "/www"},
      {"a/b", "a"},                                      // a relative path: its first folder
      {"www/b", "www"},                                  // the first part is not tested; it is the fallback
      {"D:\\x\\y", "D:"},
      {"D:\\Work\\WWW\\site\\a", "D:/Work/WWW"},
      {"\\\\server\\share\\web\\a", "//server/share/web"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FindWebRoot(T(c.path)), T(c.root)) << c.path;
}

TEST_F(WebRootsTest, ExistingFileUsesItsFolder) {
  scratch.Write("Work/WWW/site/a/page.htm", "<html></html>");
  scratch.Write("Work/www.htm", "x");  // a file named like a web folder is not a folder
  const Text page = T(scratch.Join("Work/WWW/site/a/page.htm"));
  EXPECT_EQ(FindWebRoot(page), T(scratch.Join("Work/WWW")));
  EXPECT_EQ(GetSiteRoot(page), T(scratch.Join("Work/WWW/site")));
  EXPECT_EQ(GetSiteRoot(T(scratch.Join("Work/WWW/site"))), T(scratch.Join("Work/WWW/site")));
  EXPECT_EQ(GetSiteRoot(T(scratch.Join("Work/WWW"))), T(scratch.Join("Work/WWW")));
  // Backslashes in the path name the same file.
  std::string back = scratch.Join("Work\\WWW\\site\\a\\page.htm");
  EXPECT_EQ(GetSiteRoot(T(back)), T(scratch.Join("Work/WWW/site")));
}

TEST_F(WebRootsTest, SiteRootBelowTheRootOnly) {
  EXPECT_EQ(GetSiteRoot(T("/x/y/z")), T("/x"));  // root "/" and its first folder
  EXPECT_EQ(GetSiteRoot(T("D:\\x\\y")), T("D:/x"));
  EXPECT_EQ(GetSiteRoot(T("\\\\server\\share\\web\\site\\a")), T("//server/share/web/site"));
  EXPECT_EQ(GetSiteRoot(T("")), T(""));
}

TEST_F(WebRootsTest, ScriptAddressDefaultsAndPreferences) {
  EXPECT_EQ(GetUrlScheme(), T("https:"));
  EXPECT_EQ(GetScriptServer(), T("//scripts.tarnwell.example"));
  ResetAll();
  Reset();
  scratch.Write(iniRel, "[Preference]\r\nhttp___2019_10=http:\r\nserver_2019_10=//127.0.0.1:8123\r\n");
  EXPECT_EQ(GetUrlScheme(), T("http:"));
  EXPECT_EQ(GetScriptServer(), T("//127.0.0.1:8123"));
}

#if TW_NARROW
TEST_F(WebRootsTest, NarrowBuildHasNoOutputRoot) {
  scratch.Write(iniRel, "[FilePath]\r\nhtm_out_root=/elsewhere/out\r\n");
  EXPECT_EQ(GetHtmOutRoot(), T(""));
  EXPECT_EQ(FindWebRoot(T("/a/www/b")), T("/a/www"));
}
#else
TEST_F(WebRootsTest, ConfiguredOutputRoot) {
  scratch.Write(iniRel, "[FilePath]\r\nhtm_out_root=/srv/www\r\n");
  EXPECT_EQ(GetHtmOutRoot(), u"/srv/www");
  EXPECT_EQ(FindWebRoot(u"/anything/at/all"), u"/srv/www");
  EXPECT_EQ(GetSiteRoot(u"/srv/www/site/a/b"), u"/srv/www/site");
  // A folder that only starts with the same letters is not below the root.
  EXPECT_EQ(GetSiteRoot(u"/srv/www2/site/x"), u"/srv/www");
  EXPECT_EQ(GetSiteRoot(u"/home/u/a/b"), u"/srv/www");
}
#endif

}  // namespace

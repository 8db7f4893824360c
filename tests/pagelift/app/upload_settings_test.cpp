/*
 * Checks how the upload settings are read from the settings ini, using the UploadTest fixture.
 * Each case writes its ini lines with Ini() and then compares what the getters return. The tests
 * cover where the ini lives, how the maximum upload size is limited, defaults for empty versus
 * missing keys, how the result folder and address are built, and how the index page name falls
 * back.
 */
#include "pagelift/app/upload_settings.h"

#include "lib/folders/folders.h"
#include "lib/text/strings.h"
#include "tests/pagelift/app/upload_fixture.h"

namespace {

using uploadtest::T;

class UploadSettingsTest : public uploadtest::UploadTest {};

TEST_F(UploadSettingsTest, IniLiesInTheLibrarySettingsFolder) {
  EXPECT_EQ(TextToUtf8(GetUploadIniPath()), scratch.Join("docs/Temp/Tarnwell/_Setting/Sendrel.ini"));
}

// The leading integer is read as mebibytes. A missing or empty key gives 10. Otherwise its low 16
// bits are clamped to 1..32: for example 65568 is 0x10020, whose low bits are 32, and 65537 gives
// 1.
TEST_F(UploadSettingsTest, MaxUploadSizeReadsLeadingMebibytesWithinOneTo32) {
  const uint32_t MiB = 1048576;
  struct Case {
    const char* line;  // nullptr: no such key
    uint32_t mib;
  } cases[] = {
      {nullptr, 10},
      {"up_max_file_size=", 10},
      {"up_max_file_size=10M", 10},
      {"up_max_file_size=2.5M", 2},
      {"up_max_file_size=-1", 32},          // wraps; its low 16 bits are above 32
      {"up_max_file_size=100", 32},
      {"up_max_file_size=32", 32},
      {"up_max_file_size=33", 32},
      {"up_max_file_size=65536", 1},        // low 16 bits 0
      {"up_max_file_size=65537", 1},
      {"up_max_file_size=65568", 32},       // low 16 bits 32
      {"up_max_file_size=0", 1},
      {"up_max_file_size=M", 1},
      {"up_max_file_size=+3", 3},
      {"up_max_file_size=-65535", 1},       // 0xFFFF0001
      {"up_max_file_size=99999999999", 32}, // overflow reads as 0xFFFFFFFF
      {"up_max_file_size=\"7M\"", 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line ? c.line : "(absent)");
    // An absent case writes no lines at all, so the key is missing rather than empty.
    Ini(c.line ? std::vector<std::string>{c.line} : std::vector<std::string>{});
    EXPECT_EQ(GetMaxUploadSize(), c.mib * MiB);
  }
}

TEST_F(UploadSettingsTest, EmptyServerAndScriptPathGiveTheirDefaultsOthersStayEmpty) {
  Ini({"server=", "php_fn=", "open_http=", "self_certificate=", "path_link_html=", "name_to_7bit=", "Debug="});
  EXPECT_EQ(GetServer(), DefaultUploadServer());
  EXPECT_EQ(GetScriptPath(), T("/Tarnwell/upload/share/upload.php"));
  EXPECT_EQ(GetOpenHttp(), T(""));
  EXPECT_EQ(GetNameTo7bit(), T(""));
  EXPECT_EQ(GetUploadDebug(), T(""));

  // With the keys missing, open_http becomes "https" and name_to_7bit becomes "1". Written empty,
  // as above, they stay empty.
  Ini({});
  EXPECT_EQ(GetServer(), DefaultUploadServer());
  EXPECT_EQ(GetOpenHttp(), T("https"));
  EXPECT_EQ(GetNameTo7bit(), T("1"));
  EXPECT_EQ(GetSelfCertificate(), T(""));
  EXPECT_EQ(GetPathLinkHtml(), T(""));

  // Key names match regardless of case and surrounding spaces, and quotes around the value are
  // dropped.
  Ini({"SERVER = 'files.example.org:8080' ", "open_http=http", "self_certificate=1", "path_link_html=/x/l.htm"});
  EXPECT_EQ(GetServer(), T("files.example.org:8080"));
  EXPECT_EQ(GetOpenHttp(), T("http"));
  EXPECT_EQ(GetSelfCertificate(), T("1"));
  EXPECT_EQ(GetPathLinkHtml(), T("/x/l.htm"));
}

// The folder is the script path's directory plus "data/", or plus the value of a User query key in
// any case. For example, "/up/send.php?user=kim" gives "/up/kim/". The address puts open_http and
// ":" before the "//" form, and puts nothing there when open_http is empty.
TEST_F(UploadSettingsTest, ResultAddress) {
  const std::string def = TextToUtf8(DefaultUploadServer());
  struct Case {
    std::vector<std::string> ini;
    std::string folder;  // GetResultFolderUrl
    std::string url;     // GetResultUrl
  } cases[] = {
      {{}, "//" + def + "/Tarnwell/upload/share/data/", "https://" + def + "/Tarnwell/upload/share/data/"},
      {{"server=h", "php_fn=/Test/upload/up.php"}, "//h/Test/upload/data/", "https://h/Test/upload/data/"},
      {{"server=h:8080", "php_fn=/up/send.php"}, "//h:8080/up/data/", "https://h:8080/up/data/"},
      {{"server=h", "php_fn=/up/send.php?User=kim"}, "//h/up/kim/", "https://h/up/kim/"},
      {{"server=h", "php_fn=/up/send.php?user=kim"}, "//h/up/kim/", "https://h/up/kim/"},
      {{"server=h", "php_fn=/up/send.php?a=1&USER=kim"}, "//h/up/kim/", "https://h/up/kim/"},
      {{"server=h", "php_fn=/up/send.php", "open_http="}, "//h/up/data/", "//h/up/data/"},
      {{"server=h", "php_fn=/up/send.php", "open_http=http"}, "//h/up/data/", "http://h/up/data/"},
      {{"server=", "php_fn=/a.php"}, "//" + def + "/data/", "https://" + def + "/data/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    Ini(c.ini);
    EXPECT_EQ(TextToUtf8(GetResultFolderUrl()), c.folder);
    EXPECT_EQ(TextToUtf8(GetResultUrl()), c.url);
  }
}

// An empty page name becomes the safe user name plus "_index.htm".
TEST_F(UploadSettingsTest, IndexPageNameFallsBackToTheSafeUserName) {
  EXPECT_EQ(GetSafeUserName(), ToSafeName(GetUserNameText()));
  EXPECT_EQ(GetIndexPageName(T("kim.htm")), T("kim.htm"));
  EXPECT_EQ(GetIndexPageName(T("")), GetSafeUserName() + T("_index.htm"));
}

}  // namespace

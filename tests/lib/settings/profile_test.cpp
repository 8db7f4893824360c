#include "lib/settings/profile.h"

#if !TW_NARROW
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "lib/log_sink/log_sink.h"
#include "lib/text/encoding.h"
#include "lib/text/locks.h"
#include "platform/clock.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "tests/lib/settings/settings_fixture.h"
#include "tests/support/linked_file.h"
#include "tests/support/time_zone.h"

namespace {

class ProfileTest : public SettingsTest {
 protected:
  plat::FakeClock clock{1700000000, (uint64_t{1} << 32) + 123};  // ticks past 32 bits
  plat::ScopedClock scopedClock{&clock};
  ProfileApp app{u"pagelift", u"", false};
  std::string base;

  void SetUp() override {
    SettingsTest::SetUp();
    base = scratch.Join("settings");
    plat::RegSetValue("Software\\Tarnwell\\Tarnwell", "IniFullBase", plat::RegValue::String(base));
    SetProfileApp(&app);
  }
  std::string FileText(const std::string& name) { return FromUtf16Le(scratch.Read("settings/" + name)); }
};

TEST_F(ProfileTest, FilesAreMadeInTheRegistrySettingsBase) {
  Profile p(u"Sendrel");
  EXPECT_EQ(TextToUtf8(p.GetIniPath()), base + "/Sendrel.ini");
  ASSERT_EQ(p.WriteProfileInt(u"S", u"k", -5), 1);
  EXPECT_EQ(FileText("Sendrel.ini"), "[S]\r\nk=-5\r\n");
  plat::RegValue v;
  ASSERT_EQ(plat::RegQueryValue("Software\\Tarnwell\\Tarnwell", "IniFullBase は", v), plat::RegStatus::kOk);
  EXPECT_EQ(v.text, base);
  // An empty name is the application's profile name.
  EXPECT_EQ(TextToUtf8(Profile().GetIniPath()), base + "/pagelift.ini");
}

TEST_F(ProfileTest, MakeIniPathNames) {
  struct Case {
    const char16_t* name;
    std::string expect;
  } cases[] = {
      {u"a", base + "/a.ini"},
      {u"b.INI", base + "/b.INI"},
      {u"c.txt", base + "/c.txt.ini"},
  };
  for (const Case& c : cases) EXPECT_EQ(TextToUtf8(MakeIniPath(c.name)), c.expect);
  // A path with '/' (or '\') is a full path, not a name under the base.
  const Text own = FromUtf8(scratch.Join("own/x"));
  EXPECT_EQ(MakeIniPath(own), own + u".ini");
  EXPECT_TRUE(scratch.Exists("own"));
}

TEST_F(ProfileTest, AnsiFileGetsTheHeaderAndBecomesUtf16) {
  std::string cp932;
  ASSERT_TRUE(plat::Utf8ToCp932Exact("[S]\r\nname=日本\r\n", cp932));
  scratch.Write("settings/old.ini", cp932);
  testsupport::ScopedTimeZone tz("UTC");  // the header's date is local time
  Profile p(u"old");
  const std::string bytes = scratch.Read("settings/old.ini");
  ASSERT_EQ(bytes.substr(0, 2), "\xFF\xFE");
  const std::string dashes = ";" + std::string(69, '-') + "\r\n";
  // The clock's time, then the old text as it was.
  EXPECT_EQ(FromUtf16Le(bytes), dashes + ";\t2023/11/14 22:13:20\r\n" + dashes + "[S]\r\nname=日本\r\n");
  EXPECT_EQ(p.GetProfileString(u"S", u"name", u""), u"日本");
  // A second construction leaves a UTF-16 file alone.
  Profile again(u"old");
  EXPECT_EQ(scratch.Read("settings/old.ini"), bytes);
}

// A file with bytes that do not decode (Latin-1 from another program, a zero
// byte) is not converted: the conversion would lose them.
TEST_F(ProfileTest, FileThatDoesNotDecodeWholeIsKept) {
  const std::string zero("[S]\r\nk=1\r\n\0tail=2\r\n", 19);
  const struct {
    std::string before;
    std::string after;  // once k is 2: in the file's own encoding, the other lines untouched
  } cases[] = {
      {"[S]\r\nname=caf\xE9\r\nk=1\r\n", "[S]\r\nname=caf\xE9\r\nk=2\r\n"},
      {"\xEF\xBB\xBF[S]\r\nk=1\r\nname=\xC3\xA9\xE9\r\n", "\xEF\xBB\xBF[S]\r\nk=2\r\nname=\xC3\xA9\xE9\r\n"},
      {zero, std::string("[S]\r\nk=2\r\n\0tail=2\r\n", 19)},
  };
  for (const auto& c : cases) {
    scratch.Write("settings/other.ini", c.before);
    Profile p(u"other");
    EXPECT_EQ(scratch.Read("settings/other.ini"), c.before);
    EXPECT_EQ(p.WriteProfileString(u"S", u"k", u"2"), 1);
    EXPECT_EQ(scratch.Read("settings/other.ini"), c.after);
  }
}

// A file that cannot be read is not replaced by a header alone.
TEST_F(ProfileTest, UnreadableFileIsKept) {
  scratch.Write("settings/big.ini", "");
  ASSERT_EQ(truncate(scratch.Join("settings/big.ini").c_str(), 17 << 20), 0);  // beyond what is read
  MakeIniPath(u"big");
  struct stat st {};
  ASSERT_EQ(stat(scratch.Join("settings/big.ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 17 << 20);
}

// The typed store reads and writes a file where the library's own reader
// reads it: the last of two sections, the first of two key lines, whatever
// the line ends.
TEST_F(ProfileTest, ReadsAndWritesWhereTheOwnReaderReads) {
  scratch.Write("settings/one.ini", "[S]\nk=first\n[s]\rk=second\rK=again\r");
  Profile p(u"one");
  const Text path = p.GetIniPath();
  EXPECT_EQ(p.GetProfileString(u"S", u"k", u"-"), u"second");
  EXPECT_EQ(ReadIniValue(path, u"S", u"k", u"-"), u"second");
  ASSERT_EQ(p.WriteProfileString(u"s", u"K", u"new"), 1);
  ASSERT_EQ(p.WriteProfileInt(u"S", u"n", 7), 1);
  EXPECT_EQ(ReadIniValue(path, u"S", u"k", u"-"), u"new");
  EXPECT_EQ(ReadIniValue(path, u"S", u"n", u"-"), u"7");
  // The new line ends as the file's first line does (the dated header's).
  EXPECT_EQ(FileText("one.ini").substr(FileText("one.ini").find("[S]")), "[S]\nk=first\n[s]\rk=new\rK=again\rn=7\r\n");
}

// A settings file kept as a link stays a link when the store rewrites it as
// UTF-16 and when it writes a value.
TEST_F(ProfileTest, SettingsFileKeptAsALinkStaysALink) {
  for (const testsupport::LinkShape& shape : testsupport::kLinkShapes) {
    SCOPED_TRACE(shape.name);
    const testsupport::LinkedFile f = testsupport::MakeLinkedFile(scratch, shape, "linked.ini", "[S]\r\nk=1\r\n");
    Profile p(FromUtf8(f.link.substr(0, f.link.size() - 4)));  // ".ini" is added
    EXPECT_TRUE(f.LinkKept());
    EXPECT_EQ(testsupport::ReadFileAt(f.target).substr(0, 2), f.existed ? "\xFF\xFE" : "(m");
    ASSERT_EQ(p.WriteProfileString(u"S", u"k", u"2"), 1);
    EXPECT_TRUE(f.LinkKept());
    EXPECT_EQ(ReadIniValue(FromUtf8(f.target), u"S", u"k", u"-"), u"2");
    if (f.existed) {
      EXPECT_EQ(f.TargetMode(), 0640u);
    }
  }
}

TEST_F(ProfileTest, MissingKeyIsCachedWithItsFirstDefault) {
  Profile p(u"c");
  EXPECT_EQ(p.GetProfileInt(u"S", u"k", 1), 1);
  EXPECT_EQ(p.GetProfileInt(u"s", u"K", 2), 1);  // section and key case ignored
  EXPECT_EQ(p.GetProfileString(u"S", u"t", u"one"), u"one");
  EXPECT_EQ(p.GetProfileString(u"S", u"t", u"two"), u"one");
  // The cache expires with the next store more than ten seconds later, even
  // with tick counts beyond 32 bits.
  clock.Advance(11000);
  EXPECT_EQ(p.GetProfileInt(u"S", u"other", 0), 0);  // a store: flushes
  EXPECT_EQ(p.GetProfileInt(u"S", u"k", 2), 2);
  EXPECT_EQ(p.GetProfileInt(u"S", u"k", 3), 2);
  EXPECT_EQ(p.GetProfileInt(nullptr, u"k", 9), 9);
  EXPECT_EQ(p.WriteProfileInt(u"S", nullptr, 9), 0);
}

// A 32-bit tick count wraps after 49.7 days; the flush time must not.
TEST_F(ProfileTest, CacheExpiresAcrossThe32BitTickWrap) {
  plat::FakeClock nearWrap(1700000000, (uint64_t{1} << 32) - 5000);
  plat::ScopedClock scoped(&nearWrap);
  Profile p(u"wrap");
  EXPECT_EQ(p.GetProfileInt(u"S", u"k", 1), 1);
  EXPECT_EQ(p.GetProfileInt(u"S", u"k", 2), 1);
  nearWrap.Advance(11000);                          // past 2^32 ms
  EXPECT_EQ(p.GetProfileInt(u"S", u"other", 0), 0);  // a store: flushes
  EXPECT_EQ(p.GetProfileInt(u"S", u"k", 2), 2);
}

TEST_F(ProfileTest, CacheTellsFilesApartByExactName) {
  Profile lower(u"case"), upper(u"CASE");
  ASSERT_EQ(lower.WriteProfileInt(u"S", u"k", 1), 1);
  ASSERT_EQ(upper.WriteProfileInt(u"S", u"k", 2), 1);
  EXPECT_EQ(lower.GetProfileInt(u"S", u"k", 0), 1);
  EXPECT_EQ(upper.GetProfileInt(u"S", u"k", 0), 2);
}

TEST_F(ProfileTest, WithoutApplicationNothingIsCached) {
  SetProfileApp(nullptr);
  Profile p(u"n");
  EXPECT_EQ(p.GetProfileInt(u"S", u"k", 1), 1);
  EXPECT_EQ(p.GetProfileInt(u"S", u"k", 2), 2);
  EXPECT_EQ(GetProfileCacheState().ints, 0u);
}

TEST_F(ProfileTest, CacheSwitchFromTheFirstNamedProfile) {
  scratch.Write("settings/off.ini", Utf16Le("[Debug\\2009_09]\r\nUseProfileCache=0\r\n"));
  Profile p(u"off");
  EXPECT_FALSE(GetProfileCacheState().enabled);
  EXPECT_EQ(p.GetProfileInt(u"S", u"k", 1), 1);
  EXPECT_EQ(p.GetProfileInt(u"S", u"k", 2), 2);
  Profile later(u"other");  // the switch is read once
  EXPECT_FALSE(GetProfileCacheState().enabled);
}

TEST_F(ProfileTest, WriteBackSwitchWritesWhatIsRead) {
  scratch.Write("settings/wb.ini", Utf16Le("[Debug]\r\nWrite=1\r\n"));
  Profile p(u"wb");
  EXPECT_EQ(p.WriteBackSwitch(), 1);
  EXPECT_EQ(p.GetProfileInt(u"S", u"n", 5), 5);
  EXPECT_EQ(p.GetProfileString(u"S", u"t", u"x"), u"x");
  EXPECT_EQ(FileText("wb.ini"), "[Debug]\r\nWrite=1\r\nLog=0\r\n\r\n[S]\r\nn=5\r\nt=x\r\n");
}

TEST_F(ProfileTest, WriteIfAbsentAndTheCache) {
  Profile p(u"abs");
  // With the cache on, the test reads see the value just cached: nothing is written.
  EXPECT_EQ(p.WriteStringIfAbsent(u"S", u"t", u"v"), 0);
  EXPECT_EQ(p.WriteIntIfAbsent(u"S", u"n", 3), 0);
  ResetProfileCacheForTest();
  scratch.Write("settings/abs2.ini", Utf16Le("[Debug\\2009_09]\r\nUseProfileCache=0\r\n[S]\r\nhave=0\r\n"));
  Profile q(u"abs2");
  EXPECT_EQ(q.WriteStringIfAbsent(u"S", u"t", u"v"), 1);
  EXPECT_EQ(q.WriteIntIfAbsent(u"S", u"n", 3), 1);
  EXPECT_EQ(q.WriteIntIfAbsent(u"S", u"have", 3), 0);
  EXPECT_EQ(q.GetProfileString(u"S", u"t", u""), u"v");
  EXPECT_EQ(q.GetProfileInt(u"S", u"n", 0), 3);
  EXPECT_EQ(q.GetProfileInt(u"S", u"have", 9), 0);
}

TEST_F(ProfileTest, TypedForms) {
  Profile p(u"typed");
  ASSERT_EQ(p.WriteProfileRect(u"S", u"r", plat::WinRect{10, 20, 300, 400}), 1);
  ASSERT_EQ(p.WriteProfilePoint(u"S", u"p", plat::WinPoint{-1, 2}), 1);
  ASSERT_EQ(p.WriteProfileFlt(u"S", u"f", 0.1234567), 1);
  ASSERT_EQ(p.WriteProfileI64(u"S", u"q", (int64_t{1} << 32) + 5), 1);
  EXPECT_EQ(FileText("typed.ini"),
            "[S]\r\n"
            "r_LTRB=\"10 20 300 400\"\r\n"
            "r=000000010 000000020 000000300 000000400\r\n"
            "p_L_XY=\"-1 2\"\r\n"
            "p=-00000001 000000002\r\n"
            "f_Flt_=0.1234567\r\n"
            "f=0.123457\r\n"
            "q_I64_=4294967301\r\n"
            "q_H=1\r\n"
            "q_L=5\r\n");
  ResetProfileCacheForTest();
  Profile r(u"typed");
  ASSERT_TRUE(plat::WritePrivateProfileString("S", "r_LTRB", "\"1 1 1 1\"", base + "/typed.ini"));  // by hand
  EXPECT_EQ(r.GetProfileRect(u"S", u"r", {}), (plat::WinRect{10, 20, 300, 400}));
  EXPECT_EQ(r.GetProfilePoint(u"S", u"p", {}), (plat::WinPoint{-1, 2}));
  EXPECT_EQ(r.GetProfileFlt(u"S", u"f", 0), 0.123457);
  EXPECT_EQ(r.GetProfileI64(u"S", u"q", 0), (int64_t{1} << 32) + 5);
  EXPECT_EQ(r.GetProfileHL(u"S", u"none", -9), -9);
  EXPECT_EQ(r.GetProfileDbl(u"S", u"none", 2.5), 2.5);
}

TEST_F(ProfileTest, RegistryMode) {
  app.registryKey = u"Maker";
  Profile p(u"prof");
  EXPECT_EQ(p.GetIniPath(), u"prof");
  ASSERT_EQ(p.WriteProfileInt(u"S", u"n", 7), 1);
  ASSERT_EQ(p.WriteProfileString(u"S", u"t", u"値"), 1);
  plat::RegValue v;
  ASSERT_EQ(plat::RegQueryValue("Software\\Maker\\prof\\S", "n", v), plat::RegStatus::kOk);
  EXPECT_EQ(v, plat::RegValue::Dword(7));
  ResetProfileCacheForTest();
  Profile q(u"prof");
  EXPECT_EQ(q.GetProfileInt(u"S", u"n", 0), 7);
  EXPECT_EQ(q.GetProfileString(u"s", u"T", u""), u"値");
  EXPECT_FALSE(scratch.Exists("settings/prof.ini"));
}

TEST_F(ProfileTest, LogSwitchTracesReadsAndFlushes) {
  std::vector<Text> records;
  ScopedLogSink sink([&](const Text& r) {
    records.push_back(r);
    return true;
  });
  scratch.Write("settings/log.ini", Utf16Le("[Debug]\r\nLog=1\r\n"));
  Profile p(u"log");
  records.clear();
  p.GetProfileInt(u"S", u"k", 4);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0], u"GetInt\t " + p.GetIniPath() + u"\t S\t k\t 4\t 4");
  clock.Advance(20000);
  p.GetProfileString(u"S", u"t", u"x");
  ASSERT_GE(records.size(), 3u);
  EXPECT_EQ(records[1].substr(0, 7), u"Cache \t");
  EXPECT_EQ(records.back(), u"GetStr\t " + p.GetIniPath() + u"\t S\t t\t x\t x");
}

// Every read of the store is bracketed by the one process-wide settings lock:
// it is held while the read (and its trace record) runs, and free afterwards.
TEST_F(ProfileTest, ReadsHoldTheProcessWideSettingsLock) {
  std::vector<int32_t> heldWhileTraced;
  ScopedLogSink sink([&](const Text&) {
    heldWhileTraced.push_back(SettingsLock().held());
    return true;
  });
  scratch.Write("settings/lock.ini", Utf16Le("[Debug]\r\nLog=1\r\n"));
  Profile p(u"lock");
  heldWhileTraced.clear();
  p.GetProfileInt(u"S", u"k", 4);
  p.GetProfileString(u"S", u"t", u"x");
  EXPECT_EQ(heldWhileTraced, (std::vector<int32_t>{1, 1}));
  EXPECT_EQ(SettingsLock().held(), 0);
  EXPECT_EQ(p.WriteProfileInt(u"S", u"k", 5), 1);
  EXPECT_EQ(SettingsLock().held(), 0);
}

class FakeWindow : public plat::WindowPos {
 public:
  bool handle = true;
  bool iconic = false;
  plat::WinRect rect{100, 100, 500, 400};
  plat::WindowPlacement placement;
  plat::WinRect moved;
  plat::WinRect area{0, 0, 1920, 1040};
  bool HasHandle() const override { return handle; }
  bool IsIconic() const override { return iconic; }
  plat::WinRect GetWindowRect() const override { return rect; }
  plat::WindowPlacement GetPlacement() const override { return placement; }
  void SetPlacement(const plat::WindowPlacement& p) override { placement = p; }
  void MoveWindow(const plat::WinRect& r, bool) override { moved = r; }
  std::string ClassName() const override { return "CPageliftDlg"; }
  plat::WinRect WorkArea() const override { return area; }
  int32_t BorderWidth() const override { return 1; }
  int32_t BorderHeight() const override { return 2; }
};

TEST_F(ProfileTest, DialogPositions) {
  Profile p(u"pos");
  FakeWindow w;
  ASSERT_EQ(p.SaveDialogPos(&w, u"Main", nullptr), 1);
  EXPECT_EQ(p.GetProfileRect(u"Position\\Dialog_2002_08", u"Position_Main_CPageliftDlg", {}), w.rect);
  ASSERT_EQ(p.RestoreDialogPos(&w, u"Main"), 1);
  EXPECT_EQ(w.moved, w.rect);
  // Wider than the work area and beyond its right edge: at the left edge with the area's width.
  const plat::WinRect wide{1000, 50, 3500, 450};
  ASSERT_EQ(p.SaveDialogPos(&w, u"Main", &wide), 1);
  ASSERT_EQ(p.RestoreDialogPos(&w, u"Main"), 1);
  EXPECT_EQ(w.moved, (plat::WinRect{0, 50, 1920, 450}));
  // Above and left of the area.
  ASSERT_EQ(p.WriteDialogRect(u"Position_Up_CPageliftDlg", plat::WinRect{-50, -30, 150, 70}), 1);
  ASSERT_EQ(p.RestoreDialogPos(&w, u"Up"), 1);
  EXPECT_EQ(w.moved, (plat::WinRect{0, 0, 200, 100}));
  EXPECT_EQ(p.RestoreDialogPos(&w, u"Never"), 0);
  // Hand-edited rectangles at the ends of the number range land on the screen.
  const int32_t lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
  const struct {
    plat::WinRect saved;
    plat::WinRect restored;
  } edited[] = {
      {{lo, 0, hi, 100}, {0, 0, 1920, 100}},
      {{0, lo, 100, hi}, {0, 0, 100, 1040}},
      {{hi, hi, hi, hi}, {1920, 1040, 1920, 1040}},
      {{lo, lo, lo + 648, lo + 48}, {0, 0, 648, 48}},
      {{hi - 10, 5, lo, 50}, {1920, 5, 1920, 50}},  // right of left: no width
      {{500, 0, 100, 100}, {500, 0, 500, 100}},
  };
  for (const auto& e : edited) {
    ASSERT_EQ(p.WriteDialogRect(u"Position_Edited_CPageliftDlg", e.saved), 1);
    ASSERT_EQ(p.RestoreDialogPos(&w, u"Edited"), 1);
    EXPECT_EQ(w.moved, e.restored) << e.saved.left << " " << e.saved.top << " " << e.saved.right << " " << e.saved.bottom;
  }
  w.iconic = true;
  EXPECT_EQ(p.SaveDialogPos(&w, u"Main", nullptr), 0);
  w.handle = false;
  EXPECT_EQ(p.SaveDialogPos(&w, u"Main", nullptr), 0);
  EXPECT_EQ(p.SaveDialogPos(nullptr, u"Main", nullptr), 0);
}

TEST_F(ProfileTest, FramePositions) {
  Profile p(u"frame");
  FakeWindow w;
  w.placement.showCmd = plat::kSwShowMaximized;
  w.placement.normalPosition = plat::WinRect{-10, -20, 3000, 2000};
  ASSERT_EQ(p.SaveFramePos(&w, nullptr), 1);
  ASSERT_EQ(p.RestoreFramePos(&w), 1);
  EXPECT_EQ(w.placement.flags, uint32_t{plat::kWpfRestoreToMaximized});
  EXPECT_EQ(w.placement.showCmd, uint32_t{plat::kSwShowMaximized});
  EXPECT_EQ(w.placement.maxPosition, (plat::WinPoint{-1, -2}));
  EXPECT_EQ(w.placement.normalPosition, (plat::WinRect{0, 0, 1920, 1040}));
  // Minimised: only the flags are saved.
  w.placement.showCmd = plat::kSwShowMinimized;
  EXPECT_EQ(p.SaveFramePos(&w, nullptr), 0);
  ASSERT_EQ(p.RestoreFramePos(&w), 1);
  EXPECT_EQ(w.placement.showCmd, uint32_t{plat::kSwRestore});
  // Nothing saved: the whole work area.
  Profile fresh(u"fresh");
  ASSERT_EQ(fresh.RestoreFramePos(&w), 1);
  EXPECT_EQ(w.placement.normalPosition, (plat::WinRect{0, 0, 1920, 1040}));
  EXPECT_EQ(w.placement.showCmd, uint32_t{plat::kSwShowNormal});
}

TEST_F(ProfileTest, EnvFilePaths) {
  Env env(u"Tarnwell");
  EXPECT_EQ(env.GetFilePath(u"missing", u""), u"./");
  ASSERT_EQ(env.SetFilePath(u"out", u"/srv/www"), 1);
  EXPECT_EQ(env.GetFilePath(u"out", u""), u"/srv/www/");
  EXPECT_EQ(env.GetFilePath(u"other", u"/x/"), u"/x/");
}

}  // namespace
#endif

// The format frame with a format of the test's own: "TST" files hold "TST",
// a width and a height byte, then one grey byte per pixel (bottom-up).
#include "pagelift/image/image_format.h"

#include <gtest/gtest.h>

#include <cstring>

#include "pagelift/image/image_archive.h"
#include "platform/clock.h"
#include "tests/pagelift/image/image_test_util.h"
#include "tests/support/recording_ui_host.h"
#include "tests/support/scratch.h"

namespace {

using imagetest::T;

// The first list holds the extensions LoadFile accepts and the second those Serialize accepts; the
// first test depends on "grey" being in the second list only.
constexpr TextView kTstExt[] = {TX("tst")};
constexpr TextView kTstOrGrey[] = {TX("tst"), TX("grey")};

class ImageTST : public ImageFormat {
 public:
  // foreign chooses what Serialize does with an extension in neither list, as the table in
  // SerializeProbesForeignExtensions shows; loadClears chooses whether a failed LoadFile clears
  // the buffer or only resets the sizes.
  explicit ImageTST(ImageFormatTraits::Foreign foreign = ImageFormatTraits::Foreign::kProbe, bool loadClears = false)
      : traits_{kTstExt, kTstOrGrey, loadClears, foreign} {}
  const ImageFormatTraits& Traits() const override { return traits_; }

  // Counts every call, so tests can tell the probe's header read from the load's. Answers 0 on a
  // storing archive or when the five bytes are short or lack the "TST" mark. Width and height are
  // single bytes, so each is at most 255, and the info line takes the archive length, which is 7
  // for kFile.
  int ReadHeader(ImageArchive& ar) override {
    ++headers;
    if (ar.IsStoring()) return 0;
    uint8_t h[5];
    if (ar.Read(h, 5) != 5 || std::memcmp(h, "TST", 3) != 0) return 0;
    SetWidth(h[3]);
    SetHeight(h[4]);
    SetBitCount(8);
    m_InfoText = InfoLine(ar.GetLength());
    return 1;
  }
  // Counts every call and refuses storing archives through RefuseWriting. A load clears first,
  // reads the header again and sizes the buffer. Each grey byte g becomes g * 0x010101 under an
  // opaque alpha, so 0x10 gives 0xFF101010. A file short of pixel bytes answers 0 part way
  // through.
  int SerializeFormat(ImageArchive& ar) override {
    ++loads;
    if (ar.IsStoring()) return RefuseWriting(TX("ＴＳＴ形式の出力はサポートしていません　"));
    Clear();
    if (!ReadHeader(ar) || !SetSize(GetWidth(), GetHeight())) return 0;
    for (int64_t i = 0; i < GetPixelCount(); ++i) {
      uint8_t g = 0;
      if (ar.Read(&g, 1) != 1) return 0;
      SetPixel(i, 0xFF000000u | g * 0x010101u);
    }
    return 1;
  }
  // Makes the protected ProgressCaption callable from a test.
  Text Caption(const Text& fallback) const { return ProgressCaption(fallback); }

  int headers = 0;
  int loads = 0;
  int clears = 0;

 protected:
  // Counts calls, so the tests can see when Clear reached the format.
  void ClearFormat() override { ++clears; }

 private:
  ImageFormatTraits traits_;
};

// The mark, width 2, height 1, then the grey bytes 0x10 and 0x20: seven bytes in all, the size the
// info line reports.
const std::string kFile = std::string("TST\x02\x01", 5) + "\x10\x20";

TEST(ImageFormat, LoadFileReadsTheHeaderByExtension) {
  testsupport::Scratch dir;
  dir.Write("pic.TST", kFile);
  dir.Write("pic.grey", kFile);
  ImageTST img;
  EXPECT_EQ(img.LoadFile(T(dir.Join("pic.TST"))), 1);  // the extension in capitals
  EXPECT_EQ(img.GetWidth(), 2);
  EXPECT_EQ(img.GetHeight(), 1);
  EXPECT_EQ(img.GetBitCount(), 8);
  EXPECT_EQ(img.GetBufferCount(), 0);  // the header only
  EXPECT_EQ(img.GetInfoText(), T("　　2 Ｘ 1 　 7 Byte"));
  EXPECT_EQ(img.GetLoadResult(), 1);
  EXPECT_EQ(img.GetFileName(), T(dir.Join("pic.TST")));
  // "grey" is one of Serialize's extensions, not of LoadFile's.
  EXPECT_EQ(img.LoadFile(T(dir.Join("pic.grey"))), 0);
  EXPECT_EQ(img.GetInfoText(), T("このファイルはサポートしていません"));
  EXPECT_EQ(img.GetFileName(), T(dir.Join("pic.grey")));
  // SerializeFile with false loads, and "grey" is in Serialize's list, so the file that LoadFile
  // refused now yields both pixels.
  EXPECT_EQ(img.SerializeFile(false, T(dir.Join("pic.grey"))), 1);
  EXPECT_EQ(img.GetPixels(), (std::vector<uint32_t>{0xFF101010, 0xFF202020}));
  // Missing files and empty paths.
  EXPECT_EQ(img.LoadFile(T(dir.Join("missing.tst"))), 0);
  EXPECT_EQ(img.LoadFile(T("")), 0);  // the file name: pic.grey again
  EXPECT_EQ(img.GetInfoText(), T("このファイルはサポートしていません"));
  // With no earlier file name to fall back on, the empty path fails before any header is read.
  ImageTST fresh;
  EXPECT_EQ(fresh.LoadFile(T("")), 0);
  EXPECT_EQ(fresh.headers, 0);
}

TEST(ImageFormat, LoadFileResetsSizesOrClears) {
  testsupport::Scratch dir;
  dir.Write("pic.tst", kFile);
  for (bool clears : {false, true}) {
    ImageTST img(ImageFormatTraits::Foreign::kProbe, clears);
    // Loads the two pixels first, so the failed LoadFile below shows whether the buffer was kept
    // or cleared.
    ASSERT_EQ(img.SerializeFile(false, T(dir.Join("pic.tst"))), 1);
    const int before = img.clears;
    img.LoadFile(T(dir.Join("missing.tst")));
    EXPECT_EQ(img.GetWidth(), 0);
    EXPECT_EQ(img.GetBitCount(), 0);
    // Width and bit count go to 0 in both modes; only loadClears calls ClearFormat and frees the
    // buffer, otherwise its two pixels stay.
    EXPECT_EQ(img.clears - before, clears ? 1 : 0);
    EXPECT_EQ(img.GetBufferCount(), clears ? 0 : 2);
  }
}

TEST(ImageFormat, SerializeProbesForeignExtensions) {
  testsupport::Scratch dir;
  dir.Write("pic.dat", kFile);
  dir.Write("other.dat", "not a picture");
  using F = ImageFormatTraits::Foreign;
  struct Case {
    const char* name;
    F foreign;
    const char* file;
    int result;
    int loads;
    const char* info;  // null: the header line
  };
  const Case cases[] = {
      {"probe finds it", F::kProbe, "pic.dat", 1, 1, nullptr},
      {"probe fails", F::kProbe, "other.dat", 0, 0, "未サポート"},
      {"never probed", F::kRefuse, "pic.dat", 0, 0, "未サポート"},
      {"loads whatever", F::kProbeThenLoad, "other.dat", 0, 1, ""},
      {"loads whatever, good", F::kProbeThenLoad, "pic.dat", 1, 1, nullptr},
  };
  for (const Case& c : cases) {
    ImageTST img(c.foreign);
    EXPECT_EQ(img.SerializeFile(false, T(dir.Join(c.file))), c.result) << c.name;
    EXPECT_EQ(img.loads, c.loads) << c.name;
    // Unless foreign is kRefuse, ReadHeader runs once for the probe and once more inside each
    // load, e.g. 2 for a probe followed by one load.
    EXPECT_EQ(img.headers, c.foreign == F::kRefuse ? 0 : c.loads + 1) << c.name;
    EXPECT_EQ(img.GetInfoText(), T(c.info ? c.info : "　　2 Ｘ 1 　 7 Byte")) << c.name;
    if (c.result) {
      // The probe sought back: the load read the whole file.
      EXPECT_EQ(img.GetPixels(), (std::vector<uint32_t>{0xFF101010, 0xFF202020})) << c.name;
    }
  }
}

TEST(ImageFormat, WritingRefusedLeavesAnEmptyFile) {
  testsupport::Scratch dir;
  testsupport::RecordingUiHost host;
  host.main_window = true;
  plat::ScopedUiHost scoped(&host);
  plat::FakeClock clock;
  plat::ScopedClock fake(&clock);
  ImageTST img;
  imagetest::Fill(img, 1, 1, {0xFF000000});
  // The file is created before the format refuses, so an empty out.tst remains; the refusal beeps,
  // shows in a title and pauses 500 on the fake clock.
  EXPECT_EQ(img.SerializeFile(true, T(dir.Join("out.tst"))), 0);
  EXPECT_TRUE(dir.Exists("out.tst"));
  EXPECT_EQ(dir.Read("out.tst"), "");
  EXPECT_EQ(host.Only("beep"), std::vector<std::string>{"beep 32"});
  ASSERT_FALSE(host.Only("title").empty());
  EXPECT_NE(host.Only("title")[0].find("ＴＳＴ形式の出力はサポートしていません　ファイルサイズは０になります"), std::string::npos);
  EXPECT_EQ(clock.slept_total(), 500u);
  // ReadHeader on a storing archive answers 0.
  ImageArchive ar;
  ar.OpenMemoryStore(T("x.tst"));
  EXPECT_EQ(img.ReadHeader(ar), 0);
}

TEST(ImageFormat, CaptionAndClear) {
  ImageTST img;
  EXPECT_EQ(img.Caption(kTextReading), T("データ読み込み中．．．"));
  imagetest::Fill(img, 1, 1, {1});
  // Clear answers 1, passes through ClearFormat once and frees the buffer filled above.
  EXPECT_EQ(img.Clear(), 1);
  EXPECT_EQ(img.clears, 1);
  EXPECT_EQ(img.GetBufferCount(), 0);
}

}  // namespace

namespace {

// Two format classes over one ImageRoot, as the composite Image holds them.
class FirstTST : public ImageTST {};
class SecondTST : public ImageTST {
 public:
  // This part refuses extensions outside its lists, so the two parts behave differently on a.dat
  // below.
  SecondTST() : ImageTST(ImageFormatTraits::Foreign::kRefuse) {}
};
// Both parts derive from ImageTST, so Clear, LoadFile and Serialize are each routed to one part
// here: LoadFile to the probing first part, Serialize to the refusing second one.
class Composite : public FirstTST, public SecondTST {
 public:
  int Clear() override { return ImageRoot::Clear(); }
  int LoadFile(const Text& path) override { return FirstTST::LoadFile(path); }
  int Serialize(ImageArchive& ar) override { return SecondTST::Serialize(ar); }
};

TEST(ImageFormat, FormatClassesShareOneImageRoot) {
  Composite img;
  // Each cast selects one of the two ImageFormat subobjects inside the one Composite.
  ImageFormat* first = static_cast<FirstTST*>(&img);
  ImageFormat* second = static_cast<SecondTST*>(&img);
  ImageArchive ar;
  ar.OpenMemory(T("a.tst"), Bytes(kFile.begin(), kFile.end()));
  // Only the second part's counter moves, yet width and pixels read the same through either part.
  EXPECT_EQ(second->SerializeFormat(ar), 1);
  EXPECT_EQ(img.GetWidth(), 2);  // one picture, whichever class filled it
  EXPECT_EQ(first->GetPixels(), second->GetPixels());
  EXPECT_EQ(img.SecondTST::loads, 1);
  EXPECT_EQ(img.FirstTST::loads, 0);
  // Each part keeps its own traits.
  EXPECT_EQ(first->Traits().foreign, ImageFormatTraits::Foreign::kProbe);
  EXPECT_EQ(second->Traits().foreign, ImageFormatTraits::Foreign::kRefuse);
  // Reopened with an extension in neither list, so the outcome depends on which part's traits
  // Serialize uses.
  ar.OpenMemory(T("a.dat"), Bytes(kFile.begin(), kFile.end()));
  // Calls through the shared root reach the composite's override...
  EXPECT_EQ(first->Serialize(ar), 0);  // the second never probes
  // ...and a part's own frame is reached by name.
  EXPECT_EQ(img.FirstTST::Serialize(ar), 1);
}

}  // namespace

#include "pagelift/image/image.h"

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "tests/pagelift/image/image_test_util.h"
#include "tests/pagelift/image/tiff_fixtures.h"
#include "tests/support/recording_ui_host.h"
#include "tests/support/scratch.h"

namespace {

using imagetest::T;

const Text kUnsupported = T("このファイルはサポートしていません");

// Top-down: red, green / blue, half-transparent white.
const std::vector<uint32_t> kTopDown = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x80FFFFFF};
// The same picture as the image keeps it (bottom-up).
const std::vector<uint32_t> kBottomUp = {0xFF0000FF, 0x80FFFFFF, 0xFFFF0000, 0xFF00FF00};

TEST(Image, LoadFileChoosesTheReaderByExtension) {
  testsupport::Scratch dir;
  dir.Write("notes.gif", "GIF89a....");
  dir.Write("picture.JPEG", std::string("\xFF\xD8\x00", 3));
  dir.Write("empty.bmp", "");
  struct Case {
    const char* name;
    std::string path;
    bool named;  // the file name is set
    bool unsupported;
  };
  const Case cases[] = {
      {"not a reader's extension", dir.Join("notes.gif"), true, true},
      // The JPEG reader takes it (capitals too) and finds no marker after the start.
      {"JPEG in capitals", dir.Join("picture.JPEG"), true, false},
      {"empty file", dir.Join("empty.bmp"), false, false},
      {"folder", dir.path(), false, false},
      {"missing", dir.Join("missing.png"), false, false},
  };
  for (const Case& c : cases) {
    Image img;
    EXPECT_EQ(img.LoadFile(T(c.path)), 0) << c.name;
    EXPECT_EQ(img.GetWidth(), 0) << c.name;
    EXPECT_EQ(img.GetBufferCount(), 0) << c.name;
    EXPECT_EQ(img.GetFileName(), c.named ? T(c.path) : Text()) << c.name;
    EXPECT_EQ(img.GetInfoText(), c.unsupported ? kUnsupported : Text()) << c.name;
  }
}

TEST(Image, SerializeChoosesThePartByExtensionOrContent) {
  testsupport::Scratch dir;
  plat::FakeClock clock;  // the bitmap writer's alert for a width of 2
  plat::ScopedClock fake(&clock);
  dir.Write("a.bmp", "BM");
  dir.Write("a.itx", "anything");
  // A bitmap under a foreign name is found by the probes.
  Image bmp;
  imagetest::Fill(bmp, 2, 1, {0xFF112233, 0x80445566});
  ASSERT_EQ(bmp.SerializeFile(true, T(dir.Join("pic.bmp"))), 1);
  dir.Write("bitmap.dat", dir.Read("pic.bmp"));
  Image img;
  EXPECT_EQ(img.SerializeFile(false, T(dir.Join("a.bmp"))), 0);  // the bitmap reader: headers cut
  EXPECT_EQ(img.GetInfoText(), T("未サポート"));
  EXPECT_EQ(img.SerializeFile(false, T(dir.Join("bitmap.dat"))), 1);
  EXPECT_EQ(img.GetPixels(), (std::vector<uint32_t>{0xFF112233, 0xFF445566}));  // a plain header declares no alpha
  // What no probe recognises is read as a pixel list: "anything" is the hexadecimal a.
  EXPECT_EQ(img.SerializeFile(false, T(dir.Join("a.itx"))), 1);
  EXPECT_EQ(img.GetWidth(), 1);
  EXPECT_EQ(img.GetPixels(), std::vector<uint32_t>{0xA});
  // An unknown extension is stored as a pixel list.
  imagetest::Fill(img, 1, 1, {0xFF000000});
  EXPECT_EQ(img.SerializeFile(true, T(dir.Join("b.itx"))), 1);
  EXPECT_EQ(dir.Read("b.itx"), ";Width\r\n1\r\n;Height\r\n1\r\n;Data\r\n -16777216\r\n\r\n");
  for (const char* ext : {"bmp", "tga", "txt"}) EXPECT_TRUE(img.HasOwnWriter(T(ext))) << ext;
  for (const char* ext : {"png", "jpg", "pcx", "ppm", "prw", "tif"}) EXPECT_FALSE(img.HasOwnWriter(T(ext))) << ext;
  for (const char* ext : {"bmp", "tga", "jpg", "jpeg", "pcx", "ppm", "pgm", "pbm", "prw", "tif", "tiff"})
    EXPECT_TRUE(img.HasOwnReader(T(ext))) << ext;
  EXPECT_FALSE(img.HasOwnReader(T("png")));
}

TEST(Image, LoadsThroughTheCodecs) {
  testsupport::Scratch dir;
  dir.Write("a.png", imagetest::EncodeFile(2, 2, kTopDown, true, "png"));
  dir.Write("b.gif", imagetest::EncodeFile(2, 2, kTopDown, false, "gif"));
  dir.Write("png-named.dat", imagetest::EncodeFile(2, 2, kTopDown, true, "png"));
  struct Case {
    const char* file;
    int32_t bits;
    std::vector<uint32_t> pixels;
    const char* info;
  };
  std::vector<uint32_t> opaque = kBottomUp;
  for (uint32_t& v : opaque) v |= 0xFF000000u;
  const Case cases[] = {
      {"a.png", 32, kBottomUp, "　　2 Ｘ 2　　32　　Pitch　-8 Bytes　　DIB Section　Yes　　Indexed　No"},
      {"b.gif", 8, opaque, "　　2 Ｘ 2　　8　　Pitch　-4 Bytes　　DIB Section　Yes　　Indexed　Yes"},
      {"png-named.dat", 32, kBottomUp, "　　2 Ｘ 2　　32　　Pitch　-8 Bytes　　DIB Section　Yes　　Indexed　No"},
  };
  for (const Case& c : cases) {
    Image img;
    EXPECT_EQ(img.LoadWithGdiPlus(T(dir.Join(c.file))), 1) << c.file;
    EXPECT_EQ(img.GetWidth(), 2);
    EXPECT_EQ(img.GetHeight(), 2);
    EXPECT_EQ(img.GetBitCount(), c.bits) << c.file;
    EXPECT_EQ(img.GetPixels(), c.pixels) << c.file;
    EXPECT_EQ(img.GetInfoText(), T(c.info)) << c.file;
    EXPECT_EQ(img.GetFileName(), T(dir.Join(c.file)));
    EXPECT_EQ(img.GetLoadResult(), 1);
  }
  Image img;
  EXPECT_EQ(img.LoadWithGdiPlus(T("")), 0);
  EXPECT_EQ(img.LoadWithGdiPlus(T(dir.Join("missing.png"))), 0);
  EXPECT_EQ(img.LoadWithGdiPlus(T(dir.path())), 0);
}

// A PNG header promising 10000 x 10000 pixels in a few bytes.
std::string HugePng() {
  plat::CodecPicture p;
  std::string png = imagetest::EncodeFile(1, 1, {0xFF000000}, false, "png");
  // IHDR width and height (bytes 16..23), and its CRC recomputed.
  auto put = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) png[at + i] = static_cast<char>(v >> (24 - 8 * i));
  };
  put(16, 10000);
  put(20, 10000);
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 12; i < 29; ++i) {
    c ^= static_cast<uint8_t>(png[i]);
    for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
  }
  put(29, ~c);
  return png;
}

TEST(Image, CodecFailuresFallBackAndAlertOnlyWithAWindow) {
  testsupport::Scratch dir;
  dir.Write("huge.png", HugePng());
  dir.Write("broken.tga", "not a picture");
  testsupport::RecordingUiHost host;
  host.main_window = true;
  plat::ScopedUiHost scoped(&host);
  plat::FakeClock clock;
  plat::ScopedClock fake(&clock);
  Image img;
  // Refused before any pixel is allocated; no own reader recognises it either.
  EXPECT_EQ(img.LoadWithGdiPlus(T(dir.Join("huge.png"))), 0);
  EXPECT_EQ(img.GetBufferCount(), 0);
  EXPECT_EQ(img.GetInfoText(), T("未サポート"));
  const std::vector<std::string> titles = host.Only("title");
  ASSERT_FALSE(titles.empty());
  EXPECT_NE(titles[0].find("GDI+ Load image failed : 8007000e - "), std::string::npos) << titles[0];
  EXPECT_EQ(host.Only("beep"), std::vector<std::string>{"beep 32"});
  host.calls.clear();
  EXPECT_EQ(img.LoadWithGdiPlus(T(dir.Join("broken.tga"))), 0);  // TGA: never an alert
  EXPECT_TRUE(host.Only("beep").empty());
  host.main_window = false;
  EXPECT_EQ(img.LoadWithGdiPlus(T(dir.Join("huge.png"))), 0);
  EXPECT_TRUE(host.Only("beep").empty());
}

// Uncompressed tiles, which libtiff refuses through its reading from memory,
// are shown by the own reader as libtiff decodes them from disk.
TEST(Image, TiffTilesTheCodecRefusesAreShownByTheOwnReader) {
  testsupport::Scratch dir;
  const struct {
    const char* file;
    tifftest::Layout layout;
  } cases[] = {
      {"rgb.tif", {.width = 20, .height = 18, .samplesPerPixel = 3, .photometric = 2, .tileWidth = 16, .tileLength = 16}},
      {"grey.tif", {.width = 32, .height = 16, .tileWidth = 16, .tileLength = 16}},
  };
  for (const auto& c : cases) {
    const std::string path = dir.Join(c.file);
    ASSERT_TRUE(tifftest::WriteTiff(path, false, {c.layout}, 7)) << c.file;
    std::vector<uint32_t> topDown;
    uint32_t w = 0, h = 0;
    ASSERT_TRUE(tifftest::DecodeWithLibtiff(path, 0, topDown, w, h)) << c.file;
    // The codec refuses the file, so that the picture shown is the own reader's.
    const std::string bytes = dir.Read(c.file);
    plat::CodecPicture refused;
    std::string why;
    EXPECT_NE(plat::DecodePicture(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), kPixelBudget,
                                  refused, why),
              plat::CodecStatus::kOk)
        << c.file;
    Image img;
    ASSERT_EQ(img.LoadWithGdiPlus(T(path)), 1) << c.file;
    ASSERT_EQ(img.GetWidth(), static_cast<int32_t>(w)) << c.file;
    ASSERT_EQ(img.GetHeight(), static_cast<int32_t>(h)) << c.file;
    std::vector<uint32_t> bottomUp;
    for (uint32_t y = h; y-- > 0;)
      for (uint32_t x = 0; x < w; ++x) bottomUp.push_back(topDown[size_t{y} * w + x]);
    EXPECT_EQ(img.GetPixels(), bottomUp) << c.file;
  }
}

TEST(Image, SavesThroughTheCodecs) {
  testsupport::Scratch dir;
  struct Case {
    const char* file;
    int32_t bits;
    int decodedBits;
    std::vector<uint32_t> topDown;
  };
  std::vector<uint32_t> opaque = kTopDown;
  for (uint32_t& v : opaque) v |= 0xFF000000u;
  const Case cases[] = {
      {"alpha.png", 32, 32, kTopDown},  // a 32-bit picture keeps its alpha channel
      {"grey.png", 8, 24, opaque},      // others are written as 24-bit colour
      {"pic.tif", 24, 24, opaque},
      {"pic.gif", 32, 8, opaque},
  };
  for (const Case& c : cases) {
    Image img;
    imagetest::Fill(img, 2, 2, kBottomUp, c.bits);
    EXPECT_EQ(img.SaveWithGdiPlus(T(dir.Join(c.file))), 1) << c.file;
    const plat::CodecPicture back = imagetest::DecodeFile(dir.Read(c.file));
    EXPECT_EQ(back.bitCount, c.decodedBits) << c.file;
    EXPECT_EQ(back.pixels, c.topDown) << c.file;
  }
  Image img;
  imagetest::Fill(img, 2, 2, kBottomUp);
  img.SetFileName(T(dir.Join("named.jpg")));
  EXPECT_EQ(img.SaveWithGdiPlus(T("")), 1);
  EXPECT_TRUE(dir.Exists("named.jpg"));
}

TEST(Image, SaveFallsBackOnlyToAWriterOfThatFormat) {
  testsupport::Scratch dir;
  plat::FakeClock clock;  // the bitmap writer's alert and the wait for a missing folder
  plat::ScopedClock fake(&clock);
  Image img;
  imagetest::Fill(img, 2, 2, kBottomUp);
  // No codec and no own writer for these: nothing is written, never another
  // format under the name.
  for (const char* file : {"pic.webp", "pic"}) {
    EXPECT_EQ(img.SaveWithGdiPlus(T(dir.Join(file))), 0) << file;
    EXPECT_FALSE(dir.Exists(file)) << file;
  }
  // The codecs write none of these: the library's own writer of the format
  // does. A bitmap's plain header declares no alpha: it reads back opaque.
  std::vector<uint32_t> opaque = kBottomUp;
  for (uint32_t& c : opaque) c |= 0xFF000000u;
  for (const char* file : {"pic.bmp", "pic.tga", "pic.txt"}) {
    EXPECT_EQ(img.SaveWithGdiPlus(T(dir.Join(file))), 1) << file;
    Image back;
    EXPECT_EQ(back.SerializeFile(false, T(dir.Join(file))), 1) << file;
    EXPECT_EQ(back.GetPixels(), std::string(file) == "pic.bmp" ? opaque : kBottomUp) << file;
  }
  EXPECT_EQ(img.SaveWithGdiPlus(T(dir.Join("no/such/folder/pic.png"))), 0);
  Image empty;
  EXPECT_EQ(empty.SaveWithGdiPlus(T(dir.Join("empty.png"))), 0);
  EXPECT_FALSE(dir.Exists("empty.png"));
}

TEST(Image, CopyAndAssignmentTakeThePicture) {
  Image a;
  imagetest::Fill(a, 2, 2, kBottomUp, 24);
  a.SetFileName(T("a.png"));
  Image b(a);
  EXPECT_EQ(b.GetPixels(), kBottomUp);
  EXPECT_EQ(b.GetBitCount(), 24);
  Image c;
  imagetest::Fill(c, 1, 1, {1});
  c = a;
  EXPECT_EQ(c.GetPixels(), kBottomUp);
  EXPECT_EQ(c.GetFileName(), T("a.png"));
  plat::CodecPicture pic;
  EXPECT_EQ(c.ToCImage(pic), 1);
  EXPECT_EQ(pic.bitCount, 24);
  EXPECT_EQ(pic.pixels.size(), 4u);
  Image none;
  EXPECT_EQ(none.ToCImage(pic), 0);
}

}  // namespace

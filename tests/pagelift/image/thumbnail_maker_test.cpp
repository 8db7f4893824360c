/*
 * Tests thumbnail making against files written into a scratch directory: pictures are scaled down
 * and stamped with the source's modification time, while other files get their icon drawn on a
 * light background with a time of their own. Each thumbnail is read back with
 * imagetest::DecodeFile and checked pixel by pixel through At. EnsureThumbnail relies on the time
 * stamp to tell a current thumbnail from a stale one. Further tests cover the DIB and icon
 * helpers, fitting an icon into a box, and the debug setting that dumps each thumbnail as a bitmap
 * beside it.
 */
#include "pagelift/image/thumbnail_maker.h"

#include <gtest/gtest.h>

#include <cstring>

#include "lib/bitmap/memory_dc.h"
#include "lib/files/file_ops.h"
#include "lib/files/file_records.h"
#include "lib/registry/product_key.h"
#include "lib/settings/ini.h"
#include "platform/registry.h"
#include "pagelift/image/file_icon.h"
#include "tests/pagelift/image/format_fixtures.h"
#include "tests/pagelift/image/image_test_util.h"
#include "tests/support/scratch.h"

namespace {

using imagetest::T;

constexpr uint32_t kBackground = 0xFFF0F0FF;  // 0xFFF0F0 as a COLORREF: blue 0xFF, green and red 0xF0
constexpr uint32_t kOutline = 0xFF808080;

// Modification time of a file in the scratch directory, read through F_Stat.
int64_t MTime(const testsupport::Scratch& dir, const std::string& name) { return F_Stat(T(dir.Join(name))).MTime(); }

// Pixel (x, y) from the top of a decoded picture.
uint32_t At(const plat::CodecPicture& p, uint32_t x, uint32_t y) { return p.pixels.at(y * p.width + x); }

TEST(ThumbnailMaker, PicturesAreScaledAndCountAsCurrent) {
  testsupport::Scratch dir;
  std::vector<uint32_t> px(40 * 20);
  // Pixel i lies in column i % 40, so columns 0 to 19 are red and columns 20 to 39 are blue.
  for (size_t i = 0; i < px.size(); ++i) px[i] = (i % 40) < 20 ? 0xFFFF0000 : 0xFF0000FF;  // red left, blue right
  dir.Write("photo.png", imagetest::EncodeFile(40, 20, px, false, "png"));
  SetModifiedTime(T(dir.Join("photo.png")), 1600000000);
  struct Case {
    int32_t size;
    uint32_t w, h;
  };
  // The 40 x 20 source keeps its 2:1 shape: a size of 10 gives 10 x 5, a size of 4 is raised to 10
  // and also gives 10 x 5, and a size of 100 leaves it at 40 x 20.
  for (const Case& c : {Case{10, 10, 5}, Case{4, 10, 5}, Case{100, 40, 20}}) {  // at least 10; never enlarged
    const std::string name = "thumb" + std::to_string(c.size) + ".png";
    EXPECT_TRUE(MakeThumbnail(T(dir.Join("photo.png")), T(dir.Join(name)), c.size)) << c.size;
    const plat::CodecPicture t = imagetest::DecodeFile(dir.Read(name));
    EXPECT_EQ(t.width, c.w) << c.size;
    EXPECT_EQ(t.height, c.h) << c.size;
    // The scaled corners must keep the colours of their halves: red at the top left, blue at the
    // bottom right.
    EXPECT_EQ(At(t, 0, 0), 0xFFFF0000u);
    EXPECT_EQ(At(t, c.w - 1, c.h - 1), 0xFF0000FFu);
    // A scaled picture takes the source's time, which is how EnsureThumbnail later finds it
    // current.
    EXPECT_EQ(MTime(dir, name), 1600000000) << c.size;
  }
}

// A 2 x 1 bitmap of 32 bits per pixel, blue, green, red and a fourth byte
// each: the info header of infoSize bytes, with the alpha mask at byte 52
// where it has room.
std::string Bmp32(uint32_t infoSize, uint32_t alphaMask, const std::string& pixels) {
  // The info header begins with its own size, a width of 2 and a height of 1, each 4 bytes,
  // followed by 1 plane and 32 bits per pixel, 2 bytes each.
  std::string info;
  for (uint64_t v : {uint64_t{infoSize}, uint64_t{2}, uint64_t{1}}) fixtures::Put(info, v, 4);
  fixtures::Put(info, 1, 2);
  fixtures::Put(info, 32, 2);
  // Every later header field is zero, the alpha mask included, unless the step below writes it.
  info.resize(infoSize, '\0');
  // The mask occupies bytes 52 to 55, so only a header of at least 56 bytes can hold it; the
  // 40-byte header never gets one.
  if (infoSize >= 56) {
    std::string mask;
    fixtures::Put(mask, alphaMask, 4);
    info.replace(52, 4, mask);
  }
  std::string file = "BM";
  // File header: "BM", the total size, 4 reserved zero bytes, and the pixel offset 14 + infoSize,
  // which places the pixels straight after the info header.
  fixtures::Put(file, 14 + infoSize + pixels.size(), 4);
  fixtures::Put(file, 0, 4);
  fixtures::Put(file, 14 + infoSize, 4);
  return file + info + pixels;
}

TEST(ThumbnailMaker, BitmapsAreTransparentOnlyWhereTheirHeaderSaysSo) {
  testsupport::Scratch dir;
  // What Windows writes: the fourth byte 0.
  const std::string zeros("\x30\x20\x10\x00\x60\x50\x40\x00", 8);
  // Fourth bytes of 0x80 and 0xFF; only the header with an alpha mask may use them, so elsewhere
  // both pixels come out opaque.
  const std::string alphas("\x30\x20\x10\x80\x60\x50\x40\xFF", 8);
  struct Case {
    const char* name;
    std::string file;
    uint32_t left, right;
  };
  const Case cases[] = {
      {"plain header", Bmp32(40, 0, zeros), 0xFF102030, 0xFF405060},
      {"plain header, alphas in the padding", Bmp32(40, 0, alphas), 0xFF102030, 0xFF405060},
      {"124-byte header without an alpha mask", Bmp32(124, 0, zeros), 0xFF102030, 0xFF405060},
      {"124-byte header with an alpha mask", Bmp32(124, 0xFF000000, alphas), 0x80102030, 0xFF405060},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string name = "pic" + std::to_string(++n);
    dir.Write(name + ".bmp", c.file);
    // A 2 x 1 source is never enlarged, so the 16-pixel request still yields width 2.
    ASSERT_TRUE(MakeThumbnail(T(dir.Join(name + ".bmp")), T(dir.Join(name + ".png")), 16)) << c.name;
    const plat::CodecPicture t = imagetest::DecodeFile(dir.Read(name + ".png"));
    ASSERT_EQ(t.width, 2u) << c.name;
    EXPECT_EQ(At(t, 0, 0), c.left) << c.name;
    EXPECT_EQ(At(t, 1, 0), c.right) << c.name;
  }
}

TEST(ThumbnailMaker, OtherFilesGetTheirIconOnALightBackground) {
  testsupport::Scratch dir;
  dir.Write("notes.txt", "some text");
  SetModifiedTime(T(dir.Join("notes.txt")), 1600000000);
  // 84 leaves a 10-pixel margin around a 64-pixel box, so rows and columns 9 and 74 must stay
  // background.
  EXPECT_TRUE(MakeThumbnail(T(dir.Join("notes.txt")), T(dir.Join("notes.png")), 84));
  const plat::CodecPicture t = imagetest::DecodeFile(dir.Read("notes.png"));
  ASSERT_EQ(t.width, 84u);
  ASSERT_EQ(t.height, 84u);
  // The 32-pixel icon fills the 64-pixel box from (10, 10): twice its size.
  for (uint32_t i = 0; i < 84; ++i) {
    EXPECT_EQ(At(t, i, 9), kBackground) << i;
    EXPECT_EQ(At(t, 9, i), kBackground) << i;
    EXPECT_EQ(At(t, i, 74), kBackground) << i;
    EXPECT_EQ(At(t, 74, i), kBackground) << i;
  }
  // Icon column 6 at twice the size, offset by the 10-pixel margin, gives x = 22.
  EXPECT_EQ(At(t, 10 + 2 * 6, 30), kOutline);     // the page's left edge, icon column 6
  EXPECT_EQ(At(t, 10 + 2 * 6 - 1, 30), kBackground);  // left of the page the icon is transparent
  // An icon thumbnail does not take the source's time, so EnsureThumbnail never treats it as
  // current.
  EXPECT_NE(MTime(dir, "notes.png"), 1600000000);         // an icon does not count as current
  // A size of 4 gives a 10-pixel thumbnail.
  EXPECT_TRUE(MakeThumbnail(T(dir.Join("notes.txt")), T(dir.Join("small.png")), 4));
  EXPECT_EQ(imagetest::DecodeFile(dir.Read("small.png")).width, 10u);
  // A missing file has no icon: nothing is written.
  EXPECT_FALSE(MakeThumbnail(T(dir.Join("missing.txt")), T(dir.Join("missing.png")), 40));
  EXPECT_FALSE(dir.Exists("missing.png"));
}

TEST(ThumbnailMaker, EnsureRemakesStaleThumbnailsOnly) {
  testsupport::Scratch dir;
  dir.Write("photo.png", imagetest::EncodeFile(2, 2, std::vector<uint32_t>(4, 0xFF00FF00), false, "png"));
  dir.Write("notes.txt", "text");
  for (const char* f : {"photo.png", "notes.txt"}) SetModifiedTime(T(dir.Join(f)), 1600000000);
  const Text photo = T(dir.Join("photo.png")), thumb = T(dir.Join("photo.thumb.png"));
  // Both sources carry the same time, so each check below depends only on the thumbnail's own
  // time.
  ASSERT_TRUE(EnsureThumbnail(photo, thumb, 16));
  // Current (same time): kept as it is, whatever it holds.
  dir.Write("photo.thumb.png", "kept");
  SetModifiedTime(thumb, 1600000002);  // the same 4-second step
  EXPECT_TRUE(EnsureThumbnail(photo, thumb, 16));
  EXPECT_EQ(dir.Read("photo.thumb.png"), "kept");
  // Stale: made again.
  SetModifiedTime(thumb, 1600000100);
  EXPECT_TRUE(EnsureThumbnail(photo, thumb, 16));
  EXPECT_EQ(imagetest::DecodeFile(dir.Read("photo.thumb.png")).width, 2u);
  // An icon thumbnail carries its own time: the next check makes it again.
  const Text notes = T(dir.Join("notes.txt")), icon = T(dir.Join("notes.thumb.png"));
  // The icon thumbnail is remade in full at 16 pixels, replacing the written text.
  ASSERT_TRUE(EnsureThumbnail(notes, icon, 16));
  dir.Write("notes.thumb.png", "stale");
  SetModifiedTime(icon, 1600000100);
  EXPECT_TRUE(EnsureThumbnail(notes, icon, 16));
  EXPECT_EQ(imagetest::DecodeFile(dir.Read("notes.thumb.png")).width, 16u);
}

TEST(ThumbnailMaker, DibsIconsAndImages) {
  testsupport::Scratch dir;
  // A path that does not exist yields an empty DIB; an existing folder gets its 32-pixel icon over
  // the background colour.
  EXPECT_TRUE(DibFromFileIcon(T(dir.Join("missing")), 32).IsEmpty());
  const q_DIB folder = DibFromFileIcon(T(dir.path()), 32);
  ASSERT_FALSE(folder.IsEmpty());
  EXPECT_EQ(folder.GetWidth(), 32);
  EXPECT_EQ(folder.GetPixel(0, 0), kBackground);

  // An empty DIB converts to an image with no buffers; a filled one keeps its 32-bit pixels
  // unchanged and in order.
  EXPECT_EQ(ImageFromDib(q_DIB()).GetBufferCount(), 0);
  q_DIB dib;
  ASSERT_TRUE(dib.Create(2, 1));
  dib.SetPixel(0, 0, 0x11223344);
  dib.SetPixel(1, 0, 0x55667788);
  const Image img = ImageFromDib(dib);
  EXPECT_EQ(img.GetBitCount(), 32);
  EXPECT_EQ(img.GetPixels(), (std::vector<uint32_t>{0x11223344, 0x55667788}));

  // Only pictures get a shell thumbnail; a missing file and a text file both return null.
  EXPECT_EQ(GetShellThumbnail(T(dir.Join("missing.png")), 10, 10), nullptr);
  dir.Write("notes.txt", "text");
  EXPECT_EQ(GetShellThumbnail(T(dir.Join("notes.txt")), 10, 10), nullptr);
  dir.Write("pic.png", imagetest::EncodeFile(1, 2, {0xFF000001, 0xFF000002}, false, "png"));
  const std::unique_ptr<BitmapData> b = GetShellThumbnail(T(dir.Join("pic.png")), 10, 10);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->bitCount, 32);
  EXPECT_EQ(b->height, 2);
  uint32_t top;
  // The first 4 bytes of the bits hold the top pixel, 0xFF000001, so the rows run top-down.
  std::memcpy(&top, b->bits.data(), 4);
  EXPECT_EQ(top, 0xFF000001u);  // rows top-down
}

TEST(FileIcon, SizesAndFitting) {
  testsupport::Scratch dir;
  dir.Write("a.txt", "x");
  const FileIcon icon = GetFileIcon(T(dir.Join("a.txt")));
  // A file's icon measures 32 x 32; an empty FileIcon measures 0 x 0 and cannot be drawn.
  EXPECT_EQ(GetIconSize(icon), (plat::Point{32, 32}));
  EXPECT_EQ(GetIconSize(FileIcon()), (plat::Point{0, 0}));
  MemoryDC m;
  ASSERT_EQ(m.Create(64, 64, 32), 1);
  PixelDC& dc = static_cast<PixelDC&>(m.GetDC());
  EXPECT_FALSE(DrawIconFit(dc, 0, 0, 64, 64, FileIcon(), true, true));
  struct Case {
    const char* name;
    plat::Rect box;
    bool fit, stretch;
    int32_t outlineX, outlineY;  // the page's top-left corner
  };
  // The page's corner sits at (6, 2) in the icon: centred at its own size it lands at (22, 18),
  // twice the size gives (12, 4), stretching 64 x 32 gives (12, 2), and a reversed box is drawn
  // like the ordered one.
  const Case cases[] = {
      {"own size, centred", {0, 0, 64, 64}, false, false, 16 + 6, 16 + 2},
      {"fitted: twice", {0, 0, 64, 64}, true, false, 12, 4},
      {"stretched", {0, 0, 64, 32}, true, true, 12, 2},
      {"reversed box", {64, 64, 0, 0}, true, false, 12, 4},
  };
  for (const Case& c : cases) {
    // Black fill before each case: where the icon is transparent, GetPixel reads back 0xFF000000.
    dc.FillSolidRect(plat::Rect{0, 0, 64, 64}, 0);
    EXPECT_TRUE(DrawIconFit(dc, c.box.left, c.box.top, c.box.right, c.box.bottom, icon, c.fit, c.stretch)) << c.name;
    EXPECT_EQ(dc.GetPixel(c.outlineX, c.outlineY), kOutline) << c.name;
    EXPECT_EQ(dc.GetPixel(c.outlineX - 1, c.outlineY), 0xFF000000u) << c.name;
  }
}

}  // namespace

namespace {

TEST(ThumbnailMaker, DumpDibWritesTheBitmapBeside) {
  testsupport::Scratch dir;
  // Settings and the registry base are reset before and after, so the dump setting neither comes
  // from nor leaks into other tests.
  ResetCommonSettingsForTest();
  ResetRegKeyBaseForTest();
  // The ini under "base" turns dump_dib on, and the registry value points the settings at that
  // directory.
  dir.Write("base/Tarnwell.ini", "[Debug]\r\ndump_dib=1\r\n");
  ASSERT_TRUE(plat::RegSetValue("Software\\Tarnwell\\Tarnwell", "IniFullBase", plat::RegValue::String(dir.Join("base"))) ==
              plat::RegStatus::kOk);
  dir.Write("notes.txt", "text");
  EXPECT_TRUE(MakeThumbnail(T(dir.Join("notes.txt")), T(dir.Join("notes.png")), 12));
  const std::string dib = dir.Read("notes.png.dib");
  // 54 header bytes (14 file plus 40 info) followed by 12 x 12 pixels of 4 bytes each.
  ASSERT_EQ(dib.size(), 54u + 12 * 12 * 4);  // a 32-bit BMP of the thumbnail
  EXPECT_EQ(dib.substr(0, 2), "BM");
  ResetCommonSettingsForTest();
  ResetRegKeyBaseForTest();
}

}  // namespace

/*
 * Exercises ImageRoot directly: its default header, Clear, the index-based pixel and channel
 * accessors and their bounds, the pixel budget checks, and UpdateBitmapInfo. CountingImage
 * overrides LoadFile and Serialize so the tests can watch Load skip re-reading the same name and
 * see SerializeFile pass the reader's own result through. ImageArchive is checked for memory
 * reading, seeking, and overwriting while storing.
 */
#include "pagelift/image/image_root.h"

#include <gtest/gtest.h>

#include "pagelift/image/image_archive.h"
#include "tests/pagelift/image/image_test_util.h"
#include "tests/support/scratch.h"

namespace {

using imagetest::T;

TEST(ImageRoot, DefaultStateAndClear) {
  ImageRoot img;
  EXPECT_EQ(img.GetWidth(), 0);
  EXPECT_EQ(img.GetPixelCount(), 0);
  // A default header of 40 bytes, 1 plane and 32 bits is set even before any size is given.
  EXPECT_EQ(img.GetHeader().biSize, 40u);
  EXPECT_EQ(img.GetHeader().biPlanes, 1);
  EXPECT_EQ(img.GetHeader().biBitCount, 32);
  EXPECT_EQ(img.GetDrawInfo(), BitmapInfo());
  img.SetFileName(T("a.bmp"));
  imagetest::Fill(img, 3, 2, imagetest::Counting(6));
  // Clear drops the pixels and size but keeps the file name.
  EXPECT_EQ(img.Clear(), 1);
  EXPECT_EQ(img.GetFileName(), T("a.bmp"));  // the name stays
  EXPECT_EQ(img.GetWidth(), 0);
  EXPECT_EQ(img.GetBufferCount(), 0);
}

TEST(ImageRoot, PixelAccessors) {
  ImageRoot img;
  ASSERT_EQ(img.SetSize(3, 2), 1);
  EXPECT_EQ(img.GetPixels(), std::vector<uint32_t>(6, 0));
  // The index is y * width + x, here 1 * 3 + 2 = 5.
  EXPECT_EQ(img.GetIndex(2, 1), 5);
  img.SetPixelRGB(int64_t{5}, 0x00112233);
  // SetPixelRGB swaps red and blue on the way in, so 0x00112233 is stored as 0x00332211, and
  // GetPixelRGB swaps them back.
  EXPECT_EQ(img.GetPixel(2, 1), 0x00332211u);
  EXPECT_EQ(img.GetPixelRGB(int64_t{5}), 0x00112233u);
  img.SetPixel(int64_t{0}, 0x01020304);
  img.SetRed(int64_t{0}, 0xAB);
  // SetRed replaces only bits 16 to 23: 0x01020304 becomes 0x01AB0304.
  EXPECT_EQ(img.GetPixel(int64_t{0}), 0x01AB0304u);
  struct Channel {
    int (ImageRoot::*set)(int64_t, uint8_t);
    uint8_t (ImageRoot::*get)(int64_t) const;
    uint32_t want;
  };
  const Channel channels[] = {{&ImageRoot::SetAlpha, &ImageRoot::GetAlpha, 0xEEAB0304},
                              {&ImageRoot::SetGreen, &ImageRoot::GetGreen, 0x01ABEE04},
                              {&ImageRoot::SetBlue, &ImageRoot::GetBlue, 0x01AB03EE}};
  for (const Channel& c : channels) {
    // Pixel 1 is reset on each round so each setter's change to its single channel is checked
    // alone.
    img.SetPixel(int64_t{1}, 0x01AB0304);
    (img.*c.set)(1, 0xEE);
    EXPECT_EQ(img.GetPixel(int64_t{1}), c.want);
    EXPECT_EQ((img.*c.get)(1), 0xEE);
  }
  // Outside the array: reads 0, writes refused.
  for (int64_t i : {int64_t{-1}, int64_t{6}, int64_t{1} << 40}) {
    // Index 6 is one past the last of 6 pixels, and 1 << 40 is far beyond it. Each read gives 0
    // and each write returns 0.
    EXPECT_EQ(img.GetPixel(i), 0u) << i;
    EXPECT_EQ(img.SetPixel(i, 1), 0) << i;
    EXPECT_EQ(img.SetRed(i, 1), 0) << i;
  }
  EXPECT_EQ(img.GetPixel(-1, 0), 0u);
}

TEST(ImageRoot, SizesOutsideTheBudgetAreRefused) {
  ImageRoot img;
  imagetest::Fill(img, 2, 2, imagetest::Counting(4));
  struct Case {
    int32_t w, h;
  };
  // 16385 x 16384 is just one column over the 16384 x 16384 budget. Each refused size leaves the
  // earlier 2 x 2 picture and its pixels unchanged.
  for (const Case& c : {Case{-1, 2}, Case{2, -1}, Case{16385, 16384}, Case{INT32_MAX, 2}}) {
    EXPECT_EQ(img.SetSize(c.w, c.h), 0) << c.w << "x" << c.h;
    EXPECT_EQ(img.GetWidth(), 2);
    EXPECT_EQ(img.GetPixels(), imagetest::Counting(4));
  }
  EXPECT_TRUE(WithinPixelBudget(16384, 16384));
  EXPECT_FALSE(WithinPixelBudget(16384, 16385));
  EXPECT_TRUE(FitsPixelBudget(100, 100, 10000));
  EXPECT_FALSE(FitsPixelBudget(100, 101, 10000));
  // The product 2^33 * 2^33 = 2^66 does not fit in 64 bits and would wrap to 0. It must still be
  // refused.
  EXPECT_FALSE(FitsPixelBudget(uint64_t{1} << 33, uint64_t{1} << 33, UINT64_MAX));  // no overflow
  // A width set on its own leaves the array to AllocPixels, which refuses too.
  img.SetWidth(1 << 20);
  img.SetHeight(1 << 20);
  // 2^20 x 2^20 = 2^40 pixels is over the budget. SetWidth and SetHeight allocate nothing, and
  // AllocPixels and UpdateBitmapInfo both refuse, leaving no buffer.
  EXPECT_EQ(img.AllocPixels(), 0);
  EXPECT_EQ(img.GetBufferCount(), 0);
  EXPECT_EQ(img.UpdateBitmapInfo(), 0);
}

TEST(ImageRoot, UpdateBitmapInfoGrowsAndFillsHeaders) {
  ImageRoot img;
  img.SetWidth(3);
  img.SetHeight(2);
  ASSERT_EQ(img.UpdateBitmapInfo(), 1);
  EXPECT_EQ(img.GetBufferCount(), 6);
  EXPECT_EQ(img.GetDrawInfo().bmiHeader.biWidth, 3);
  EXPECT_EQ(img.GetDrawInfo().bmiHeader.biHeight, 2);
  // The image size is 6 pixels at 4 bytes each, which is 24.
  EXPECT_EQ(img.GetDrawInfo().bmiHeader.biSizeImage, 24u);
  EXPECT_EQ(img.GetDrawInfo().bmiHeader, img.GetHeader());
}

// Counts its reads; a file "ok" loads as 1 x 1.
class CountingImage : public ImageRoot {
 public:
  int reads = 0;
  // Only the name "ok" loads, as 1 x 1. It returns 7 so the tests can see that Load passes the
  // reader's value through.
  int LoadFile(const Text& path) override {
    ++reads;
    SetSize(0, 0);
    SetFileName(path);
    if (path != imagetest::T("ok")) return 0;
    SetSize(1, 1);
    return 7;
  }
  int Serialize(ImageArchive& ar) override {
    // Loading succeeds for any non-empty file; storing writes the single byte x.
    if (ar.IsLoading()) return ar.GetLength() > 0;
    return ar.Write("x", 1) ? 1 : 0;
  }
};

TEST(ImageRoot, LoadReadsTheSameFileOnce) {
  CountingImage img;
  EXPECT_EQ(img.Load(T("ok")), 7);
  EXPECT_EQ(img.Load(T("ok")), 7);
  // An empty name reuses the current name, which is already loaded, so there is no new read and
  // the result stays 7.
  EXPECT_EQ(img.Load(T("")), 7);
  EXPECT_EQ(img.reads, 1);
  EXPECT_EQ(img.Load(T("other")), 0);
  EXPECT_EQ(img.reads, 2);
  // Nothing loaded: the same name is read again.
  EXPECT_EQ(img.Load(T("other")), 0);
  EXPECT_EQ(img.reads, 3);
}

TEST(ImageRoot, SerializeFileReportsWhatHappened) {
  testsupport::Scratch dir;
  CountingImage img;
  EXPECT_EQ(img.SerializeFile(true, T("")), 0);  // no name at all
  const Text out = T(dir.Join("out.itx"));
  EXPECT_EQ(img.SerializeFile(true, out), 1);
  EXPECT_EQ(dir.Read("out.itx"), "x");
  EXPECT_EQ(img.GetFileName(), out);
  EXPECT_EQ(img.SerializeFile(false, T("")), 1);  // the file name
  EXPECT_EQ(img.SerializeFile(false, T(dir.Join("missing.itx"))), 0);
  EXPECT_EQ(img.SerializeFile(false, T(dir.path())), 0);  // a folder
  EXPECT_EQ(img.SerializeFile(true, T(dir.Join("no/such/folder.itx"))), 0);
  dir.Write("empty.itx", "");
  EXPECT_EQ(img.SerializeFile(false, T(dir.Join("empty.itx"))), 0);  // the reader's own answer
  ImageRoot plain;
  EXPECT_EQ(plain.SerializeFile(false, out), 0);  // nothing reads here
}

TEST(ImageArchive, ReadsSeeksAndWrites) {
  ImageArchive ar;
  ar.OpenMemory(T("a.bin"), Bytes{1, 2, 3, 4, 5});
  uint8_t buf[8];
  EXPECT_EQ(ar.Read(buf, 3), 3u);
  EXPECT_EQ(ar.GetPosition(), 3u);
  // A short read returns only the 2 bytes left.
  EXPECT_EQ(ar.Read(buf, 8), 2u);
  EXPECT_TRUE(ar.Seek(1));
  // Seeking past the 5-byte length fails.
  EXPECT_FALSE(ar.Seek(6));
  EXPECT_EQ(ar.ReadRest(), (Bytes{2, 3, 4, 5}));
  EXPECT_FALSE(ar.Write("x", 1));
  ar.OpenMemoryStore(T("b.bin"));
  EXPECT_TRUE(ar.Write("abc", 3));
  EXPECT_TRUE(ar.Seek(1));
  // Writing after seeking back overwrites in place, so abc becomes aZc.
  EXPECT_TRUE(ar.Write("Z", 1));
  EXPECT_EQ(ar.Stored(), (Bytes{'a', 'Z', 'c'}));
  EXPECT_EQ(ar.GetLength(), 3u);
  EXPECT_EQ(ar.Read(buf, 1), 0u);
  EXPECT_TRUE(ar.Close());
}

}  // namespace

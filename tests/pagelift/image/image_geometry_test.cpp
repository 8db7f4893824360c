// Geometry on small pictures, pixels compared exactly. Pixel values are the
// 1-based index of the pixel in the original (bottom-up) array.
#include <gtest/gtest.h>

#include "pagelift/image/image_root.h"
#include "tests/pagelift/image/image_test_util.h"

namespace {

using imagetest::Counting;

// Fills a w by h picture through Counting, so each pixel holds its 1-based index and Sources can
// recover where a pixel came from after any operation.
ImageRoot Picture(int32_t w, int32_t h) {
  ImageRoot img;
  imagetest::Fill(img, w, h, Counting(static_cast<size_t>(w) * h));
  return img;
}

// The pixels as old indices (value - 1), or -1 for a 0 pixel.
std::vector<int> Sources(const ImageRoot& img) {
  std::vector<int> v;
  // The mask drops the alpha byte, then 1 is subtracted: value 6 reads as index 5, and a 0 pixel
  // reads as -1.
  for (uint32_t p : img.GetPixels()) v.push_back(p ? static_cast<int>(p & 0xFFFFFF) - 1 : -1);
  return v;
}

TEST(ImageGeometry, ScalingTables) {
  struct Case {
    const char* name;
    int32_t w, h;
    int (*op)(ImageRoot&);
    int result;
    int32_t gotW, gotH;
    std::vector<int> sources;  // empty: not compared
  };
  // ResizeFit keeps the aspect ratio, so 400x200 fitted to 100 gives 100x50. Resize samples the
  // nearest source: 4x4 to 2x2 takes the even columns of rows 0 and 2 (indices 0, 2, 8, 10), and
  // 2x1 to 4x2 repeats each pixel. Zero, negative or too large targets answer 0 and leave the
  // picture as it was.
  const Case cases[] = {
      {"fit shrinks 400x200", 400, 200, [](ImageRoot& i) { return i.ResizeFit(100); }, 1, 100, 50, {}},
      {"fit grows 50x25", 50, 25, [](ImageRoot& i) { return i.ResizeFit(100); }, 1, 100, 50, {}},
      {"fit same size", 4, 4, [](ImageRoot& i) { return i.ResizeFit(4, 4); }, 1, 4, 4, {}},
      {"fit zero target", 4, 4, [](ImageRoot& i) { return i.ResizeFit(0, 4); }, 0, 4, 4, {}},
      {"fit rectangle", 4, 2, [](ImageRoot& i) { return i.ResizeFit(plat::Rect{1, 1, 3, 3}); }, 1, 2, 1, {0, 2}},
      {"resize 4x4 to 2x2", 4, 4, [](ImageRoot& i) { return i.Resize(2, 2); }, 1, 2, 2, {0, 2, 8, 10}},
      {"resize 2x1 to 4x2", 2, 1, [](ImageRoot& i) { return i.Resize(4, 2); }, 1, 4, 2, {0, 0, 1, 1, 0, 0, 1, 1}},
      {"resize beyond the budget", 2, 2, [](ImageRoot& i) { return i.Resize(20000, 20000); }, 0, 2, 2, {0, 1, 2, 3}},
      {"negative counts as huge", 2, 2, [](ImageRoot& i) { return i.Resize(-2, 2); }, 0, 2, 2, {0, 1, 2, 3}},
      {"fit grows beyond the budget", 2, 1, [](ImageRoot& i) { return i.ResizeFit(40000, 40000); }, 0, 2, 1, {0, 1}},
  };
  // Every case also checks that the buffer holds exactly width times height; fitting 4x2 into the
  // 2 by 2 rectangle {1, 1, 3, 3} gives 2x1, columns 0 and 2 of the first row.
  for (const Case& c : cases) {
    ImageRoot img = Picture(c.w, c.h);
    EXPECT_EQ(c.op(img), c.result) << c.name;
    EXPECT_EQ(img.GetWidth(), c.gotW) << c.name;
    EXPECT_EQ(img.GetHeight(), c.gotH) << c.name;
    EXPECT_EQ(img.GetBufferCount(), int64_t{c.gotW} * c.gotH) << c.name;
    if (!c.sources.empty()) {
      EXPECT_EQ(Sources(img), c.sources) << c.name;
    }
  }
  ImageRoot empty;
  // A picture with no pixels is neither fitted nor resized.
  EXPECT_EQ(empty.ResizeFit(10), 0);
  EXPECT_EQ(empty.Resize(10), 0);
}

TEST(ImageGeometry, CropTable) {
  struct Case {
    const char* name;
    plat::Rect r;
    int32_t gotW, gotH;
    std::vector<int> sources;
  };
  // Rectangles are given by corners, which are put in order when reversed and clipped to the
  // picture. {1, 1, 3, 3} keeps array rows 1 and 2, columns 1 and 2, which are indices 5, 6, 9 and
  // 10. {-5, 3, 2, 9} clips to columns 0 and 1 of row 3, indices 12 and 13. Every case answers 1.
  const Case cases[] = {
      {"centre", {1, 1, 3, 3}, 2, 2, {5, 6, 9, 10}},
      {"reversed corners", {3, 3, 1, 1}, 2, 2, {5, 6, 9, 10}},
      {"partly outside", {-5, 3, 2, 9}, 2, 1, {12, 13}},
      {"outside", {10, 10, 12, 12}, 0, 0, {}},
      {"own size elsewhere", {7, 7, 11, 11}, 4, 4, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
      {"empty width", {1, 1, 1, 3}, 4, 4, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
  };
  for (const Case& c : cases) {
    ImageRoot img = Picture(4, 4);
    EXPECT_EQ(img.Crop(c.r), 1) << c.name;
    EXPECT_EQ(img.GetWidth(), c.gotW) << c.name;
    EXPECT_EQ(img.GetHeight(), c.gotH) << c.name;
    EXPECT_EQ(Sources(img), c.sources) << c.name;
  }
  ImageRoot img = Picture(4, 4);
  EXPECT_EQ(img.Crop(2), 1);  // (0, 0, 2, 2)
  EXPECT_EQ(Sources(img), (std::vector<int>{0, 1, 4, 5}));
  ImageRoot empty;
  // Cropping an empty picture answers 0.
  EXPECT_EQ(empty.Crop(plat::Rect{0, 0, 1, 1}), 0);
}

TEST(ImageGeometry, TrimBorderKeepsTenPixelsOfMargin) {
  const uint32_t bg = 0xFF202020, ink = 0xFFFFFFFF;
  ImageRoot img;
  // A 40-pixel square of ink in the middle of a 100x100 background trims to 60: the ink plus 10
  // pixels of background on each side, so (9, 9) is background and (10, 10) is ink.
  std::vector<uint32_t> px(100 * 100, bg);
  for (int y = 30; y < 70; ++y)
    for (int x = 30; x < 70; ++x) px[static_cast<size_t>(y * 100 + x)] = ink;
  imagetest::Fill(img, 100, 100, px);
  EXPECT_EQ(img.TrimBorder(), 1);
  ASSERT_EQ(img.GetWidth(), 60);
  ASSERT_EQ(img.GetHeight(), 60);
  EXPECT_EQ(img.GetPixel(9, 9), bg);
  EXPECT_EQ(img.GetPixel(10, 10), ink);
  EXPECT_EQ(img.GetPixel(49, 49), ink);
  EXPECT_EQ(img.GetPixel(50, 50), bg);

  // Content near the edges: no room for a margin there.
  px.assign(20 * 20, bg);
  // Row 3, column 15 of the 20x20 picture.
  px[static_cast<size_t>(3 * 20 + 15)] = ink;
  imagetest::Fill(img, 20, 20, px);
  EXPECT_EQ(img.TrimBorder(), 1);
  EXPECT_EQ(img.GetWidth(), 11);   // columns 5 .. 15: 10 to the left, none to the right (16 >= 20 - 10)
  EXPECT_EQ(img.GetHeight(), 11);  // rows 3 .. 13: none below (3 <= 10), 10 above

  struct Case {
    const char* name;
    std::vector<uint32_t> pixels;
  };
  // Pictures whose corners differ, or that hold only background, come back unchanged, though
  // TrimBorder still answers 1.
  const Case untouched[] = {
      {"corners differ", {bg, ink, bg, bg}},
      {"one colour", {bg, bg, bg, bg}},
  };
  for (const Case& c : untouched) {
    imagetest::Fill(img, 2, 2, c.pixels);
    EXPECT_EQ(img.TrimBorder(), 1) << c.name;
    EXPECT_EQ(img.GetPixels(), c.pixels) << c.name;
  }
  ImageRoot empty;
  EXPECT_EQ(empty.TrimBorder(), 0);
}

TEST(ImageGeometry, RollAndFlip) {
  ImageRoot img = Picture(4, 2);
  EXPECT_EQ(img.Roll(plat::Point{1, 0}), 1);
  // Column 3 to column 0, rows shifted by one (half of 2).
  EXPECT_EQ(Sources(img), (std::vector<int>{7, 4, 5, 6, 3, 0, 1, 2}));
  img = Picture(4, 2);
  EXPECT_EQ(img.Roll(plat::Point{0, 0}), 1);  // half of each size
  // Columns shift by 2 and rows by 1, so position 0 now holds index 6, from row 1, column 2.
  EXPECT_EQ(Sources(img), (std::vector<int>{6, 7, 4, 5, 2, 3, 0, 1}));

  img = Picture(2, 3);
  // The row order is reversed: rows (0, 1), (2, 3), (4, 5) come back as (4, 5), (2, 3), (0, 1),
  // and a single row stays as it is.
  EXPECT_EQ(img.FlipVertical(), 1);
  EXPECT_EQ(Sources(img), (std::vector<int>{4, 5, 2, 3, 0, 1}));
  img = Picture(3, 1);
  EXPECT_EQ(img.FlipVertical(), 1);
  EXPECT_EQ(Sources(img), (std::vector<int>{0, 1, 2}));
}

TEST(ImageGeometry, ZeroSizedPicturesAreLeftAlone) {
  struct Case {
    int32_t w, h;
    int roll, flip;
  };
  // Roll answers 0 whenever a size is 0, while FlipVertical answers 0 only for 0x0 and 1 for 0x5
  // or 5x0; the sizes stay as set and no buffer is made.
  const Case cases[] = {{0, 0, 0, 0}, {0, 5, 0, 1}, {5, 0, 0, 1}};
  for (const Case& c : cases) {
    ImageRoot img;
    img.SetWidth(c.w);
    img.SetHeight(c.h);
    EXPECT_EQ(img.Roll(plat::Point{1, 1}), c.roll) << c.w << "x" << c.h;
    EXPECT_EQ(img.FlipVertical(), c.flip) << c.w << "x" << c.h;
    EXPECT_EQ(img.GetWidth(), c.w);
    EXPECT_EQ(img.GetHeight(), c.h);
    EXPECT_EQ(img.GetBufferCount(), 0);
  }
}

}  // namespace

/*
 * Round-trips ImageTXT's text format: a picture is stored and read back, lists of many layouts are
 * read, a header-only LoadFile is checked, and files whose sizes their data cannot fill are
 * refused. fixtures::Store returns the bytes it wrote for a picture, and fixtures::Load reads
 * given bytes under a file name and returns the load result.
 */
#include "pagelift/image/image_txt.h"

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "tests/pagelift/image/format_fixtures.h"

namespace {

using imagetest::T;

TEST(ImageTXT, WritesAndReadsBackEveryValue) {
  // The six values cover all-ones, zero, the sign bit alone, the largest positive value and two
  // mixed patterns.
  const std::vector<uint32_t> pixels = {0xFFFFFFFF, 0, 0x80000000, 0x7FFFFFFF, 0x01020304, 0xFF00FF00};
  Image img;
  imagetest::Fill(img, 3, 2, pixels);
  const std::string file = fixtures::Store(img, "pic.txt");
  // Each pixel is written as a signed 32-bit decimal, right-aligned to ten columns and followed by
  // a blank line: 0xFFFFFFFF is -1 and 0x01020304 is 16909060, while -2147483648 has eleven
  // characters and overruns the field.
  EXPECT_EQ(file, ";Width\r\n3\r\n;Height\r\n2\r\n;Data\r\n"
                  "        -1\r\n\r\n"
                  "         0\r\n\r\n"
                  "-2147483648\r\n\r\n"
                  "2147483647\r\n\r\n"
                  "  16909060\r\n\r\n"
                  " -16711936\r\n\r\n");
  Image back;
  EXPECT_EQ(fixtures::Load(back, "pic.txt", file), 1);
  EXPECT_EQ(back.GetWidth(), 3);
  EXPECT_EQ(back.GetHeight(), 2);
  // A picture read from text comes back as 32 bits per pixel.
  EXPECT_EQ(back.GetBitCount(), 32);
  EXPECT_EQ(back.GetPixels(), pixels);
  EXPECT_EQ(back.GetLoadResult(), 1);
}

TEST(ImageTXT, ReadsListsOfEveryShape) {
  struct Case {
    const char* name;
    std::string file;
    int32_t w, h;
    std::vector<uint32_t> pixels;
  };
  std::string twelve;
  // Twelve numbered lines with no markers, which should load as one row twelve wide.
  for (int i = 1; i <= 12; ++i) twelve += std::to_string(i) + "\r\n";
  // The UTF-16 case starts with the FF FE order bytes and gives each character a zero high byte,
  // so its ten bytes hold "3", CRLF and "4".
  const Case cases[] = {
      {"data lines alone are one row", twelve, 12, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
      {"hexadecimal where decimal reads 0", "FF00FF00\r\n0x10\r\n0\r\n", 3, 1, {0xFF00FF00, 0x10, 0}},
      {"line feeds alone", ";Width\n2\n;Height\n1\n;Data\n7\n-2\n", 2, 1, {7, 0xFFFFFFFE}},
      {"markers in any order, data emptied by ;Data", "5\n;Height\n1\n;Width\n1\n;Data\n9\n", 1, 1, {9}},
      {"a line that is no number is 0", ";Width\r\n2\r\n;Height\r\n1\r\n;Data\r\n7\r\nnothing\r\n", 2, 1, {7, 0}},
      {"a UTF-16 file", std::string("\xFF\xFE" "3\0\r\0\n\0" "4\0", 10), 2, 1, {3, 4}},
  };
  for (const Case& c : cases) {
    Image img;
    EXPECT_EQ(fixtures::Load(img, "list.txt", c.file), 1) << c.name;
    EXPECT_EQ(img.GetWidth(), c.w) << c.name;
    EXPECT_EQ(img.GetHeight(), c.h) << c.name;
    EXPECT_EQ(img.GetPixels(), c.pixels) << c.name;
  }
}

TEST(ImageTXT, HeaderReadsTenLines) {
  testsupport::Scratch dir;
  std::string file = ";Width\r\n2\r\n;Height\r\n2\r\n;Data\r\n";
  for (int i = 0; i < 4; ++i) file += "        -1\r\n\r\n";
  dir.Write("pic.txt", file);
  ImageTXT txt;
  EXPECT_EQ(txt.LoadFile(T(dir.Join("pic.txt"))), 1);
  EXPECT_EQ(txt.GetWidth(), 2);
  EXPECT_EQ(txt.GetHeight(), 2);
  // The header read leaves no pixel buffer behind, even though the sizes are known.
  EXPECT_EQ(txt.GetBufferCount(), 0);
  // The info text ends with the file's size in bytes, taken from the built string.
  EXPECT_EQ(txt.GetInfoText(), T("　　2 Ｘ 2 　 " + std::to_string(file.size()) + " Byte"));
}

TEST(ImageTXT, SizesBeyondThePixelsPresentAreRefused) {
  struct Case {
    const char* name;
    std::string file;
  };
  // Each of these must fail: four pixels are needed where three are present, a size is negative or
  // too wide for 32 bits, every line is blank, or the bytes begin with a PNG signature.
  const Case cases[] = {
      {"huge sizes, two pixels", ";Width\n100000\n;Height\n100000\n;Data\n1\n2\n"},
      {"one pixel short", ";Width\n2\n;Height\n2\n;Data\n1\n2\n3\n"},
      {"negative width", ";Width\n-3\n;Height\n1\n;Data\n1\n2\n3\n"},
      {"width beyond 32 bits", ";Width\n99999999999\n;Height\n1\n;Data\n1\n"},
      {"no line at all", "\r\n\r\n\n"},
      {"a picture of another format", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16)},
  };
  for (const Case& c : cases) {
    Image img;
    EXPECT_EQ(fixtures::Load(img, "bad.txt", c.file), 0) << c.name;
    EXPECT_EQ(img.GetBufferCount(), 0) << c.name;
    // Every refused load shows this same info text.
    EXPECT_EQ(img.GetInfoText(), T("未サポート")) << c.name;
    EXPECT_EQ(img.GetLoadResult(), 0) << c.name;
  }
  // The header read holds the sizes to what the file's length could hold.
  testsupport::Scratch dir;
  // The first case asks for 100000 x 100000 pixels from a file only a few dozen bytes long.
  dir.Write("huge.txt", cases[0].file);
  ImageTXT txt;
  EXPECT_EQ(txt.LoadFile(T(dir.Join("huge.txt"))), 0);
  EXPECT_EQ(txt.GetBufferCount(), 0);
}

}  // namespace

// The JPEG reader: pictures made by libjpeg-turbo at test time decoded and
// compared with libjpeg-turbo's own decoding, the marker walk and its info
// text, and broken or crafted files.
//
// Tolerance against libjpeg-turbo (integer inverse DCT, chroma repeated, no
// smoothing): grey pictures at most 1 level per pixel (both transforms round
// to the nearest level), colour pictures at most 4 levels per channel with a
// mean below 0.7: the colour conversion truncates where libjpeg rounds (half
// a level low on average) and a chroma level's rounding difference counts up
// to 1.77 times in blue.
#include "pagelift/image/image_jpg.h"

#include <gtest/gtest.h>

#include "pagelift/image/image.h"
#include "platform/clock.h"
#include "tests/pagelift/image/jpeg_fixture.h"
#include "tests/support/scratch.h"

namespace {

using imagetest::T;
using jpegtest::Bytes8;
using jpegtest::FindMarker;
using jpegtest::GreyFile;
using jpegtest::Segment;

// Every test: alerts recorded, pauses on a fake clock.
class ImageJpgTest : public ::testing::Test {
 protected:
  ImageJpgTest() { host_.main_window = true; }
  bool Alerted(const std::string& text, const char* beep = "beep 32") const {
    for (const std::string& a : jpegtest::Alerts(host_, beep))
      if (a.find(text) != std::string::npos) return true;
    return false;
  }
  size_t AlertCount() const { return jpegtest::Alerts(host_).size(); }

  testsupport::RecordingUiHost host_;
  plat::ScopedUiHost scopedHost_{&host_};
  plat::FakeClock clock_;
  plat::ScopedClock scopedClock_{&clock_};
};

Bytes8 Make(int w, int h, const jpegref::Options& o) {
  return jpegref::Encode(w, h, jpegref::Picture(w, h, o.components), o);
}

jpegref::Options Colour(std::array<int, 3> hs, std::array<int, 3> vs, int quality = 90, int restart = 0) {
  jpegref::Options o;
  o.h = hs;
  o.v = vs;
  o.quality = quality;
  o.restartInterval = restart;
  return o;
}

jpegref::Options Grey(int quality = 90, int restart = 0, int hv = 1) {
  jpegref::Options o;
  o.components = 1;
  o.h = {hv, 1, 1};
  o.v = {hv, 1, 1};
  o.quality = quality;
  o.restartInterval = restart;
  return o;
}

// A grey file of blocks whose data is given as bits (coded with GreyFile's tables).
Bytes8 GreyBlocks(uint16_t width, uint16_t height, const Bytes8& dc, const Bytes8& ac, const std::string& bits,
                  uint8_t quant = 16) {
  GreyFile g;
  g.width = width;
  g.height = height;
  g.quant = quant;
  g.dcValues = dc;
  g.acValues = ac;
  jpegtest::BitWriter w;
  g.data = w.Put(bits).Bytes();
  return g.Build();
}

TEST_F(ImageJpgTest, DecodesEverySamplingAsLibjpegTurbo) {
  struct Case {
    const char* name;
    int w, h;
    jpegref::Options o;
    bool optimize = false;
  };
  const Case cases[] = {
      {"4:4:4", 37, 29, Colour({1, 1, 1}, {1, 1, 1})},
      {"4:2:2, restart every MCU", 37, 29, Colour({2, 1, 1}, {1, 1, 1}, 75, 1)},
      {"4:2:0", 37, 29, Colour({2, 1, 1}, {2, 1, 1})},
      {"4:2:0, one MCU exactly", 16, 16, Colour({2, 1, 1}, {2, 1, 1}, 100)},
      {"4:2:0, one pixel", 1, 1, Colour({2, 1, 1}, {2, 1, 1})},
      {"4:2:0, restart every 5, quality 30", 83, 61, Colour({2, 1, 1}, {2, 1, 1}, 30, 5)},
      {"4:4:0, restart every 3", 30, 41, Colour({1, 1, 1}, {2, 1, 1}, 90, 3)},
      {"4:1:1", 45, 20, Colour({4, 1, 1}, {1, 1, 1}, 50), true},
      {"Y 2x2, Cb 1x1, Cr 2x1", 35, 35, Colour({2, 1, 2}, {2, 1, 1})},
      {"Y 3x1 (odd factor)", 50, 16, Colour({3, 1, 1}, {1, 1, 1})},
      {"Y 4x2, chroma 1x1, restart every 2", 70, 33, Colour({4, 1, 1}, {2, 1, 1}, 90, 2)},
      {"Y and Cb 2x2, Cr 1x1", 24, 24, Colour({2, 2, 1}, {2, 2, 1})},
      {"grey, 17 wide: three MCUs across", 17, 9, Grey()},
      {"grey, restart every MCU, tables made for it", 33, 20, Grey(60, 1), true},
      {"grey, quality 100", 40, 8, Grey(100)},
      {"grey written with 2x2 sampling", 37, 29, Grey(90, 0, 2)},
  };
  for (const Case& c : cases) {
    jpegref::Options o = c.o;
    o.optimize = c.optimize;
    const Bytes8 file = Make(c.w, c.h, o);
    ASSERT_FALSE(file.empty()) << c.name;
    jpegtest::Reader r;
    ASSERT_EQ(r.Decode(file), 1) << c.name;
    EXPECT_EQ(r.img.GetLoadResult(), 1) << c.name;  // ended with EOI
    EXPECT_EQ(r.img.GetWidth(), c.w) << c.name;
    EXPECT_EQ(r.img.GetHeight(), c.h) << c.name;
    EXPECT_EQ(r.img.GetBitCount(), o.components * 8) << c.name;
    EXPECT_EQ(r.img.GetBufferCount(), int64_t{c.w} * c.h) << c.name;
    const jpegtest::Difference d = jpegtest::Compare(r.img, jpegref::Decode(file));
    const bool grey = o.components == 1;
    EXPECT_LE(d.largest, grey ? 1 : 4) << c.name;
    if (c.w * c.h >= 64) {
      EXPECT_LT(d.mean, grey ? 0.1 : 0.7) << c.name;
    }
    if (grey) {
      for (int64_t i = 0; i < r.img.GetPixelCount(); ++i) {
        const uint32_t p = r.img.GetPixel(i);
        ASSERT_TRUE((p & 0xFF) == (p >> 8 & 0xFF) && (p & 0xFF) == (p >> 16 & 0xFF)) << c.name;  // R = G = B
      }
    }
    EXPECT_EQ(AlertCount(), 0u) << c.name;
  }
}

TEST_F(ImageJpgTest, HeaderModeReadsSizesAndInfoWithoutPixels) {
  Bytes8 file = Make(37, 29, Colour({2, 1, 1}, {2, 1, 1}));
  // An Exif segment after the JFIF one is named and stepped over.
  const size_t dqt = FindMarker(file, 0xDB);
  Bytes8 exif;
  Segment(exif, 0xE1, {'E', 'x', 'i', 'f', 0, 0, 0xFF, 0xD9, 0xFF, 0xC2});  // marker bytes inside: skipped whole
  file.insert(file.begin() + static_cast<std::ptrdiff_t>(dqt), exif.begin(), exif.end());
  // Other bytes before the start of the image.
  file.insert(file.begin(), {'j', 'u', 'n', 'k', 0xFF, 0x00});
  const std::string sof = "　　37 Ｘ 29 　 " + std::to_string(file.size()) + " Byte　　24";

  jpegtest::Reader r;
  EXPECT_EQ(r.Header(file), 1);
  EXPECT_EQ(r.img.GetWidth(), 37);
  EXPECT_EQ(r.img.GetHeight(), 29);
  EXPECT_EQ(r.img.GetBitCount(), 24);
  EXPECT_EQ(r.img.GetBufferCount(), 0);
  const Text info = r.img.GetInfoText();
  EXPECT_EQ(info.find(T(" JFIF 1.01 Skip APP1 (0xFFE1)" + sof)), 0u);
  // In header mode the entropy-coded data is searched for markers too: its
  // stuffed bytes are met as marker 0x00.
  EXPECT_NE(info.find(T(" Skip Skip (0xFF00)")), Text::npos);

  jpegtest::Reader full;
  EXPECT_EQ(full.Decode(file), 1);
  EXPECT_LE(jpegtest::Compare(full.img, jpegref::Decode(Make(37, 29, Colour({2, 1, 1}, {2, 1, 1})))).largest, 4);
  EXPECT_EQ(AlertCount(), 0u);
}

TEST_F(ImageJpgTest, ProgressiveFilesStop) {
  jpegref::Options o = Colour({2, 1, 1}, {2, 1, 1});
  o.progressive = true;
  jpegtest::Reader r;
  EXPECT_EQ(r.Decode(Make(20, 20, o)), 0);
  EXPECT_EQ(r.img.GetBufferCount(), 0);
  EXPECT_NE(r.img.GetInfoText().find(T(" Stop SOF2 (0xFFC2)")), Text::npos);
  EXPECT_TRUE(Alerted("この形式は未サポートです Stop SOF2 (0xFFC2)"));
}

TEST_F(ImageJpgTest, WalkEndings) {
  const Bytes8 good = Make(24, 16, Grey());
  struct Case {
    const char* name;
    Bytes8 file;
    int decode;       // Serialize
    int loadResult;   // after the decode: 1 only when EOI was met
    int header;       // ReadHeader
  };
  Bytes8 noEoi(good.begin(), good.end() - 2);
  Bytes8 noScan(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(FindMarker(good, 0xDA)));
  jpegtest::Eoi(noScan);
  Bytes8 secondSoi = good;
  secondSoi.insert(secondSoi.begin() + static_cast<std::ptrdiff_t>(FindMarker(good, 0xDB)), {0xFF, 0xD8});
  const Case cases[] = {
      {"complete", good, 1, 1, 1},
      {"cut before EOI", noEoi, 1, 0, 1},
      // Tables and a frame, but no scan: no picture.
      {"no scan", noScan, 0, 1, 1},
      {"empty", {}, 0, 0, 0},
      {"no start of image", Bytes8(good.begin() + 2, good.end()), 0, 0, 0},
      {"start of image, then no marker", {0xFF, 0xD8, 0x00, 0xFF, 0xD9}, 0, 0, 0},
      {"start of image only", {0xFF, 0xD8}, 0, 0, 0},
      {"a second start of image", secondSoi, 0, 0, 0},
  };
  for (const Case& c : cases) {
    jpegtest::Reader r;
    EXPECT_EQ(r.Decode(c.file), c.decode) << c.name;
    EXPECT_EQ(r.img.GetLoadResult(), c.loadResult) << c.name;
    jpegtest::Reader h;
    EXPECT_EQ(h.Header(c.file), c.header) << c.name;
  }
  // Without its EOI the picture is whole all the same.
  jpegtest::Reader a, b;
  a.Decode(good);
  b.Decode(noEoi);
  EXPECT_EQ(a.img.GetPixels(), b.img.GetPixels());
}

TEST_F(ImageJpgTest, AFrameHeaderAfterTheScanDoesNotResizeThePicture) {
  // Found by fuzzing: a second SOF0 after the decoded scan announced sizes
  // the pixels did not have.
  Bytes8 f = GreyBlocks(8, 8, {0}, {0}, "00");
  f.resize(f.size() - 2);  // EOI off
  Segment(f, 0xC0, jpegtest::Sof0(21, 13, {{1, 1, 1, 0}}));
  jpegtest::Eoi(f);
  jpegtest::Reader r;
  EXPECT_EQ(r.Decode(f), 1);
  EXPECT_EQ(r.img.GetWidth(), 8);
  EXPECT_EQ(r.img.GetHeight(), 8);
  EXPECT_EQ(r.img.GetBufferCount(), 64);
  EXPECT_EQ(r.img.GetPixel(7, 7), 0xFF808080u);
  jpegtest::Reader h;
  EXPECT_EQ(h.Header(f), 1);  // the header walk keeps the last frame's sizes
  EXPECT_EQ(h.img.GetWidth(), 21);
}

TEST_F(ImageJpgTest, SegmentTables) {
  // DQT: (L - 2) / 65 tables; what is left over is ignored.
  struct Dqt {
    const char* name;
    Bytes8 body;
    std::vector<int> filled;  // tables now holding 7
  };
  Bytes8 two = jpegtest::DqtTable(0, 7);
  const Bytes8 t1 = jpegtest::DqtTable(1, 7);
  two.insert(two.end(), t1.begin(), t1.end());  // L = 132
  Bytes8 oneAndMore = jpegtest::DqtTable(2, 7);
  Bytes8 partOfAnother(63, 7);  // a second table short of two bytes: L = 130
  partOfAnother[0] = 3;
  oneAndMore.insert(oneAndMore.end(), partOfAnother.begin(), partOfAnother.end());
  const Dqt dqts[] = {{"L = 132: two tables", two, {0, 1}}, {"L = 130: one table", oneAndMore, {2}}};
  for (const Dqt& d : dqts) {
    Bytes8 f = jpegtest::Soi();
    Segment(f, 0xDB, d.body);
    jpegtest::Eoi(f);
    jpegtest::Reader r;
    EXPECT_EQ(r.Header(f), 1) << d.name;
    for (int t = 0; t < 4; ++t) {
      const bool want = std::find(d.filled.begin(), d.filled.end(), t) != d.filled.end();
      EXPECT_EQ(r.img.Quant(t)[63], want ? 7 : 0) << d.name << " table " << t;
    }
  }

  // DHT: four tables in one segment fill four entries; DRI and COM.
  Bytes8 dht = jpegtest::DhtTable(0, 0, {1}, {5});
  for (const Bytes8& t : {jpegtest::DhtTable(0, 1, {0, 2}, {1, 2}), jpegtest::DhtTable(1, 0, {1, 1}, {0x01, 0x11}),
                          jpegtest::DhtTable(1, 3, {0, 0, 1}, {0xF0})})
    dht.insert(dht.end(), t.begin(), t.end());
  Bytes8 f = jpegtest::Soi();
  Segment(f, 0xC4, dht);
  Segment(f, 0xDD, {0x01, 0x02});
  Segment(f, 0xFE, {'h', 'e', 'l', 'l', 'o', 0, 'x'});
  jpegtest::Eoi(f);
  jpegtest::Reader r;
  EXPECT_EQ(r.Header(f), 1);
  EXPECT_EQ(r.img.Huffman(0).m_Count, 1);
  EXPECT_EQ(r.img.Huffman(1).m_Count, 2);
  EXPECT_EQ(r.img.Huffman(4).m_Count, 2);
  EXPECT_EQ(r.img.Huffman(7).m_Count, 1);
  EXPECT_EQ(r.img.Huffman(7).m_Values[0], 0xF0);
  EXPECT_EQ(r.img.Huffman(7).m_Sizes[0], 3);
  EXPECT_EQ(r.img.Huffman(2).m_Count, 0);
  EXPECT_EQ(r.img.RestartInterval(), 0x0102);
  EXPECT_EQ(r.img.GetInfoText(), T(" \"hello\" "));
}

TEST_F(ImageJpgTest, SegmentAlerts) {
  struct Case {
    const char* name;
    uint8_t marker;
    Bytes8 body;
    int result;
    const char* alert;  // "" none
    const char* info;   // appended to the info text
  };
  const Case cases[] = {
      {"JFIF", 0xE0, jpegtest::App0("JFIF", 1, 2), 1, "", " JFIF 1.02"},
      {"JFXX", 0xE0, jpegtest::App0("JFXX", 0x10, 0), 1, "APP0 ID:JFXX", " JFXX E:0x10 JPEG "},
      {"JFXX, unknown extension", 0xE0, jpegtest::App0("JFXX", 0x12, 0), 1, "APP0 ID:JFXX", " JFXX E:0x????????"},
      {"another APP0", 0xE0, jpegtest::App0("AVI1", 0, 0), 1, "APP0 ID:??AVI1", " AVI1 ??????"},
      {"DQT of 16-bit precision", 0xDB, jpegtest::DqtTable(0, 1, 1), 1, "DQT p != 0 ", ""},
      {"DQT table 5", 0xDB, jpegtest::DqtTable(5, 1), 1, "DQT t >= 4 ", ""},
      {"DHT class 2", 0xC4, jpegtest::DhtTable(2, 0, {1}, {0}), 0, "DHT TC > 1", ""},
      {"DHT table 4", 0xC4, jpegtest::DhtTable(0, 4, {1}, {0}), 0, "DHT TH > 3", ""},
      {"APP1", 0xE1, {'E', 'x', 'i', 'f', 0, 0}, 1, "", " Skip APP1 (0xFFE1)"},
      {"arithmetic coding", 0xC9, {8, 0, 8, 0, 8, 1, 1, 0x11, 0}, 0, "この形式は未サポートです Stop SOF9 (0xFFC9)",
       " Stop SOF9 (0xFFC9)"},
  };
  for (const Case& c : cases) {
    host_.calls.clear();
    const uint64_t slept = clock_.slept_total();
    Bytes8 f = jpegtest::Soi();
    Segment(f, c.marker, c.body);
    jpegtest::Eoi(f);
    jpegtest::Reader r;
    EXPECT_EQ(r.Header(f), c.result) << c.name;
    EXPECT_EQ(r.img.GetInfoText(), T(c.info)) << c.name;
    if (*c.alert) {
      EXPECT_TRUE(Alerted(c.alert)) << c.name;
      EXPECT_GT(clock_.slept_total(), slept) << c.name;
    } else {
      EXPECT_EQ(AlertCount(), 0u) << c.name;
    }
  }
  // DQT table 5 is stored as table 1.
  Bytes8 f = jpegtest::Soi();
  Segment(f, 0xDB, jpegtest::DqtTable(5, 9));
  jpegtest::Reader r;
  r.Header(f);
  EXPECT_EQ(r.img.Quant(1)[0], 9);
}

// Segments cut by the end of the file: a byte there reads as 0xFF (a text
// takes it), a two-byte number as 0, also when one of its bytes is there.
TEST_F(ImageJpgTest, SegmentsCutByTheEndOfTheFile) {
  const Text ff2(2, Char{0xFF}), ff4(4, Char{0xFF});
  struct Case {
    const char* name;
    Bytes8 tail;  // after the start of image
    int result;
    Text info;
    const char* alert;  // "" none
  };
  const Case cases[] = {
      // The marker byte past the end, and the length after it: 0.
      {"a lone 0xFF", {0xFF}, 1, T(" Skip Mark1(0xFFFF)"), ""},
      {"no length", {0xFF, 0xE1}, 1, T(" Skip APP1 (0xFFE1)"), ""},
      // A comment of 6 bytes of which 2 are there.
      {"comment", {0xFF, 0xFE, 0x00, 0x08, 'a', 'b'}, 1, T(" \"ab") + ff4 + T("\" "), ""},
      {"APP0 identifier", {0xFF, 0xE0, 0x00, 0x10, 'J', 'F'}, 1, T(" JF") + ff2 + T(" ??????"), "APP0 ID:??JF"},
      // Precision 8, sizes 0 (one byte of the lines there), 255 components.
      {"frame", {0xFF, 0xC0, 0x00, 0x11, 0x08, 0x00}, 0, T("　　0 Ｘ 0 　 8 Byte　　2040"), "SOF0 Nf > 3"},
      // One byte of the interval there: 0, the walk goes on.
      {"restart interval", {0xFF, 0xDD, 0x00, 0x04, 0x01}, 1, Text(), ""},
  };
  for (const Case& c : cases) {
    host_.calls.clear();
    Bytes8 f = jpegtest::Soi();
    f.insert(f.end(), c.tail.begin(), c.tail.end());
    jpegtest::Reader r;
    EXPECT_EQ(r.Header(f), c.result) << c.name;
    EXPECT_EQ(r.img.GetInfoText(), c.info) << c.name;
    EXPECT_EQ(r.img.RestartInterval(), 0) << c.name;
    if (*c.alert)
      EXPECT_TRUE(Alerted(c.alert)) << c.name;
    else
      EXPECT_EQ(AlertCount(), 0u) << c.name;
  }
}

TEST_F(ImageJpgTest, EachAlertIsShownOncePerLoad) {
  // A file of a thousand foreign APP0 segments pauses 3 seconds once, not a
  // thousand times.
  Bytes8 f = jpegtest::Soi();
  for (int i = 0; i < 1000; ++i) Segment(f, 0xE0, jpegtest::App0("ABCD", 0, 0));
  jpegtest::Eoi(f);
  const uint64_t slept = clock_.slept_total();
  jpegtest::Reader r;
  EXPECT_EQ(r.Header(f), 1);
  EXPECT_EQ(AlertCount(), 1u);
  EXPECT_EQ(clock_.slept_total() - slept, 3000u);
  // The next load shows it again.
  EXPECT_EQ(r.Header(f), 1);
  EXPECT_EQ(AlertCount(), 2u);
}

TEST_F(ImageJpgTest, CraftedBlocks) {
  // Grey 8 x 8 blocks, quantisation 16; DC and AC tables coded as GreyFile says.
  struct Case {
    const char* name;
    uint16_t width;
    Bytes8 dc, ac;
    std::string bits;
    uint16_t restart;
    std::vector<uint8_t> blockGrey;  // the grey of each block, left to right
  };
  const Case cases[] = {
      // DC size 0 and end of block: every coefficient 0.
      {"all coefficients 0", 8, {0}, {0}, "0" "0", 0, {128}},
      // DC size 3, bits 010: 2 + 1 - 8 = -5; -5 x 16 / 8 = -10.
      {"DC difference -5", 8, {3}, {0}, "0" "010" "0", 0, {118}},
      // Predictors add up: +5, then +5 more.
      {"predictor carried", 16, {3}, {0}, "0101" "0" "0101" "0", 0, {138, 148}},
      // A restart every MCU sets the predictor back to 0: both blocks +5.
      {"restart every MCU", 16, {3}, {0}, "0101" "0|RST0|" "0101" "0", 1, {138, 138}},
  };
  for (const Case& c : cases) {
    GreyFile g;
    g.width = c.width;
    g.dcValues = c.dc;
    g.acValues = c.ac;
    g.restart = c.restart;
    // "|RST0|" ends the bits so far and puts the marker in.
    std::string rest = c.bits;
    for (size_t cut; (cut = rest.find("|RST0|")) != std::string::npos;) {
      jpegtest::BitWriter w;
      const Bytes8 part = w.Put(rest.substr(0, cut)).Bytes();
      g.data.insert(g.data.end(), part.begin(), part.end());
      g.data.insert(g.data.end(), {0xFF, 0xD0});
      rest = rest.substr(cut + 6);
    }
    jpegtest::BitWriter w;
    const Bytes8 part = w.Put(rest).Bytes();
    g.data.insert(g.data.end(), part.begin(), part.end());
    jpegtest::Reader r;
    ASSERT_EQ(r.Decode(g.Build()), 1) << c.name;
    ASSERT_EQ(r.img.GetBufferCount(), int64_t{c.width} * 8) << c.name;
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < c.width; ++x)
        ASSERT_EQ(r.img.GetPixel(x, y), 0xFF000000u | c.blockGrey[static_cast<size_t>(x / 8)] * 0x010101u)
            << c.name << " " << x << "," << y;
  }
  EXPECT_EQ(AlertCount(), 0u);
}

TEST_F(ImageJpgTest, BrokenDataEndsTheScanKeepingWhatCameBefore) {
  const uint32_t grey = 0xFF808080u, black = 0xFF000000u;
  // Two blocks side by side: the first decodes, the second is broken.
  struct Case {
    const char* name;
    Bytes8 file;
    const char* alert;
    const char* beep;
  };
  // A DC table whose only code is 16 zero bits: 16 ones match nothing.
  Bytes8 longCodes = jpegtest::Soi();
  Segment(longCodes, 0xDB, jpegtest::DqtTable(0, 16));
  Segment(longCodes, 0xC0, jpegtest::Sof0(16, 8, {{1, 1, 1, 0}}));
  Segment(longCodes, 0xC4, jpegtest::DhtTable(0, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, {0}));
  Segment(longCodes, 0xC4, jpegtest::DhtTable(1, 0, {1}, {0}));
  Segment(longCodes, 0xDA, jpegtest::Sos({{1, 0, 0}}));
  jpegtest::BitWriter w;
  const Bytes8 data = w.Put("0000000000000000" "0" "1111111111111111" "0000000000").Bytes();
  longCodes.insert(longCodes.end(), data.begin(), data.end());
  jpegtest::Eoi(longCodes);
  const Case cases[] = {
      // Run 15 with size 1, four times from coefficient 1: 1 + 16 x 3 = 49, 49 + 15 > 63.
      {"run past coefficient 63", GreyBlocks(16, 8, {0}, {0x00, 0xF1}, "0" "0" "0" "11" "11" "11" "11" "0"),
       "DecodeHuffman:wrong Run length", "beep 32"},
      {"DC difference of 12 bits", GreyBlocks(16, 8, {0, 12}, {0}, "0" "0" "1" "000000000000" "0"),
       "DecodeHuffman:DC size > 11", "beep 32"},
      {"no code in 16 bits", longCodes, "Decode1HuffmanCode:length over", "beep 64"},
  };
  for (const Case& c : cases) {
    host_.calls.clear();
    jpegtest::Reader r;
    EXPECT_EQ(r.Decode(c.file), 1) << c.name;
    ASSERT_EQ(r.img.GetBufferCount(), 16 * 8) << c.name;
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 16; ++x) ASSERT_EQ(r.img.GetPixel(x, y), x < 8 ? grey : black) << c.name << " " << x;
    EXPECT_TRUE(Alerted(c.alert, c.beep)) << c.name;
  }
}

TEST_F(ImageJpgTest, AcSizeZeroWithoutARunOf16GoesOnWithOneAlert) {
  // rs = 0x10 (run 1, size 0) is no valid code: its value is taken as 0.
  // Block 1: +5, three such codes, end of block; block 2: +5, one, end of block.
  const Bytes8 f = GreyBlocks(16, 8, {3}, {0x00, 0x10}, "0101" "1" "1" "1" "0" "0101" "1" "0");
  jpegtest::Reader r;
  EXPECT_EQ(r.Decode(f), 1);
  EXPECT_EQ(r.img.GetPixel(0, 0), 0xFF8A8A8Au);   // +5 x 16 / 8 = +10
  EXPECT_EQ(r.img.GetPixel(15, 7), 0xFF949494u);  // +10 more
  EXPECT_EQ(AlertCount(), 1u);
  EXPECT_TRUE(Alerted("DecodeHuffman:wrong Huffman value"));
}

TEST_F(ImageJpgTest, LargeCoefficientsAreClampedAndSamplesSaturate) {
  // DC differences of +2047 add up block after block; with quantisation 255
  // the coefficient is far beyond any picture's: white. -2047: black. An AC
  // value of 15 bits at every position does not overflow either.
  std::string up, down, ac;
  for (int b = 0; b < 8; ++b) {
    up += "0" "11111111111" "0";
    down += "0" "00000000000" "0";
    ac += "0" "11111111111";
    for (int k = 1; k < 64; ++k) ac += "1" "111111111111111";  // no end of block after 63
  }
  struct Case {
    const char* name;
    Bytes8 file;
    uint32_t pixel;  // 0: not checked
  };
  const Case cases[] = {
      {"DC up", GreyBlocks(64, 8, {11}, {0}, up, 255), 0xFFFFFFFFu},
      {"DC down", GreyBlocks(64, 8, {11}, {0}, down, 255), 0xFF000000u},
      {"AC of 15 bits", GreyBlocks(64, 8, {11}, {0x00, 0x0F}, ac, 255), 0},
  };
  for (const Case& c : cases) {
    jpegtest::Reader r;
    EXPECT_EQ(r.Decode(c.file), 1) << c.name;
    ASSERT_EQ(r.img.GetBufferCount(), 64 * 8) << c.name;
    if (c.pixel) {
      for (int64_t i = 0; i < 64 * 8; ++i) ASSERT_EQ(r.img.GetPixel(i), c.pixel) << c.name << " " << i;
    }
  }
  EXPECT_EQ(AlertCount(), 0u);
}

// A libjpeg-turbo file with one byte changed.
Bytes8 Patched(uint8_t marker, size_t offset, uint8_t value, const jpegref::Options& o) {
  Bytes8 f = Make(24, 24, o);
  const size_t at = FindMarker(f, marker);
  if (at != std::string::npos && at + offset < f.size()) f[at + offset] = value;
  return f;
}

TEST_F(ImageJpgTest, FramesAndScansTheDecoderCannotTakeAreRefused) {
  const jpegref::Options c420 = Colour({2, 1, 1}, {2, 1, 1});
  // SOF0: +9 Nf, +10 id, +11 H V, +12 Tq (component 0). SOS: +4 Ns, +5 id, +6 Td Ta.
  struct Case {
    const char* name;
    Bytes8 file;
    const char* alert;
    int header;  // header mode's answer (decoding answers 0 for all)
  };
  Bytes8 fourComponents = Make(24, 24, c420);
  {
    const size_t sof = FindMarker(fourComponents, 0xC0);
    fourComponents[sof + 3] = static_cast<uint8_t>(fourComponents[sof + 3] + 3);
    fourComponents[sof + 9] = 4;
    fourComponents.insert(fourComponents.begin() + static_cast<std::ptrdiff_t>(sof + 19), {4, 0x11, 1});
  }
  // A frame without components: no scan can name one of them.
  Bytes8 noComponents = GreyBlocks(8, 8, {0}, {0}, "00");
  noComponents[FindMarker(noComponents, 0xC0) + 9] = 0;
  const Case cases[] = {
      {"quantisation selector 4", Patched(0xC0, 12, 4, c420), "SOF0 Tq > 3", 0},
      {"quantisation table never defined", Patched(0xC0, 12, 2, c420), "theQT undefined Tq=2", 1},
      {"four components", fourComponents, "SOF0 Nf > 3", 0},
      {"sampling factor 0", Patched(0xC0, 11, 0x02, c420), "SOF0 H,V not 1..4", 0},
      {"sampling factor 5", Patched(0xC0, 11, 0x51, c420), "SOF0 H,V not 1..4", 0},
      {"DC selector 4", Patched(0xDA, 6, 0x40, c420), "SOS Td > 3", 0},
      {"AC selector 7", Patched(0xDA, 6, 0x07, c420), "SOS Ta > 3", 0},
      {"DC table never defined", Patched(0xDA, 6, 0x20, c420), "theHT.Count == 0 TC=0 0 2", 1},
      {"AC table never defined", Patched(0xDA, 6, 0x03, c420), "theHT.Count == 0 TC=1 0 3", 1},
      {"component not in the frame", Patched(0xDA, 5, 9, c420), "SOS Cs not in SOF0", 0},
      {"no components in the scan", Patched(0xDA, 4, 0, c420), "SOS Ns not 1..4", 0},
      {"no components in the frame", noComponents, "SOS Cs not in SOF0", 0},
  };
  for (const Case& c : cases) {
    host_.calls.clear();
    jpegtest::Reader r;
    EXPECT_EQ(r.Decode(c.file), 0) << c.name;
    EXPECT_TRUE(Alerted(c.alert)) << c.name;
    jpegtest::Reader h;
    EXPECT_EQ(h.Header(c.file), c.header) << c.name;
  }
  // A scan of one component in a frame of three is not one interleaved scan.
  Bytes8 oneOfThree = Make(24, 24, c420);
  const size_t sos = FindMarker(oneOfThree, 0xDA);
  oneOfThree[sos + 4] = 1;
  jpegtest::Reader r;
  EXPECT_EQ(r.Decode(oneOfThree), 0);
  EXPECT_TRUE(Alerted("Decode SOS Ns != SOF0 Nf"));
}

TEST_F(ImageJpgTest, PicturesBeyondWhatTheFileHoldsAreRefused) {
  // 65535 x 65535 promised by a file of a few hundred bytes.
  const Bytes8 huge = GreyBlocks(65535, 65535, {0}, {0}, "00");
  jpegtest::Reader r;
  EXPECT_EQ(r.Decode(huge), 0);
  EXPECT_EQ(r.img.GetBufferCount(), 0);
  EXPECT_TRUE(Alerted("Decode SOF0 65535 Ｘ 65535 too large"));
  EXPECT_NE(r.img.GetInfoText().find(T("　　65535 Ｘ 65535 ")), Text::npos);
  EXPECT_NE(r.img.GetInfoText().find(T("　未サポート")), Text::npos);
  jpegtest::Reader h;
  EXPECT_EQ(h.Header(huge), 1);  // the header is read, nothing allocated
  EXPECT_EQ(h.img.GetWidth(), 65535);

  // Scans are counted together: a picture scanned again and again without
  // data soon asks for more than the file holds.
  GreyFile g;
  g.width = g.height = 64;
  g.dcValues = {0};
  g.acValues = {0};
  jpegtest::BitWriter w;
  std::string bits;
  for (int b = 0; b < 64; ++b) bits += "00";
  g.data = w.Put(bits).Bytes();
  g.eoi = false;
  Bytes8 many = g.Build();
  for (int i = 0; i < 300; ++i) Segment(many, 0xDA, jpegtest::Sos({{1, 0, 0}}));
  jpegtest::Eoi(many);
  host_.calls.clear();
  jpegtest::Reader m;
  EXPECT_EQ(m.Decode(many), 0);
  EXPECT_TRUE(Alerted("Decode SOF0 64 Ｘ 64 too large"));
}

TEST_F(ImageJpgTest, ACutScanKeepsTheRowsItHolds) {
  const Bytes8 file = Make(64, 64, Grey(90));
  const jpegref::Decoded whole = jpegref::Decode(file);
  const size_t sos = FindMarker(file, 0xDA);
  const Bytes8 cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(sos + (file.size() - sos) / 2));
  jpegtest::Reader r;
  EXPECT_EQ(r.Decode(cut), 1);
  ASSERT_EQ(r.img.GetBufferCount(), 64 * 64);
  EXPECT_TRUE(Alerted("ImageIndex("));
  EXPECT_TRUE(Alerted(") > ImageLength(" + std::to_string(cut.size()) + ")"));
  // The first block rows are the picture's; the last one is black.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 64; ++x)
      ASSERT_LE(std::abs(static_cast<int>(r.img.GetPixel(x, 63 - y) & 0xFF) - whole.rgb[(y * 64 + x) * 3]), 1) << x << "," << y;
  EXPECT_EQ(r.img.GetPixel(0, 0), 0xFF000000u);
}

TEST_F(ImageJpgTest, EveryCutOfAFileIsReadOrRefused) {
  // Restart markers, three components, two tables of each class. Each prefix
  // is held in an array of exactly its size: the sanitizer build stops at
  // any read past it.
  jpegref::Options o = Colour({2, 1, 1}, {2, 1, 1}, 80, 1);
  const Bytes8 file = Make(40, 24, o);
  for (size_t n = 0; n <= file.size(); ++n) {
    const Bytes8 prefix(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(n));
    jpegtest::Reader r;
    const int result = r.Decode(prefix);
    ASSERT_TRUE(result == 0 || result == 1) << n;
    if (result == 1 && r.img.GetWidth() > 0) {
      ASSERT_TRUE(r.img.GetBufferCount() == 0 || r.img.GetBufferCount() == 40 * 24) << n;
    }
    jpegtest::Reader h;
    const int header = h.Header(prefix);
    ASSERT_TRUE(header == 0 || header == 1) << n;
  }
}

TEST_F(ImageJpgTest, FileFrame) {
  testsupport::Scratch dir;
  const Bytes8 file = Make(20, 10, Colour({2, 1, 1}, {2, 1, 1}));
  const std::string bytes(file.begin(), file.end());
  dir.Write("pic.JPG", bytes);
  dir.Write("pic.dat", bytes);

  // LoadFile takes the extension in capitals and reads the header only.
  ImageJPG img;
  EXPECT_EQ(img.LoadFile(T(dir.Join("pic.JPG"))), 1);
  EXPECT_EQ(img.GetWidth(), 20);
  EXPECT_EQ(img.GetHeight(), 10);
  EXPECT_EQ(img.GetBufferCount(), 0);
  EXPECT_NE(img.GetInfoText().find(T("　　20 Ｘ 10 　 " + std::to_string(file.size()) + " Byte　　24")), Text::npos);

  // Another extension: the content is probed, then loaded.
  ImageJPG probed;
  EXPECT_EQ(probed.SerializeFile(false, T(dir.Join("pic.dat"))), 1);
  EXPECT_EQ(probed.GetBufferCount(), 200);

  // Through the composite image.
  Image composite;
  EXPECT_EQ(composite.LoadFile(T(dir.Join("pic.JPG"))), 1);
  EXPECT_EQ(composite.GetBufferCount(), 0);
  EXPECT_EQ(composite.SerializeFile(false, T(dir.Join("pic.JPG"))), 1);
  EXPECT_LE(jpegtest::Compare(composite, jpegref::Decode(file)).largest, 4);
  Image probedComposite;
  EXPECT_EQ(probedComposite.SerializeFile(false, T(dir.Join("pic.dat"))), 1);
  EXPECT_EQ(probedComposite.GetPixels(), composite.GetPixels());

  // No writer: nothing is written, the refusal is shown.
  ImageArchive out;
  out.OpenMemoryStore(T("out.jpg"));
  EXPECT_EQ(img.Serialize(out), 0);
  EXPECT_TRUE(out.Stored().empty());
  EXPECT_TRUE(Alerted("ＪＰＧ形式の出力はサポートしていません　ファイルサイズは０になります"));
  EXPECT_EQ(img.ReadHeader(out), 0);
}

}  // namespace

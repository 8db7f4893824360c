// The TIFF reader against libtiff: files libtiff writes at test time are
// read and compared pixel by pixel with libtiff's own decoding; files built
// byte by byte cover the layouts libtiff does not write and hostile files.
#include "pagelift/image/image_tif.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pagelift/image/image.h"
#include "lib/text/strings.h"
#include "pagelift/image/image_archive.h"
#include "platform/clock.h"
#include "tests/pagelift/image/image_test_util.h"
#include "tests/pagelift/image/tiff_fixtures.h"
#include "tests/support/recording_ui_host.h"
#include "tests/support/scratch.h"

namespace {

using imagetest::T;
using tifftest::Layout;
using tifftest::TiffBuilder;
using B = TiffBuilder;

// TIFF Compression tag values: 1 for no compression and 32773 for PackBits.
constexpr uint16_t kNone = 1, kPackBits = 32773;
// TIFF PhotometricInterpretation values used by the layouts below.
constexpr uint16_t kWhiteIsZero = 0, kGrey = 1, kRgb = 2, kPalette = 3;

// Loads bytes as a file of that name through Serialize.
int LoadBytes(ImageRoot& img, const std::string& bytes, const char* name = "pic.tif") {
  // The archive is named pic.tif by default so Serialize picks the TIFF reader by name. The result
  // is Serialize's 1 or 0.
  ImageArchive ar;
  ar.OpenMemory(T(name), Bytes(bytes.begin(), bytes.end()));
  return img.Serialize(ar);
}

// The header only, as LoadFile reads it.
int ReadHeaderOf(ImageTIF& img, const std::string& bytes) {
  // Only the header pass: directories are listed and sizes set, but no pixels are decoded.
  ImageArchive ar;
  ar.OpenMemory(T("pic.tif"), Bytes(bytes.begin(), bytes.end()));
  return img.ReadHeader(ar);
}

// The picture (rows bottom-up) against libtiff's (top-down); the first few
// differences are reported.
void ExpectPicture(const ImageRoot& img, const std::vector<uint32_t>& topDown, uint32_t w, uint32_t h,
                   const std::string& what) {
  // Size and buffer count are asserted first, so the loop below never indexes past topDown.
  // Libtiff's row y is the image's row h-1-y because the image keeps rows bottom-up.
  ASSERT_EQ(img.GetWidth(), static_cast<int32_t>(w)) << what;
  ASSERT_EQ(img.GetHeight(), static_cast<int32_t>(h)) << what;
  ASSERT_EQ(img.GetBufferCount(), int64_t{w} * h) << what;
  int wrong = 0;
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      const uint32_t want = topDown[size_t{y} * w + x];
      const uint32_t got = img.GetPixel(static_cast<int32_t>(x), static_cast<int32_t>(h - 1 - y));
      // Every mismatch is counted, but only the first four are reported, so a wholly wrong picture
      // does not flood the log.
      if (got != want && wrong++ < 4)
        ADD_FAILURE() << what << ": pixel " << x << "," << y << " is " << std::hex << got << ", libtiff " << want;
    }
  }
  EXPECT_EQ(wrong, 0) << what;
}

// Writes the layout with libtiff, reads it through the composite and
// compares every page with libtiff's decoding.
void ExpectLikeLibtiff(testsupport::Scratch& dir, const std::string& name, bool bigEndian,
                       const std::vector<Layout>& pages) {
  // The file name carries the byte order so both orders can sit side by side in one scratch
  // folder.
  const std::string file = name + (bigEndian ? " MM.tif" : " II.tif");
  ASSERT_TRUE(tifftest::WriteTiff(dir.Join(file), bigEndian, pages, 7)) << file;
  Image img;
  // The composite Image reads it by extension through SerializeFile, as a user's file would be.
  ASSERT_EQ(img.SerializeFile(false, T(dir.Join(file))), 1) << file;
  EXPECT_EQ(img.GetPageCount(), static_cast<int>(pages.size())) << file;
  for (size_t i = 0; i < pages.size(); ++i) {
    std::vector<uint32_t> want;
    uint32_t w = 0, h = 0;
    ASSERT_TRUE(tifftest::DecodeWithLibtiff(dir.Join(file), static_cast<int>(i), want, w, h)) << file << " " << i;
    // Each page is selected before comparing, because the image shows one page at a time. The bit
    // count must equal bits per sample times samples, so RGBA with 16-bit samples reports 64.
    ASSERT_EQ(img.SelectPage(static_cast<int>(i)), 1);
    EXPECT_EQ(img.GetBitCount(), pages[i].bitsPerSample * pages[i].samplesPerPixel) << file;
    EXPECT_EQ(img.GetLoadResult(), 1) << file;
    ExpectPicture(img, want, w, h, file + " page " + std::to_string(i));
  }
}

// Every layout is written by libtiff in both byte orders and must decode pixel for pixel as
// libtiff decodes it.
TEST(ImageTIF, ReadsWhatLibtiffWritesAsLibtiffDecodesIt) {
  struct Case {
    const char* name;
    Layout layout;
  };
  // width, height, bits per sample, samples, photometric, compression, rows per strip, tile size
  const Case cases[] = {
      {"1-bit grey, rows padded, strips", {13, 5, 1, 1, kGrey, kNone, 2}},
      {"1-bit grey, PackBits, one strip", {13, 5, 1, 1, kGrey, kPackBits, 0}},
      {"1-bit palette", {10, 3, 1, 1, kPalette, kNone, 0}},
      {"4-bit grey, odd width", {5, 4, 4, 1, kGrey, kNone, 3}},
      {"4-bit palette, PackBits", {7, 3, 4, 1, kPalette, kPackBits, 2}},
      {"8-bit grey", {9, 6, 8, 1, kGrey, kNone, 4}},
      {"8-bit palette, PackBits", {9, 6, 8, 1, kPalette, kPackBits, 2}},
      {"16-bit grey", {7, 5, 16, 1, kGrey, kNone, 2}},
      {"16-bit grey, PackBits, one strip", {7, 5, 16, 1, kGrey, kPackBits, 0}},
      {"16-bit palette", {6, 3, 16, 1, kPalette, kNone, 0}},
      {"RGB, PackBits", {8, 5, 8, 3, kRgb, kPackBits, 3}},
      {"RGBA", {8, 5, 8, 4, kRgb, kNone, 0}},
      {"RGB, 16-bit samples", {5, 4, 16, 3, kRgb, kNone, 2}},
      {"RGBA, 16-bit samples, PackBits", {5, 4, 16, 4, kRgb, kPackBits, 0}},
      {"8-bit grey tiles", {40, 20, 8, 1, kGrey, kNone, 0, 16, 16}},
      {"1-bit tiles cut at the right edge", {40, 20, 1, 1, kGrey, kNone, 0, 16, 16}},
      {"4-bit palette tiles, odd width, PackBits", {37, 18, 4, 1, kPalette, kPackBits, 0, 16, 16}},
      {"RGB tiles", {33, 17, 8, 3, kRgb, kNone, 0, 16, 32}},
      {"RGBA tiles, 16-bit samples, PackBits", {20, 20, 16, 4, kRgb, kPackBits, 0, 16, 16}},
      {"16-bit grey, 300 wide in 256 x 256 tiles", {300, 2, 16, 1, kGrey, kNone, 0, 256, 256}},
      {"8-bit palette, one tile", {16, 16, 8, 1, kPalette, kNone, 0, 16, 16}},
      // fill order, alpha kind
      {"1-bit white is zero", {13, 5, 1, 1, kWhiteIsZero, kNone, 2}},
      {"4-bit white is zero, PackBits", {7, 3, 4, 1, kWhiteIsZero, kPackBits, 0}},
      {"8-bit white is zero", {9, 6, 8, 1, kWhiteIsZero, kNone, 4}},
      {"16-bit white is zero", {7, 5, 16, 1, kWhiteIsZero, kNone, 2}},
      {"1-bit, fill order 2, PackBits", {13, 5, 1, 1, kGrey, kPackBits, 2, 0, 0, 2}},
      {"4-bit, fill order 2", {5, 4, 4, 1, kGrey, kNone, 3, 0, 0, 2}},
      {"8-bit palette, fill order 2, PackBits", {9, 6, 8, 1, kPalette, kPackBits, 2, 0, 0, 2}},
      {"16-bit grey, fill order 2", {7, 5, 16, 1, kGrey, kNone, 2, 0, 0, 2}},
      {"RGB tiles, 16-bit samples, fill order 2", {20, 20, 16, 3, kRgb, kNone, 0, 16, 16, 2}},
      {"grey and alpha", {8, 5, 8, 2, kGrey, kNone, 0}},
      {"grey and alpha, 16-bit samples, PackBits", {5, 4, 16, 2, kGrey, kPackBits, 0}},
      // (libtiff's RGBA reader mis-steps grey and alpha in tiles cut at the right edge)
      {"grey and alpha tiles", {32, 20, 8, 2, kGrey, kNone, 0, 16, 16}},
  };
  testsupport::Scratch dir;
  // Big-endian runs second; both orders use the same scratch folder under distinct file names.
  for (bool bigEndian : {false, true})
    for (const Case& c : cases) ExpectLikeLibtiff(dir, c.name, bigEndian, {c.layout});
}

// Four pages of different kinds in one file. Each must read as libtiff decodes it, page 0 is shown
// first, and copies keep every page.
TEST(ImageTIF, EveryPageIsReadAndTheFirstIsShown) {
  testsupport::Scratch dir;
  // The grey page has no colour map of its own: it takes the grey ramp, not
  // the palette of the page before it.
  const std::vector<Layout> pages = {
      {6, 4, 8, 1, kPalette, kNone, 0},
      {5, 3, 8, 1, kGrey, kNone, 0},
      {9, 2, 1, 1, kGrey, kPackBits, 1},
      {4, 4, 8, 3, kRgb, kPackBits, 0},
  };
  for (bool bigEndian : {false, true}) ExpectLikeLibtiff(dir, "four pages", bigEndian, pages);

  Image img;
  // Reopened from the little-endian file alone to check which page is shown without any selection.
  ASSERT_EQ(img.SerializeFile(false, T(dir.Join("four pages II.tif"))), 1);
  EXPECT_EQ(img.GetWidth(), 6);  // page 0
  EXPECT_EQ(img.GetFirstReadable(), 0);
  ASSERT_EQ(img.GetPages().size(), 4u);
  for (const ImageTIF::Page& p : img.GetPages()) EXPECT_EQ(p.loadResult, 1);
  // Page 4 and page -1 lie outside the four pages. SelectPage refuses them, and page 0 stays
  // shown, as the width of 6 confirms.
  EXPECT_EQ(img.SelectPage(4), 0);
  EXPECT_EQ(img.SelectPage(-1), 0);
  EXPECT_EQ(img.GetWidth(), 6);

  // Copies keep the pages.
  Image copy(img);
  ImageTIF assigned;
  assigned = img;
  // The copy, an Image, is used through its ImageTIF type, the same type as the assigned object.
  // Both must reach the last page, the 4-pixel-wide RGB one with 24 bits.
  for (ImageTIF* other : {static_cast<ImageTIF*>(&copy), &assigned}) {
    EXPECT_EQ(other->GetPageCount(), 4);
    ASSERT_EQ(other->SelectPage(3), 1);
    EXPECT_EQ(other->GetWidth(), 4);
    EXPECT_EQ(other->GetBitCount(), 24);
  }
  // Clear drops the pages: the count becomes 0, page 0 can no longer be selected, and the first
  // readable page is -1.
  assigned.Clear();
  EXPECT_EQ(assigned.GetPageCount(), 0);
  EXPECT_EQ(assigned.SelectPage(0), 0);
  EXPECT_EQ(assigned.GetFirstReadable(), -1);
}

// Compressions the reader does not decode must be refused with no buffer, never drawn from
// compressed bytes as if they were pixels. The info text names the compression and the photometric
// kind.
TEST(ImageTIF, OtherCompressionsAreRefusedNeverReadAsPixels) {
  testsupport::Scratch dir;
  struct Case {
    uint16_t compression;
    Layout layout;
    const char* named;  // the info text's end
  };
  const Case cases[] = {
      {5, {8, 4, 8, 1, kGrey, 5, 0}, " LZW  黒が０ (V4,V5,V6) 　未サポート"},
      {8, {8, 4, 8, 3, kRgb, 8, 0}, " 圧縮形式 ?? ＲＧＢ (V4,V5,V6) 　未サポート"},
      {4, {16, 4, 1, 1, kWhiteIsZero, 4, 0}, " CCITT Group 4  白が０ (V4,V5,V6) 　未サポート"},
      {7, {16, 16, 8, 3, kRgb, 7, 16}, " 圧縮形式 ?? ＲＧＢ (V4,V5,V6) 　未サポート"},
  };
  for (const Case& c : cases) {
    // Compressions this libtiff build cannot write are skipped rather than failed.
    if (!tifftest::CanWrite(c.compression)) continue;
    const std::string file = "compression " + std::to_string(c.compression) + ".tif";
    ASSERT_TRUE(tifftest::WriteTiff(dir.Join(file), false, {c.layout}, 3)) << file;
    Image img;
    EXPECT_EQ(img.SerializeFile(false, T(dir.Join(file))), 0) << file;
    EXPECT_EQ(img.GetBufferCount(), 0) << file;
    EXPECT_EQ(img.GetLoadResult(), 0) << file;
    const Text info = img.GetInfoText();
    const Text named = T(c.named);
    ASSERT_GE(info.size(), named.size()) << file;
    // Only the end of the info text is compared, because its start depends on the file's size and
    // directory.
    EXPECT_EQ(info.substr(info.size() - named.size()), named) << file;
    // The header of such a file is read.
    Image header;
    // The header pass needs no decoding, so it still succeeds and takes the width from the
    // directory.
    EXPECT_EQ(header.LoadFile(T(dir.Join(file))), 1) << file;
    EXPECT_EQ(header.GetWidth(), static_cast<int32_t>(c.layout.width)) << file;
  }
}

// When page 0 cannot be decoded, the first readable page, page 1, is the one shown. Page 0 can
// still be selected, but it reports a failed load and holds no pixels.
TEST(ImageTIF, ACompressedFirstPageLeavesTheNextOneShown) {
  if (!tifftest::CanWrite(5)) GTEST_SKIP() << "libtiff without LZW";
  testsupport::Scratch dir;
  const std::vector<Layout> pages = {{4, 4, 8, 1, kGrey, 5, 0}, {3, 3, 8, 1, kGrey, kNone, 0}};
  ASSERT_TRUE(tifftest::WriteTiff(dir.Join("lzw first.tif"), false, pages, 5));
  std::vector<uint32_t> want;
  uint32_t w = 0, h = 0;
  ASSERT_TRUE(tifftest::DecodeWithLibtiff(dir.Join("lzw first.tif"), 1, want, w, h));
  Image img;
  ASSERT_EQ(img.SerializeFile(false, T(dir.Join("lzw first.tif"))), 1);
  EXPECT_EQ(img.GetFirstReadable(), 1);
  ExpectPicture(img, want, w, h, "second page");
  ASSERT_EQ(img.SelectPage(0), 1);
  EXPECT_EQ(img.GetWidth(), 4);
  EXPECT_EQ(img.GetLoadResult(), 0);
  EXPECT_EQ(img.GetBufferCount(), 0);
}

// The 16-bit field of a SHORT entry at its place.
void Put16At(std::string& file, uint32_t at, uint16_t v) {
  // The byte order comes from the file's first byte, 'M' for big-endian, so the value is written
  // as the reader will see it.
  const bool be = file[0] == 'M';
  file[at] = static_cast<char>(be ? v >> 8 : v);
  file[at + 1] = static_cast<char>(be ? v : v >> 8);
}

// Compression 32771 must read as uncompressed data: a libtiff-written uncompressed file is patched
// to that value and compared with libtiff's decoding of the unpatched file.
TEST(ImageTIF, Compression32771IsReadUncompressed) {
  testsupport::Scratch dir;
  for (bool bigEndian : {false, true}) {
    ASSERT_TRUE(tifftest::WriteTiff(dir.Join("plain.tif"), bigEndian, {{7, 3, 8, 1, kGrey, kNone, 0}}, 9));
    std::vector<uint32_t> want;
    uint32_t w = 0, h = 0;
    ASSERT_TRUE(tifftest::DecodeWithLibtiff(dir.Join("plain.tif"), 0, want, w, h));
    std::string file = dir.Read("plain.tif");
    const uint32_t entry = tifftest::FindEntry(file, 259);
    ASSERT_NE(entry, 0u);
    // A directory entry holds a 2-byte tag, a 2-byte type, a 4-byte count and then the value
    // field, so offset 8 is the Compression value.
    Put16At(file, entry + 8, 32771);
    ImageTIF img;
    ASSERT_EQ(LoadBytes(img, file), 1);
    ExpectPicture(img, want, w, h, bigEndian ? "MM" : "II");
    EXPECT_NE(img.GetInfoText().find(T(" 無圧縮 (32771) 黒が０")), Text::npos);
  }
}

// A 2 x 2 8-bit grey picture in one strip: rows 10 20 / 30 40 (top-down).
std::string SmallGrey(bool bigEndian) {
  // The 4 data bytes follow the 8-byte header at offset 8, and the directory starts at 12. Eight
  // entries make 2 + 8 x 12 + 4 = 102 bytes, so the file is 114 bytes long.
  B b(bigEndian);
  const uint32_t data = b.Add(std::string("\x10\x20\x30\x40", 4));
  b.SetFirst(b.AddIfd({B::Short(256, {2}), B::Short(257, {2}), B::Short(258, {8}), B::Short(259, {1}),
                       B::Short(262, {1}), B::Long(273, {data}), B::Short(278, {2}), B::Long(279, {4})}));
  return b.bytes();
}

// SmallGrey's pixels as the image keeps them: the bottom row 30 40 first, then the top row 10 20.
const std::vector<uint32_t> kSmallGrey = {0xFF303030, 0xFF404040, 0xFF101010, 0xFF202020};

// The sample layouts, each built byte by byte with known pixels: read as
// they are meant (and as libtiff decodes them, where it reads them), or
// refused with "　未サポート", never shown as another kind of sample.
constexpr uint32_t kNoTag = 0xFFFF;
// PhotometricInterpretation 5, separated inks.
constexpr uint16_t kCmyk = 5;

// One byte-built layout: the tags to write, the samples to pack, and the pixels the reader must
// produce. An empty want means the reader must refuse the file. When libtiffReads is set, libtiff
// must decode the same file to want as well.
struct SampleCase {
  const char* name;
  uint32_t photometric;                // kNoTag: none
  std::vector<uint32_t> bits;          // BitsPerSample
  uint32_t samplesTag;                 // SamplesPerPixel, 0: the count of bits
  std::vector<uint32_t> extraSamples;  // ExtraSamples, empty: none
  std::vector<uint32_t> sampleFormat;  // SampleFormat, empty: none
  uint32_t fillOrder;                  // 0: none
  uint32_t planar;                     // PlanarConfiguration, 0: none
  bool tiled;                          // one 16 x 16 tile (per plane)
  bool packBits;
  uint32_t width, height;
  std::vector<uint32_t> samples;       // pixel by pixel, rows top-down
  std::vector<uint32_t> want;          // top-down 0xAARRGGBB; empty: refused
  bool libtiffReads;                   // libtiff's decoding must give want
  // Extra entries added to the directory as they are, such as a ColorMap or InkSet.
  std::vector<B::Entry> more = {};
};

// Samples as stored, row by row: below 8 bits most significant bit first,
// rows ending on whole bytes; 16 and 32 bits in the file's byte order.
std::string PackSamples(const std::vector<uint32_t>& samples, uint32_t perRow, uint32_t bits, bool bigEndian) {
  // Below 8 bits, samples are shifted into acc and whole bytes are emitted from its top. At each
  // row end the leftover bits are padded with zeros to a whole byte. For example, a row of 1, 0, 1
  // at 1 bit gives acc 5 with 3 bits held, and the output byte is 5 << 5, 0xA0.
  std::string out;
  uint32_t acc = 0, held = 0;
  for (size_t i = 0; i < samples.size(); ++i) {
    const uint32_t v = samples[i];
    if (bits >= 16) {
      for (uint32_t k = 0; k < bits / 8; ++k)
        out += static_cast<char>(v >> (bigEndian ? bits - 8 - 8 * k : 8 * k));
    } else {
      acc = acc << bits | (v & ((1u << bits) - 1));
      held += bits;
      for (; held >= 8; held -= 8) out += static_cast<char>(acc >> (held - 8));
      if ((i + 1) % perRow == 0 && held > 0) out += static_cast<char>(acc << (8 - held)), held = 0;
    }
  }
  return out;
}

// PackBits of literals only: the headers are bytes to turn for fill order 2 like the rest.
std::string PackBitsLiterals(const std::string& in) {
  // Each chunk of up to 128 bytes gets a literal header of its length minus one, from 0 to 127, so
  // the decoder never meets a run packet.
  std::string out;
  for (size_t at = 0; at < in.size(); at += 128) {
    const std::string piece = in.substr(at, 128);
    out += static_cast<char>(piece.size() - 1);
    out += piece;
  }
  return out;
}

std::string SampleCaseFile(const SampleCase& c, bool bigEndian) {
  // SamplesPerPixel defaults to the number of BitsPerSample entries, and every sample is packed at
  // the first entry's size.
  const uint32_t spp = c.samplesTag ? c.samplesTag : static_cast<uint32_t>(c.bits.size()), bits = c.bits[0];
  // With planar configuration 2 each sample gets its own plane, written as its own strip or tile,
  // so RGB in planes makes three chunks of one sample per pixel.
  const uint32_t planes = c.planar == 2 ? spp : 1, perPixel = spp / planes;
  // A tiled case stores one 16 x 16 tile, so a 3 x 2 picture is padded with zero samples to the
  // tile's size.
  const uint32_t across = c.tiled ? 16 : c.width, down = c.tiled ? 16 : c.height;
  B b(bigEndian);
  std::vector<uint32_t> offsets, counts;
  for (uint32_t p = 0; p < planes; ++p) {
    // The plane's samples, a tile's padded out with zeros.
    std::vector<uint32_t> plane(size_t{across} * down * perPixel, 0);
    // Copies this plane's samples for every pixel into the padded grid, taking sample p + k of
    // each pixel from the interleaved list.
    for (uint32_t y = 0; y < c.height; ++y)
      for (uint32_t x = 0; x < c.width; ++x)
        for (uint32_t k = 0; k < perPixel; ++k)
          plane[(size_t{y} * across + x) * perPixel + k] = c.samples[(size_t{y} * c.width + x) * spp + p + k];
    // A row is across x perPixel samples, so rows end on whole bytes at the padded width.
    std::string chunk = PackSamples(plane, across * perPixel, bits, bigEndian);
    if (c.packBits) chunk = PackBitsLiterals(chunk);
    // Fill order 2 reverses the bits of every byte of the chunk, PackBits headers included.
    if (c.fillOrder == 2) {
      for (char& ch : chunk) {
        uint8_t v = static_cast<uint8_t>(ch), r = 0;
        for (int i = 0; i < 8; ++i) r = static_cast<uint8_t>(r | ((v >> i & 1) << (7 - i)));
        ch = static_cast<char>(r);
      }
    }
    offsets.push_back(b.Add(chunk));
    counts.push_back(static_cast<uint32_t>(chunk.size()));
  }
  // Width and height are written as LONG and compression as SHORT. The optional tags follow only
  // when the case sets them, so their absence is tested too.
  std::vector<B::Entry> e = {B::Long(256, {c.width}), B::Long(257, {c.height}), B::Short(258, c.bits),
                             B::Short(259, {c.packBits ? 32773u : 1u})};
  if (c.photometric != kNoTag) e.push_back(B::Short(262, {c.photometric}));
  if (c.fillOrder) e.push_back(B::Short(266, {c.fillOrder}));
  e.push_back(B::Short(277, {spp}));
  if (c.planar) e.push_back(B::Short(284, {c.planar}));
  if (!c.extraSamples.empty()) e.push_back(B::Short(338, c.extraSamples));
  if (!c.sampleFormat.empty()) e.push_back(B::Short(339, c.sampleFormat));
  if (c.tiled) {
    for (const B::Entry& t : {B::Short(322, {16}), B::Short(323, {16}), B::Long(324, offsets), B::Long(325, counts)})
      e.push_back(t);
  } else {
    for (const B::Entry& t : {B::Long(273, offsets), B::Long(278, {c.height}), B::Long(279, counts)}) e.push_back(t);
  }
  for (const B::Entry& m : c.more) e.push_back(m);
  // TIFF directories list their entries in ascending tag order, and the case's extra entries may
  // arrive out of order.
  std::sort(e.begin(), e.end(), [](const B::Entry& l, const B::Entry& r) { return l.tag < r.tag; });
  b.SetFirst(b.AddIfd(e));
  return b.bytes();
}

// Each sample layout is built in both byte orders. It must produce exactly the listed pixels or be
// refused with no buffer and the refusal mark, and where libtiff reads it, libtiff must agree.
TEST(ImageTIF, SampleLayoutsAreReadAsMeantOrRefused) {
  const std::vector<uint32_t> kRefused;
  const uint32_t kMinIsWhite = kWhiteIsZero;
  // A ColorMap for 8-bit values that would make every grey red.
  std::vector<uint32_t> redMap(768, 0);
  std::fill(redMap.begin(), redMap.begin() + 256, 0xFFFF);
  // The expected pixels follow from the samples. For CMYK, cyan 0x40 with black 0x20 gives red
  // (255 − 64)(255 − 32)/255 = 167, 0xA7. For associated alpha, grey 0x20 under alpha 0x40 is
  // unpremultiplied to about 0x80.
  const SampleCase cases[] = {
      // name, photometric, bits, SamplesPerPixel, ExtraSamples, SampleFormat, fill order, planar, tiled, PackBits,
      // width, height, samples, pixels, libtiff reads it
      {"CMYK, 8 bits", kCmyk, {8, 8, 8, 8}, 0, {}, {}, 0, 0, false, false, 3, 2,
       {0, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 255, 0x40, 0x80, 0xC0, 0x20, 0, 255, 0, 0, 0x10, 0x20, 0x30, 0x80},
       {0xFFFFFFFF, 0xFF00FFFF, 0xFF000000, 0xFFA76F37, 0xFFFF00FF, 0xFF776F67}, true},
      {"CMYK, 8 bits, one tile", kCmyk, {8, 8, 8, 8}, 0, {}, {}, 0, 0, true, false, 2, 1,
       {255, 0, 0, 0, 0x40, 0x80, 0xC0, 0x20}, {0xFF00FFFF, 0xFFA76F37}, true},
      {"CMYK, 16 bits", kCmyk, {16, 16, 16, 16}, 0, {}, {}, 0, 0, false, false, 3, 1,
       {0x00FF, 0x00FF, 0x0000, 0x0080, 0xFFFF, 0, 0, 0, 0x40FF, 0x80FF, 0xC0FF, 0x20FF},
       {0xFFFFFFFF, 0xFF00FFFF, 0xFFA76F37}, false},
      {"CMYK of other inks", kCmyk, {8, 8, 8, 8}, 0, {}, {}, 0, 0, false, false, 1, 1, {1, 2, 3, 4}, kRefused, false,
       {B::Short(332, {2})}},
      {"grey and plain alpha, 8 bits", kGrey, {8, 8}, 0, {2}, {}, 0, 0, false, false, 3, 2,
       {0x80, 0x40, 0xFF, 0xFF, 0, 0, 0x10, 0x80, 0x20, 0x20, 0x7F, 0x01},
       {0x40808080, 0xFFFFFFFF, 0x00000000, 0x80101010, 0x20202020, 0x017F7F7F}, true},
      {"grey and associated alpha, 8 bits", kGrey, {8, 8}, 0, {1}, {}, 0, 0, false, false, 3, 2,
       {0x20, 0x40, 0x40, 0x40, 0, 0, 0x10, 0x80, 0xFF, 0x80, 0x01, 0x03},
       {0x40808080, 0x40FFFFFF, 0x00000000, 0x80202020, 0x80FFFFFF, 0x03555555}, false},
      {"grey and associated alpha, one tile", kGrey, {8, 8}, 0, {1}, {}, 0, 0, true, false, 2, 1,
       {0x20, 0x40, 0x01, 0x03}, {0x40808080, 0x03555555}, false},
      {"grey and plain alpha, 16 bits", kGrey, {16, 16}, 0, {2}, {}, 0, 0, false, false, 3, 1,
       {0x8000, 0x4000, 0xFFFF, 0xFFFF, 0x1234, 0xABCD}, {0x40808080, 0xFFFFFFFF, 0xAB121212}, false},
      {"grey and associated alpha, 16 bits", kGrey, {16, 16}, 0, {1}, {}, 0, 0, false, false, 3, 1,
       {0x2000, 0x4000, 0x0180, 0x0200, 0, 0}, {0x40808080, 0x02BFBFBF, 0x00000000}, false},
      {"grey and a sample of no kind", kGrey, {8, 8}, 0, {0}, {}, 0, 0, false, false, 2, 1, {0x80, 0x40, 0x11, 0},
       {0xFF808080, 0xFF111111}, true},
      {"white is zero, 1 bit", kMinIsWhite, {1}, 0, {}, {}, 0, 0, false, false, 3, 2, {1, 0, 1, 0, 0, 1},
       {0xFF000000, 0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF000000}, true},
      {"white is zero, 4 bits", kMinIsWhite, {4}, 0, {}, {}, 0, 0, false, false, 3, 2, {0, 15, 8, 1, 14, 7},
       {0xFFFFFFFF, 0xFF000000, 0xFF777777, 0xFFEEEEEE, 0xFF111111, 0xFF888888}, true},
      {"white is zero, 8 bits", kMinIsWhite, {8}, 0, {}, {}, 0, 0, false, false, 3, 2, {0, 0xFF, 0x30, 0x80, 1, 0xFE},
       {0xFFFFFFFF, 0xFF000000, 0xFFCFCFCF, 0xFF7F7F7F, 0xFFFEFEFE, 0xFF010101}, true},
      {"white is zero, 16 bits", kMinIsWhite, {16}, 0, {}, {}, 0, 0, false, false, 3, 1, {0, 0xFFFF, 0x30FF},
       {0xFFFFFFFF, 0xFF000000, 0xFFCFCFCF}, true},
      {"white is zero with plain alpha", kMinIsWhite, {8, 8}, 0, {2}, {}, 0, 0, false, false, 2, 1,
       {0, 0x80, 0xFF, 0xFF}, {0x80FFFFFF, 0xFF000000}, true},
      {"fill order 2, 1 bit", kGrey, {1}, 0, {}, {}, 2, 0, false, false, 3, 2, {1, 0, 0, 0, 1, 1},
       {0xFFFFFFFF, 0xFF000000, 0xFF000000, 0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF}, true},
      {"fill order 2, 1 bit, PackBits", kMinIsWhite, {1}, 0, {}, {}, 2, 0, false, true, 3, 2, {1, 0, 0, 0, 1, 1},
       {0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF000000, 0xFF000000}, true},
      {"fill order 2, 4 bits", kGrey, {4}, 0, {}, {}, 2, 0, false, false, 3, 2, {1, 14, 7, 8, 0, 15},
       {0xFF111111, 0xFFEEEEEE, 0xFF777777, 0xFF888888, 0xFF000000, 0xFFFFFFFF}, true},
      // (libtiff refuses tiles of fill order 2)
      {"fill order 2, 4 bits, one tile", kGrey, {4}, 0, {}, {}, 2, 0, true, false, 3, 1, {1, 14, 7},
       {0xFF111111, 0xFFEEEEEE, 0xFF777777}, false},
      {"fill order 2, 8 bits", kGrey, {8}, 0, {}, {}, 2, 0, false, false, 3, 1, {0x01, 0x80, 0x3C},
       {0xFF010101, 0xFF808080, 0xFF3C3C3C}, true},
      {"fill order 2, 16 bits", kGrey, {16}, 0, {}, {}, 2, 0, false, false, 3, 1, {0x12FF, 0x8001, 0xFE00},
       {0xFF121212, 0xFF808080, 0xFFFEFEFE}, true},
      {"fill order 1 said", kGrey, {4}, 0, {}, {}, 1, 0, false, false, 3, 1, {1, 14, 7},
       {0xFF111111, 0xFFEEEEEE, 0xFF777777}, true},
      {"RGBA, associated alpha, 8 bits", kRgb, {8, 8, 8, 8}, 0, {1}, {}, 0, 0, false, false, 3, 2,
       {0x20, 0x10, 0x40, 0x40, 0xFF, 0x80, 0x00, 0xFF, 0, 0, 0, 0, 0x33, 0x66, 0x99, 0xCC, 1, 2, 3, 4,
        0x80, 0x40, 0x20, 0x80},
       {0x408040FF, 0xFFFF8000, 0x00000000, 0xCC4080BF, 0x044080BF, 0x80FF8040}, false},
      {"RGBA, associated alpha, 16 bits", kRgb, {16, 16, 16, 16}, 0, {1}, {}, 0, 0, false, false, 3, 1,
       {0x1000, 0x2000, 0x3000, 0x4000, 0x0080, 0x0100, 0x0180, 0x0200, 0xFFFF, 0x0000, 0x7FFF, 0xFFFF},
       {0x404080BF, 0x024080BF, 0xFFFF007F}, false},
      {"RGB, one BitsPerSample for three samples", kRgb, {8}, 3, {}, {}, 0, 0, false, false, 2, 1,
       {0x10, 0x20, 0x30, 0x40, 0x50, 0x60}, {0xFF102030, 0xFF405060}, true},
      {"grey beside a colour map", kGrey, {8}, 0, {}, {}, 0, 0, false, false, 2, 1, {0x00, 0x80},
       {0xFF000000, 0xFF808080}, true, {B::Short(320, redMap)}},
      {"one sample in planes", kGrey, {8}, 0, {}, {}, 0, 2, false, false, 2, 1, {0x11, 0x22},
       {0xFF111111, 0xFF222222}, true},
      {"unsigned samples said", kRgb, {8, 8, 8}, 0, {}, {1, 1, 1}, 0, 0, false, false, 1, 1, {1, 2, 3},
       {0xFF010203}, true},
      {"floating point, 32 bits", kGrey, {32}, 0, {}, {3}, 0, 0, false, false, 2, 1, {0x3F800000, 0x3F000000},
       kRefused, false},
      {"floating point, 64 bits", kGrey, {32, 32}, 0, {2}, {3}, 0, 0, false, false, 1, 1, {0x3F800000, 0x3F800000},
       kRefused, false},
      {"floating point, 16 bits", kGrey, {16}, 0, {}, {3}, 0, 0, false, false, 2, 1, {0x3C00, 0x3800}, kRefused,
       false},
      {"signed, 8 bits", kGrey, {8}, 0, {}, {2}, 0, 0, false, false, 2, 1, {0x80, 0x7F}, kRefused, false},
      {"signed RGBA, 16 bits", kRgb, {16, 16, 16, 16}, 0, {2}, {2}, 0, 0, false, false, 1, 1, {1, 2, 3, 4},
       kRefused, false},
      {"one floating-point sample", kRgb, {8, 8, 8}, 0, {}, {1, 1, 3}, 0, 0, false, false, 1, 1, {1, 2, 3},
       kRefused, false},
      {"RGB in planes, strips", kRgb, {8, 8, 8}, 0, {}, {}, 0, 2, false, false, 2, 2,
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, kRefused, false},
      {"RGB in planes, tiles", kRgb, {8, 8, 8}, 0, {}, {}, 0, 2, true, false, 2, 2,
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, kRefused, false},
      {"RGBA of 4-bit samples", kRgb, {4, 4, 4, 4}, 0, {2}, {}, 0, 0, false, false, 1, 1, {1, 2, 3, 4}, kRefused,
       false},
      {"RGB of 5, 6 and 5 bits", kRgb, {5, 6, 5}, 0, {}, {}, 0, 0, false, false, 1, 1, {1, 2, 3}, kRefused, false},
      {"grey and alpha of 4 bits", kGrey, {4, 4}, 0, {2}, {}, 0, 0, false, false, 2, 1, {1, 2, 3, 4}, kRefused,
       false},
      {"grey of three samples", kGrey, {8, 8, 8}, 0, {}, {}, 0, 0, false, false, 1, 1, {1, 2, 3}, kRefused, false},
      {"more samples than sizes", kRgb, {8, 8}, 3, {}, {}, 0, 0, false, false, 1, 1, {1, 2, 3}, kRefused, false},
      {"palette and alpha", kPalette, {8, 8}, 0, {2}, {}, 0, 0, false, false, 1, 1, {1, 2}, kRefused, false,
       {B::Short(320, std::vector<uint32_t>(768, 0x8000))}},
      {"YCbCr", 6, {8, 8, 8}, 0, {}, {}, 0, 0, false, false, 2, 1, {1, 2, 3, 4, 5, 6}, kRefused, false},
      {"CIELab", 8, {8, 8, 8}, 0, {}, {}, 0, 0, false, false, 2, 1, {1, 2, 3, 4, 5, 6}, kRefused, false},
      {"transparency mask", 4, {1}, 0, {}, {}, 0, 0, false, false, 8, 1, {1, 0, 1, 0, 1, 0, 1, 0}, kRefused, false},
  };
  testsupport::Scratch dir;
  for (bool bigEndian : {false, true}) {
    for (const SampleCase& c : cases) {
      const std::string what = std::string(c.name) + (bigEndian ? " MM" : " II");
      const std::string file = SampleCaseFile(c, bigEndian);
      ImageTIF img;
      const int loaded = LoadBytes(img, file);
      // A refused layout must leave no pixels and end its info text with the refusal mark.
      if (c.want.empty()) {
        EXPECT_EQ(loaded, 0) << what;
        EXPECT_EQ(img.GetBufferCount(), 0) << what;
        const Text info = img.GetInfoText(), refused = T("　未サポート");
        EXPECT_TRUE(info.size() >= refused.size() && info.substr(info.size() - refused.size()) == refused) << what;
        continue;
      }
      ASSERT_EQ(loaded, 1) << what;
      ExpectPicture(img, c.want, c.width, c.height, what);
      // The file is written to disk only for libtiff, which decodes from a path, and only for
      // layouts libtiff is known to read.
      if (!c.libtiffReads) continue;
      dir.Write("layout.tif", file);
      std::vector<uint32_t> reference;
      uint32_t w = 0, h = 0;
      ASSERT_TRUE(tifftest::DecodeWithLibtiff(dir.Join("layout.tif"), 0, reference, w, h)) << what;
      EXPECT_EQ(reference, c.want) << what << ": libtiff";
    }
  }
}

TEST(ImageTIF, APageOfSamplesNotReadLeavesTheNextOneShown) {
  // Page 0: floating-point grey; page 1: SmallGrey's picture.
  B b(false);
  const uint32_t floats = b.Add(std::string("\x00\x00\x80\x3F\x00\x00\x00\x3F", 8));
  const uint32_t grey = b.Add(std::string("\x10\x20\x30\x40", 4));
  // The second directory is added first so that the first can name its offset as its next
  // directory. With no RowsPerStrip, the whole picture is one strip.
  const uint32_t second = b.AddIfd({B::Short(256, {2}), B::Short(257, {2}), B::Short(258, {8}), B::Short(262, {1}),
                                    B::Long(273, {grey}), B::Long(279, {4})});
  // Page 0 declares floating-point 32-bit samples with SampleFormat 3. The reader must refuse that
  // page without failing the file.
  b.SetFirst(b.AddIfd({B::Short(256, {2}), B::Short(257, {1}), B::Short(258, {32}), B::Short(262, {1}),
                       B::Long(273, {floats}), B::Long(279, {8}), B::Short(339, {3})},
                      second));
  ImageTIF img;
  ASSERT_EQ(LoadBytes(img, b.bytes()), 1);
  EXPECT_EQ(img.GetFirstReadable(), 1);
  EXPECT_EQ(img.GetPixels(), kSmallGrey);
  ASSERT_EQ(img.SelectPage(0), 1);
  EXPECT_EQ(img.GetLoadResult(), 0);
  EXPECT_EQ(img.GetBufferCount(), 0);
}

// SmallGrey's info text and the listing of its directory, in both byte orders.
TEST(ImageTIF, InfoTextAndTagListing) {
  ImageTIF img;
  ASSERT_EQ(LoadBytes(img, SmallGrey(false)), 1);
  EXPECT_EQ(img.GetPixels(), kSmallGrey);
  EXPECT_EQ(img.GetBitCount(), 8);
  // After the size and depth come the byte order, 42, the first directory's offset 12, one page
  // and eight entries, then the compression and photometric names.
  EXPECT_EQ(img.GetInfoText(), T("　　2 Ｘ 2 　 114 Byte　　8    II    42    12    1    8 無圧縮 (1) 黒が０ (V4,V5,V6) "));
  // One line per entry: the tag in hex, its name padded, the type (3 for SHORT, 4 for LONG), the
  // count and the value, with compression and photometric values named.
  EXPECT_EQ(img.GetExtraText(), T("0100 ImageWidth                 3  1 2 \r\n"
                                  "0101 ImageLength                3  1 2 \r\n"
                                  "0102 BitsPerSample              3  1 8 \r\n"
                                  "0103 Compression                3  1 1 無圧縮     (1)\r\n"
                                  "0106 PhotometricInterpretation  3  1 1 黒が０     (V4,V5,V6) \r\n"
                                  "0111 StripOffsets               4  1 8 \r\n"
                                  "0116 RowsPerStrip               3  1 2 \r\n"
                                  "0117 StripByteCounts            4  1 4 \r\n"));
  // Big-endian: the same picture; a SHORT of count 1 is the first two bytes of its field.
  ImageTIF be;
  // The big-endian file has the same layout, so the same pixels and width entry must come out.
  ASSERT_EQ(LoadBytes(be, SmallGrey(true)), 1);
  EXPECT_EQ(be.GetPixels(), kSmallGrey);
  EXPECT_NE(be.GetExtraText().find(T("0100 ImageWidth                 3  1 2 \r\n")), Text::npos);
  const Text head = T("　　2 Ｘ 2 　 114 Byte　　8    MM    42    12    1    8 ");
  EXPECT_EQ(be.GetInfoText().substr(0, head.size()), head);
}

TEST(ImageTIF, TagNames) {
  const struct {
    uint32_t tag;
    const char* name;
  } cases[] = {
      {254, "NewSubfileType           "}, {262, "PhotometricInterpretation"}, {265, "CenLength                "},
      {277, "SamplePerPixel           "}, {325, "TileByteCounts           "}, {260, "? 0x0104 ?          260  "},
      {314, "? 0x013A ?          314  "}, {321, "? 0x0141 ?               "}, {335, "? 0x014F ?               "},
      {253, "?? 253 ??"},                 {336, "?? 336 ??"},                 {65535, "?? 65535 ??"},
  };
  for (const auto& c : cases) EXPECT_EQ(TiffTagName(c.tag), T(c.name)) << c.tag;
}

// DecodePackBits replaces what the output held, 9 9 here, and reports the input bytes consumed.
// With a limit of 4 it stops after the run of four, having used 2 bytes.
TEST(ImageTIF, PackBits) {
  const struct {
    const char* name;
    std::vector<uint8_t> in;
    uint64_t limit;
    std::vector<uint8_t> out;
    size_t used;
  } cases[] = {
      {"a run of three", {0xFE, 0xAA}, UINT64_MAX, {0xAA, 0xAA, 0xAA}, 2},
      {"a literal of three", {0x02, 1, 2, 3}, UINT64_MAX, {1, 2, 3}, 4},
      {"-128 is skipped", {0x80, 0x00, 5}, UINT64_MAX, {5}, 3},
      {"a literal cut by the end", {0x05, 1, 2}, UINT64_MAX, {1, 2}, 3},
      {"a run without its byte", {0xFF}, UINT64_MAX, {}, 1},
      {"stops at the limit", {0x81, 7, 0x02, 1, 2, 3}, 4, {7, 7, 7, 7}, 2},
  };
  for (const auto& c : cases) {
    Bytes out = {9, 9};
    size_t used = 0;
    // Every case returns 1, even a literal or run cut short by the end of the input.
    EXPECT_EQ(DecodePackBits(out, c.in, c.limit, &used), 1);
    EXPECT_EQ(out, Bytes(c.out.begin(), c.out.end())) << c.name;
    EXPECT_EQ(used, c.used) << c.name;
  }
}

// Entry values in their field or at their offset, in both byte orders, for
// the types the reader takes; libtiff reads the same bytes as the reference.
TEST(ImageTIF, ValuesInTheirFieldOrAtTheirOffset) {
  // Nine bytes, one grey 3 x 3 picture, split into strips differently by each case.
  const std::string pixels = "\x01\x02\x03\x04\x05\x06\x07\x08\x09";  // 3 x 3 grey
  struct Case {
    const char* name;
    // The entries of a 3 x 3 picture whose rows start at `at` (one offset per row).
    std::vector<B::Entry> (*entries)(uint32_t at);
  };
  // Values of four bytes or fewer sit in the entry's field; longer ones sit at an offset. Two
  // SHORTs take 4 bytes and stay inline, while two LONGs (8 bytes) and three SHORTs (6 bytes) are
  // stored at their offset.
  const Case cases[] = {
      {"two SHORT offsets and counts inline",
       [](uint32_t at) {
         return std::vector<B::Entry>{B::Short(256, {3}), B::Short(257, {3}), B::Short(258, {8}),
                                      B::Short(262, {1}), B::Short(273, {at, at + 6}), B::Short(278, {2}),
                                      B::Short(279, {6, 3})};
       }},
      {"two LONG offsets and counts at their offset",
       [](uint32_t at) {
         return std::vector<B::Entry>{B::Long(256, {3}), B::Long(257, {3}), B::Short(258, {8}),
                                      B::Short(262, {1}), B::Long(273, {at, at + 6}), B::Long(278, {2}),
                                      B::Long(279, {6, 3})};
       }},
      {"three SHORT offsets at their offset, LONG counts",
       [](uint32_t at) {
         return std::vector<B::Entry>{B::Short(256, {3}), B::Short(257, {3}), B::Short(258, {8}),
                                      B::Short(262, {1}), B::Short(273, {at, at + 3, at + 6}), B::Short(278, {1}),
                                      B::Long(279, {3, 3, 3})};
       }},
      {"one LONG offset, one SHORT count, sizes as BYTE",
       [](uint32_t at) {
         // Without RowsPerStrip the single strip holds all 9 bytes. Width and height as BYTE must
         // be read as well as SHORT or LONG.
         return std::vector<B::Entry>{B::Byte(256, {3}), B::Byte(257, {3}), B::Short(258, {8}),
                                      B::Short(262, {1}), B::Long(273, {at}), B::Short(279, {9})};
       }},
  };
  testsupport::Scratch dir;
  for (bool bigEndian : {false, true}) {
    for (const Case& c : cases) {
      B b(bigEndian);
      const uint32_t at = b.Add(pixels);
      b.SetFirst(b.AddIfd(c.entries(at)));
      dir.Write("values.tif", b.bytes());
      std::vector<uint32_t> want;
      uint32_t w = 0, h = 0;
      const std::string what = std::string(c.name) + (bigEndian ? " MM" : " II");
      // Libtiff decodes the same bytes, and its result is the reference the reader must match.
      ASSERT_TRUE(tifftest::DecodeWithLibtiff(dir.Join("values.tif"), 0, want, w, h)) << what;
      ImageTIF img;
      ASSERT_EQ(LoadBytes(img, b.bytes()), 1) << what;
      ExpectPicture(img, want, w, h, what);
    }
  }
  // RGB whose BitsPerSample 8, 8, 8 lies at its offset.
  for (bool bigEndian : {false, true}) {
    B b(bigEndian);
    const uint32_t at = b.Add("\x10\x20\x30\x40\x50\x60");
    // Three SHORTs take 6 bytes, so BitsPerSample is at an offset here. The reader must fetch all
    // three sizes to report 24 bits.
    b.SetFirst(b.AddIfd({B::Short(256, {2}), B::Short(257, {1}), B::Short(258, {8, 8, 8}), B::Short(262, {2}),
                         B::Long(273, {at}), B::Short(277, {3}), B::Long(279, {6})}));
    ImageTIF img;
    ASSERT_EQ(LoadBytes(img, b.bytes()), 1);
    EXPECT_EQ(img.GetBitCount(), 24);
    EXPECT_EQ(img.GetPixels(), (std::vector<uint32_t>{0xFF102030, 0xFF405060}));
  }
}

TEST(ImageTIF, OnlyTheBytesOfAShortAreItsValue) {
  // The two bytes after a SHORT of count 1 are padding: junk there changes nothing.
  for (bool bigEndian : {false, true}) {
    std::string file = SmallGrey(bigEndian);
    const uint32_t width = tifftest::FindEntry(file, 256);
    // The value field starts 8 bytes into the entry. A count-1 SHORT uses the first two bytes, so
    // these last two are padding that the width must ignore.
    file[width + 10] = '\x7F';
    file[width + 11] = '\x01';
    ImageTIF img;
    ASSERT_EQ(LoadBytes(img, file), 1);
    EXPECT_EQ(img.GetWidth(), 2);
    EXPECT_EQ(img.GetPixels(), kSmallGrey);
  }
}

TEST(ImageTIF, SixteenBitSamplesKeepTheirHighByteInEitherOrder) {
  for (bool bigEndian : {false, true}) {
    B b(bigEndian);
    // One pixel of 48 bits: red 0x12FF, green 0x3480, blue 0x567F, written in the file's order.
    std::string px;
    for (uint32_t v : {0x12FFu, 0x3480u, 0x567Fu}) {
      // Each 16-bit sample in the file's own order. The reader must take its high byte, not its
      // first byte.
      px += static_cast<char>(bigEndian ? v >> 8 : v);
      px += static_cast<char>(bigEndian ? v : v >> 8);
    }
    const uint32_t at = b.Add(px);
    b.SetFirst(b.AddIfd({B::Short(256, {1}), B::Short(257, {1}), B::Short(258, {16, 16, 16}), B::Short(262, {2}),
                         B::Long(273, {at}), B::Long(279, {6})}));
    ImageTIF img;
    ASSERT_EQ(LoadBytes(img, b.bytes()), 1);
    // High bytes are kept without rounding: 0x12FF gives 0x12, 0x3480 gives 0x34 and 0x567F gives
    // 0x56.
    EXPECT_EQ(img.GetPixels(), std::vector<uint32_t>{0xFF123456}) << bigEndian;
  }
}

// SmallGrey with entries replaced or added (changes) and taken out (removed).
std::string SmallGreyWith(const std::vector<B::Entry>& changes, const std::vector<uint16_t>& removed = {}) {
  // SmallGrey rebuilt little-endian without its Compression entry, which leaves the data
  // uncompressed by default.
  B b(false);
  const uint32_t data = b.Add(std::string("\x10\x20\x30\x40", 4));
  std::vector<B::Entry> entries;
  for (const B::Entry& e : {B::Short(256, {2}), B::Short(257, {2}), B::Short(258, {8}), B::Short(262, {1}),
                            B::Long(273, {data}), B::Short(278, {2}), B::Long(279, {4})}) {
    if (std::find(removed.begin(), removed.end(), e.tag) == removed.end()) entries.push_back(e);
  }
  for (const B::Entry& c : changes) {
    // A change with an existing tag replaces that entry, any other change is appended, and the
    // sort below restores tag order.
    auto same = std::find_if(entries.begin(), entries.end(), [&](const B::Entry& e) { return e.tag == c.tag; });
    if (same != entries.end()) {
      *same = c;
    } else {
      entries.push_back(c);
    }
  }
  std::sort(entries.begin(), entries.end(), [](const B::Entry& a, const B::Entry& c) { return a.tag < c.tag; });
  b.SetFirst(b.AddIfd(entries));
  return b.bytes();
}

// A chain of count empty directories, 6 bytes each, after an 8-byte header.
std::string EmptyDirectories(uint32_t count) {
  // Each empty directory is a 2-byte count and a 4-byte next offset, placed at 8 + 6i. Three of
  // them sit at 8, 14 and 20, and the last has next offset 0.
  B b(false);
  for (uint32_t i = 0; i < count; ++i) b.AddIfd({}, i + 1 < count ? 8 + 6 * (i + 1) : 0);
  b.SetFirst(8);
  return b.bytes();
}

// Every case must fail with no buffer. cannotRead tells whether the file got as far as a directory
// the reader refuses (refusal mark) or was turned away before one.
TEST(ImageTIF, HostileFilesAreRefused) {
  struct Case {
    const char* name;
    std::string file;
    bool cannotRead;  // the info text ends with "　未サポート"
  };
  const uint32_t kHuge = 0x40000001;  // times 4 is 4 in 32 bits
  std::string noDirectory = SmallGrey(false);
  // The first directory's offset becomes 0.
  noDirectory[4] = noDirectory[5] = noDirectory[6] = noDirectory[7] = 0;
  std::string pastTheFile = SmallGrey(false);
  // The offset's low byte becomes 0x7F, pointing to 127 in a 114-byte file.
  pastTheFile[4] = '\x7F';
  std::string runsPast = SmallGrey(false);
  // The entry count sits at the directory's start, offset 12.
  Put16At(runsPast, 12, 500);  // 500 entries in a 114-byte file
  std::string mi = SmallGrey(false);
  // 'M' followed by 'I' names no byte order.
  mi[0] = 'M';
  const Case cases[] = {
      {"empty", "", false},
      {"MI", mi, false},
      {"no directory", noDirectory, false},
      {"directory past the file", pastTheFile, false},
      {"entries run past the file", runsPast, false},
      {"StripOffsets count x 4 past 32 bits", SmallGreyWith({B::Raw(273, 4, kHuge, 8)}), true},
      {"StripByteCounts count x 4 past 32 bits", SmallGreyWith({B::Raw(279, 4, kHuge, 8)}), true},
      {"BitsPerSample count x 2 past 32 bits", SmallGreyWith({B::Raw(258, 3, 0x80000001, 8)}), true},
      {"ColorMap count x 2 past 32 bits", SmallGreyWith({B::Raw(320, 3, 0x80000003, 8)}), true},
      {"strip offset past the file", SmallGreyWith({B::Long(273, {8, 5000}), B::Long(279, {2, 2})}), true},
      {"strip past the end", SmallGreyWith({B::Long(273, {8, 10}), B::Long(279, {2, 200})}), true},
      {"one strip whose byte count passes the file", SmallGreyWith({B::Long(279, {400})}), true},
      {"offsets neither SHORT nor LONG", SmallGreyWith({B::Byte(273, {8, 10}), B::Long(279, {2, 2})}), true},
      {"byte counts neither SHORT nor LONG", SmallGreyWith({B::Long(273, {8, 10}), B::Byte(279, {2, 2})}), true},
      {"rows per strip 0", SmallGreyWith({B::Short(278, {0})}), true},
      {"tile width 0", SmallGreyWith({B::Short(322, {0}), B::Short(323, {16}), B::Long(324, {8})}), true},
      {"tile length 0", SmallGreyWith({B::Short(322, {16}), B::Short(323, {0}), B::Long(324, {8})}), true},
      {"beyond the pixel budget", SmallGreyWith({B::Long(256, {100000}), B::Long(257, {100000})}), true},
      {"more pixels than the file holds", SmallGreyWith({B::Long(257, {5000})}), true},
      {"width 0", SmallGreyWith({B::Short(256, {0})}), true},
      {"no strip offsets", SmallGreyWith({}, {273}), true},
      {"a strip table without strips", SmallGreyWith({B::Long(273, {})}), true},
      // 24 bits, 1 x 1: the second strip finds the picture full.
      {"more strip data than pixels",
       SmallGreyWith({B::Short(256, {1}), B::Short(257, {1}), B::Short(258, {8, 8, 8}), B::Long(273, {8, 8}),
                      B::Long(279, {3, 3})}),
       true},
      {"empty directories only", EmptyDirectories(3), true},
  };
  // Both the buffer count and the load result must show that nothing was kept from a refused file.
  for (const Case& c : cases) {
    ImageTIF img;
    EXPECT_EQ(LoadBytes(img, c.file), 0) << c.name;
    EXPECT_EQ(img.GetBufferCount(), 0) << c.name;
    EXPECT_EQ(img.GetLoadResult(), 0) << c.name;
    const Text info = img.GetInfoText();
    EXPECT_EQ(info.size() >= 6 && info.substr(info.size() - 6) == T("　未サポート"), c.cannotRead)
        << c.name;
  }
}

TEST(ImageTIF, TilesNeedTheirSizes) {
  // 16 x 16 tiles of a 2 x 2 picture, one tile.
  B b(false);
  // One 16 x 16 tile of 8-bit 0x55 samples, of which the 2 x 2 picture uses only its top-left
  // corner.
  const uint32_t tile = b.Add(std::string(256, '\x55'));
  auto file = [&](uint32_t tw, uint32_t tl) {
    // Each call copies the builder, so every file holds the tile and only its own directory.
    B f = b;
    f.SetFirst(f.AddIfd({B::Short(256, {2}), B::Short(257, {2}), B::Short(258, {8}), B::Short(262, {1}),
                         B::Short(322, {tw}), B::Short(323, {tl}), B::Long(324, {tile}), B::Long(325, {256})}));
    return f.bytes();
  };
  ImageTIF img;
  EXPECT_EQ(LoadBytes(img, file(16, 16)), 1);
  EXPECT_EQ(img.GetPixels(), std::vector<uint32_t>(4, 0xFF555555));
  EXPECT_NE(img.GetInfoText().find(T("　Tile 16 Ｘ 16")), Text::npos);
  // A tile side of 0 must be refused, or tiles could not be counted across the picture.
  for (auto [tw, tl] : {std::pair{0u, 16u}, std::pair{16u, 0u}}) {
    EXPECT_EQ(LoadBytes(img, file(tw, tl)), 0) << tw << "x" << tl;
    EXPECT_EQ(img.GetBufferCount(), 0);
  }
}

TEST(ImageTIF, UnsupportedDepthsAreNamed) {
  for (bool tiled : {false, true}) {
    B b(false);
    // 2 bits per sample is a depth the reader does not load, in strips and in one tile of 16 x 16
    // x 2 / 8 = 64 bytes.
    const uint32_t data = b.Add(std::string(256, '\x1B'));
    std::vector<B::Entry> entries = {B::Short(256, {2}), B::Short(257, {2}), B::Short(258, {2}), B::Short(262, {1})};
    if (tiled) {
      for (const B::Entry& e : {B::Short(322, {16}), B::Short(323, {16}), B::Long(324, {data}), B::Long(325, {64})})
        entries.push_back(e);
    } else {
      entries.push_back(B::Long(273, {data}));
    }
    b.SetFirst(b.AddIfd(entries));
    ImageTIF img;
    EXPECT_EQ(LoadBytes(img, b.bytes()), 0) << tiled;
    EXPECT_EQ(img.GetBufferCount(), 0);
    const Text note = T("　この色数は未サポート");
    const Text info = img.GetInfoText();
    // The note ends the info text and also stands on a line of its own in the extra text.
    EXPECT_EQ(info.substr(info.size() - note.size()), note) << tiled;
    EXPECT_NE(img.GetExtraText().find(T("\r\n") + note + T("\r\n")), Text::npos) << tiled;
  }
}

TEST(ImageTIF, ColourMapsAreHeldToTheirDepth) {
  // A 64-bit pixel with a colour map: no loader of that depth looks it up.
  {
    B b(false);
    // Four 16-bit samples make one 64-bit RGBA pixel; each sample's high byte makes one channel.
    const uint32_t data = b.Add(std::string("\x00\x11\x00\x22\x00\x33\x00\x44", 8));
    b.SetFirst(b.AddIfd({B::Short(256, {1}), B::Short(257, {1}), B::Short(258, {16, 16, 16, 16}),
                         B::Short(262, {2}), B::Long(273, {data}), B::Long(279, {8}),
                         B::Short(320, std::vector<uint32_t>(6, 0xFFFF))}));
    ImageTIF img;
    ASSERT_EQ(LoadBytes(img, b.bytes()), 1);
    EXPECT_EQ(img.GetPixels(), std::vector<uint32_t>{0x44112233});
  }
  // An 8-bit palette whose map holds 2 colours: the indices beyond them are black.
  {
    B b(false);
    // Indices 0, 1, 2 and 255 into a map of six entries, that is red, green and blue tables of two
    // colours each.
    const uint32_t data = b.Add(std::string("\x00\x01\x02\xFF", 4));
    b.SetFirst(b.AddIfd({B::Short(256, {4}), B::Short(257, {1}), B::Short(258, {8}), B::Short(262, {3}),
                         B::Long(273, {data}), B::Long(279, {4}),
                         B::Short(320, {0x1100, 0x2200, 0x3300, 0x4400, 0x5500, 0x6600})}));
    ImageTIF img;
    ASSERT_EQ(LoadBytes(img, b.bytes()), 1);
    // Index 0 takes 0x11, 0x33 and 0x55 from the three tables, and index 1 takes 0x22, 0x44 and
    // 0x66. Indices 2 and 255 fall beyond the map and come out black.
    EXPECT_EQ(img.GetPixels(), (std::vector<uint32_t>{0xFF113355, 0xFF224466, 0xFF000000, 0xFF000000}));
  }
}

TEST(ImageTIF, DirectoryChainsEnd) {
  // Back to itself, and A -> B -> A: each directory read once.
  {
    std::string file = SmallGrey(false);
    const uint32_t ifd = 12;
    B b(false);
    b.bytes() = file;
    // The directory at 12 names itself as the next one, and the chain must still end with a single
    // page.
    b.SetNext(ifd, ifd);
    ImageTIF img;
    ASSERT_EQ(LoadBytes(img, b.bytes()), 1);
    EXPECT_EQ(img.GetPageCount(), 1);
    EXPECT_EQ(img.GetPixels(), kSmallGrey);
    // A 1 x 1 page whose pixel is the byte at 8, 0x10. Its next offset points back to the first
    // directory, making A → B → A.
    const uint32_t second = b.AddIfd({B::Short(256, {1}), B::Short(257, {1}), B::Short(258, {8}),
                                      B::Short(262, {1}), B::Long(273, {8}), B::Long(279, {1})},
                                     ifd);
    b.SetNext(ifd, second);
    ASSERT_EQ(LoadBytes(img, b.bytes()), 1);
    EXPECT_EQ(img.GetPageCount(), 2);
    ASSERT_EQ(img.SelectPage(1), 1);
    EXPECT_EQ(img.GetPixels(), std::vector<uint32_t>{0xFF101010});
    // A next offset past the file ends the chain.
    b.SetNext(ifd, 0x7FFFFFF0);
    ASSERT_EQ(LoadBytes(img, b.bytes()), 1);
    EXPECT_EQ(img.GetPageCount(), 1);
  }
  // At most kMaxTiffPages directories.
  {
    ImageTIF img;
    // kMaxTiffPages plus 100 chained directories; the header pass stops counting at the limit.
    EXPECT_EQ(ReadHeaderOf(img, EmptyDirectories(kMaxTiffPages + 100)), 1);
    EXPECT_EQ(img.GetPageCount(), static_cast<int>(kMaxTiffPages));
  }
  // Directories that overlap every 4 bytes (each the 2 zero bytes of the
  // last one's next offset): no more than 6-byte directories side by side.
  {
    // 600 four-byte cells. Each holds a zero entry count and the low half of the next offset, and
    // the next cell's zero count serves as the high half. The reader must allow at most (length −
    // 8) / 6 = 400 pages, as if the directories did not overlap.
    const uint32_t length = 8 + 4 * 600;
    B b(false);
    for (uint32_t p = 8; p + 4 <= length; p += 4) {
      b.Put16(p, 0);
      b.Put16(p + 2, p + 4 < length ? p + 4 : 0);
    }
    b.SetFirst(8);
    ImageTIF img;
    EXPECT_EQ(ReadHeaderOf(img, b.bytes()), 1);
    EXPECT_GT(img.GetPageCount(), 100);
    EXPECT_LE(img.GetPageCount(), static_cast<int>((length - 8) / 6));
  }
}

TEST(ImageTIF, StripsThatShareTheirBytesAreReadOnce) {
  // 20000 PackBits strips, every one over the same 20000 bytes that decode to nothing.
  B b(false);
  // A 1000 x 1000 1-bit picture whose 20000 strips all point at the same 20000 no-op bytes. No
  // pixel is ever decoded, so the load must fail and leave no buffer.
  const uint32_t noOps = b.Add(std::string(20000, '\x80'));
  std::vector<uint32_t> offsets(20000, noOps), counts(20000, 20000);
  b.SetFirst(b.AddIfd({B::Short(256, {1000}), B::Short(257, {1000}), B::Short(258, {1}), B::Short(259, {kPackBits}),
                       B::Short(262, {1}), B::Long(273, offsets), B::Long(279, counts)}));
  ImageTIF img;
  EXPECT_EQ(LoadBytes(img, b.bytes()), 0);
  EXPECT_EQ(img.GetBufferCount(), 0);
}

TEST(ImageTIF, StripsOfThePartLayout) {
  // One strip without a byte count runs to the end of the file (its
  // directory included); the loader stops at the pixel count.
  {
    // No StripByteCounts entry is written, so the strip's byte count comes from the rest of the
    // file.
    B b(false);
    const uint32_t data = b.Add(std::string("\x10\x20\x30\x40", 4));
    b.SetFirst(b.AddIfd({B::Short(256, {2}), B::Short(257, {2}), B::Short(258, {8}), B::Short(262, {1}),
                         B::Long(273, {data})}));
    ImageTIF img;
    ASSERT_EQ(LoadBytes(img, b.bytes()), 1);
    EXPECT_EQ(img.GetPixels(), kSmallGrey);
  }
  // Fewer byte counts than strips: the strips that have one are read.
  {
    ImageTIF img;
    // Two offsets meet SmallGrey's single byte count of 4, so the first strip alone supplies all
    // four pixels.
    ASSERT_EQ(LoadBytes(img, SmallGreyWith({B::Long(273, {8, 10})})), 1);  // one byte count: 4
    EXPECT_EQ(img.GetPixels(), kSmallGrey);
  }
}

// LoadFile reads headers only: page 0's size and depth, the number of directories and a listing of
// every entry, with no pixels and no decoded pages.
TEST(ImageTIF, HeaderModeReadsTheFirstPageAndListsEveryDirectory) {
  testsupport::Scratch dir;
  const std::vector<Layout> pages = {{6, 4, 8, 1, kGrey, kNone, 0}, {5, 3, 8, 3, kRgb, kNone, 0},
                                     {9, 2, 1, 1, kGrey, kNone, 0}};
  ASSERT_TRUE(tifftest::WriteTiff(dir.Join("three.TIFF"), false, pages, 1));
  Image img;
  EXPECT_EQ(img.LoadFile(T(dir.Join("three.TIFF"))), 1);
  EXPECT_EQ(img.GetWidth(), 6);
  EXPECT_EQ(img.GetHeight(), 4);
  EXPECT_EQ(img.GetBitCount(), 8);
  EXPECT_EQ(img.GetBufferCount(), 0);
  EXPECT_EQ(img.GetPageCount(), 3);
  EXPECT_TRUE(img.GetPages().empty());
  const Text extra = img.GetExtraText();
  size_t lines = 0, widths = 0;
  for (size_t at = 0; (at = extra.find(T("\r\n"), at)) != Text::npos; at += 2) ++lines;
  for (size_t at = 0; (at = extra.find(T("0100 ImageWidth"), at)) != Text::npos; ++at) ++widths;
  // Each entry of every directory takes one line, so the line count equals the entry count, and
  // each of the three directories lists its ImageWidth once.
  EXPECT_EQ(lines, static_cast<size_t>(img.GetEntryCount()));
  EXPECT_EQ(widths, 3u);
  const Text info = img.GetInfoText();
  EXPECT_EQ(info.substr(0, 4), T("　　6 "));
  EXPECT_NE(info.find(T("    II    42    ")), Text::npos);
  // In the info text, the page count 3 is followed by the total entry count and then page 0's
  // compression and photometric names.
  EXPECT_NE(info.find(T("    3    ") + ToText(img.GetEntryCount()) + T(" 無圧縮 (1) 黒が０")), Text::npos);
}

TEST(ImageTIF, ForeignExtensionsAreProbedAndWritingIsRefused) {
  testsupport::Scratch dir;
  // A big-endian TIFF under the .dat extension; the content probes must find the TIFF reader.
  dir.Write("scan.dat", SmallGrey(true));
  Image img;
  ASSERT_EQ(img.SerializeFile(false, T(dir.Join("scan.dat"))), 1);
  EXPECT_EQ(img.GetPixels(), kSmallGrey);
  EXPECT_TRUE(img.HasOwnReader(T("tiff")));
  EXPECT_FALSE(img.HasOwnWriter(T("tif")));

  testsupport::RecordingUiHost host;
  host.main_window = true;
  plat::ScopedUiHost scoped(&host);
  plat::FakeClock clock;
  plat::ScopedClock fake(&clock);
  // Writing TIFF is refused: the result is 0, the file is left empty, and an alert says so while a
  // main window exists.
  EXPECT_EQ(img.SerializeFile(true, T(dir.Join("out.tif"))), 0);
  EXPECT_EQ(dir.Read("out.tif"), "");
  ASSERT_FALSE(host.Only("title").empty());
  EXPECT_NE(host.Only("title")[0].find("ＴＩＦ形式の出力はサポートしていません　ファイルサイズは０になります"),
            std::string::npos);
}

}  // namespace

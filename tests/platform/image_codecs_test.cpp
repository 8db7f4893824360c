/*
 * Checks plat::DecodePicture, plat::EncodePicture and plat::CodecStatusCode against pictures whose
 * pixels are 32-bit values with alpha in the top byte, then red, green and blue. Inputs come three
 * ways: pictures encoded by EncodePicture and decoded back; TIFFs that libtiff writes through
 * WriteTiff under a TiffLayout, compared with computed pixels or with libtiff's own scanline
 * reading; and files built byte by byte (PngRow, PngHeader, GifHeader, JpegHeader, TiffHeader) to
 * test size checks, colour handling and broken input. Every decode passes the same kBudget, and
 * the Decode and Encode helpers record an unexpected status as a failure but still return what
 * they got. WriteTiff and LibtiffSamples each use one fixed file name in the temporary directory,
 * so each call overwrites the file of the call before.
 */
#include "platform/image_codecs.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// Budget passed to every DecodePicture call: 2^28 = 268,435,456. The PNG header cases sit on both
// sides of it: 17000 x 17000 = 289,000,000 is above, and 10000 x 10000 = 100,000,000 is below.
constexpr uint64_t kBudget = uint64_t{1} << 28;

// A 4 x 3 picture with a few colours; alpha as given.
plat::CodecPicture Sample(bool alpha) {
  plat::CodecPicture p;
  p.width = 4;
  p.height = 3;
  p.bitCount = alpha ? 32 : 24;
  // Each pixel takes one of four colours in turn and has its red byte flipped by i << 16. The four
  // greens all differ and i stays below 256, so no two of the 12 pixels are equal.
  const uint32_t colours[] = {0xFF102030, 0xFFFFFFFF, 0xFF000000, 0xFFC08040};
  for (uint32_t i = 0; i < 12; ++i) {
    uint32_t v = colours[i % 4] ^ (i << 16);
    // With alpha, pixels 0, 5 and 10 lose full opacity: pixel 0 gets alpha 0 and the others 0x80.
    // E.g. i = 5: 0xFFFFFFFF ^ 0x50000 = 0xFFFAFFFF becomes 0x80FAFFFF. Pixel 0 keeps its colour
    // 0x102030 under alpha 0, and the tiff case expects that colour back.
    if (alpha && i % 5 == 0) v = (v & 0x00FFFFFF) | (i == 0 ? 0 : 0x80000000u);
    p.pixels.push_back(v);
  }
  return p;
}

// Decodes with kBudget and expects the status want (kOk by default), printing the decoder's reason
// on a mismatch. The picture is returned whatever the status, so callers can check that it stays
// empty on failure.
plat::CodecPicture Decode(const std::vector<uint8_t>& bytes, plat::CodecStatus want = plat::CodecStatus::kOk) {
  plat::CodecPicture p;
  std::string why;
  EXPECT_EQ(plat::DecodePicture(bytes.data(), bytes.size(), kBudget, p, why), want) << why;
  return p;
}

// Encodes p in the format named by ext and writes alpha only when alpha is set. Expects kOk; on
// failure the result is whatever EncodePicture left in out.
std::vector<uint8_t> Encode(const plat::CodecPicture& p, bool alpha, const char* ext) {
  std::vector<uint8_t> out;
  std::string why;
  EXPECT_EQ(plat::EncodePicture(p, alpha, ext, out, why), plat::CodecStatus::kOk) << ext << ": " << why;
  return out;
}

// The same pixels with alpha forced to 0xFF, which is what comes back from a format or mode that
// drops alpha.
std::vector<uint32_t> Opaque(std::vector<uint32_t> v) {
  for (uint32_t& x : v) x |= 0xFF000000u;
  return v;
}

TEST(ImageCodecs, LosslessRoundTrips) {
  const plat::CodecPicture alpha = Sample(true), opaque = Sample(false);
  // One encode and decode round trip: the extension and alpha flag passed to Encode, the input,
  // the bit count the decoder must report, and the pixels expected back, compared byte by byte
  // within tolerance.
  struct Case {
    const char* ext;
    bool withAlpha;
    const plat::CodecPicture* in;
    int bitCount;
    std::vector<uint32_t> want;
    int tolerance;
  };
  // GIF drops alpha and reports 8 bits; the sample's 12 colours fit in its palette, so the opaque
  // pixels are expected back exactly.
  const Case cases[] = {
      {"png", true, &alpha, 32, alpha.pixels, 0},
      {"png", false, &alpha, 24, Opaque(alpha.pixels), 0},
      {"gif", true, &alpha, 8, Opaque(alpha.pixels), 0},  // GIF has no alpha channel
      {"tif", false, &opaque, 24, opaque.pixels, 0},
      {"tiff", true, &alpha, 32, alpha.pixels, 0},  // unassociated alpha: colours as written, even at alpha 0
  };
  // Every case has tolerance 0, so all four bytes of every pixel must match. Checking byte by byte
  // reports a failure for each channel that differs.
  for (const Case& c : cases) {
    const plat::CodecPicture back = Decode(Encode(*c.in, c.withAlpha, c.ext));
    EXPECT_EQ(back.width, 4u) << c.ext;
    EXPECT_EQ(back.height, 3u) << c.ext;
    EXPECT_EQ(back.bitCount, c.bitCount) << c.ext;
    ASSERT_EQ(back.pixels.size(), c.want.size()) << c.ext;
    for (size_t i = 0; i < c.want.size(); ++i)
      for (int shift = 0; shift < 32; shift += 8)
        EXPECT_NEAR(static_cast<int>(back.pixels[i] >> shift & 0xFF), static_cast<int>(c.want[i] >> shift & 0xFF),
                    c.tolerance)
            << c.ext << " alpha " << c.withAlpha << " pixel " << i;
  }
}

// How a test TIFF is laid out; libtiff writes it (WriteTiff).
struct TiffLayout {
  // Picture size in pixels; WriteTiff reads its samples as w x h pixels of spp samples each.
  uint32_t w = 1, h = 1;
  // Bits per sample. WriteTiff copies only one or two bytes per sample, so 8 or 16.
  uint16_t bps = 8;
  // Samples per pixel, colour first. Any beyond the colour count (3 for RGB, otherwise 1) are
  // declared as extra samples.
  uint16_t spp = 1;
  uint16_t photometric = PHOTOMETRIC_MINISBLACK;
  uint16_t alphaKind = EXTRASAMPLE_UNSPECIFIED;  // the first extra sample's kind; the others unspecified
  // With PLANARCONFIG_SEPARATE, each sample is written as its own plane.
  uint16_t planar = PLANARCONFIG_CONTIG;
  uint32_t tile = 0;  // the side of square tiles; 0: one strip
  // Opens the file with libtiff's 'b' mode instead of 'l'. WithTag only finds tags in
  // little-endian files.
  bool bigEndian = false;
  uint16_t compression = COMPRESSION_NONE;
  uint16_t orientation = ORIENTATION_TOPLEFT;
};

// The colour map of palette pictures (8 bits): entry i is red i, green
// 255 - i, blue i / 2, in libtiff's 16-bit form.
struct PaletteColours : std::array<uint16_t, 256> {
  // Stores of(i) * 257, which spreads 0..255 over the 0..65535 range of a libtiff colour map: 255
  // becomes 65535 and 128 becomes 32896.
  explicit PaletteColours(uint32_t (*of)(uint32_t)) {
    for (uint32_t i = 0; i < 256; ++i) (*this)[i] = static_cast<uint16_t>(of(i) * 257);
  }
};
// The three channels of the one colour map that WriteTiff gives every palette file; the palette
// test computes its expected pixels from the same formulas.
const PaletteColours kPaletteRed([](uint32_t i) { return i; });
const PaletteColours kPaletteGreen([](uint32_t i) { return 255 - i; });
const PaletteColours kPaletteBlue([](uint32_t i) { return i / 2; });

// A TIFF of the samples (spp per pixel, rows as stored, 8 or 16 bits each).
std::vector<uint8_t> WriteTiff(const TiffLayout& l, const std::vector<uint16_t>& samples) {
  // Every call writes, reads back and leaves this same temporary file, so calls must not overlap.
  const std::string path = (std::filesystem::temp_directory_path() / "written.tif").string();
  TIFF* t = TIFFOpen(path.c_str(), l.bigEndian ? "wb" : "wl");
  EXPECT_NE(t, nullptr);
  if (!t) return {};
  // Samples beyond the colour ones become TIFF extra samples, and only the first gets alphaKind.
  // E.g. RGB with spp 4 gives one extra sample of alphaKind; grey with spp 3 gives two, the second
  // unspecified.
  const uint16_t colours = l.photometric == PHOTOMETRIC_RGB ? 3 : 1;
  std::vector<uint16_t> kinds(l.spp > colours ? l.spp - colours : 0, EXTRASAMPLE_UNSPECIFIED);
  if (!kinds.empty()) kinds[0] = l.alphaKind;
  // The && chain stops at the first TIFFSetField that fails, leaving ok false, so no pixel data is
  // written. Palette files also get the colour map. The file is laid out either in square tiles of
  // side tile or in one strip holding all h rows.
  bool ok = TIFFSetField(t, TIFFTAG_IMAGEWIDTH, l.w) && TIFFSetField(t, TIFFTAG_IMAGELENGTH, l.h) &&
            TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, l.bps) && TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, l.spp) &&
            TIFFSetField(t, TIFFTAG_PHOTOMETRIC, l.photometric) && TIFFSetField(t, TIFFTAG_PLANARCONFIG, l.planar) &&
            TIFFSetField(t, TIFFTAG_COMPRESSION, l.compression) &&
            TIFFSetField(t, TIFFTAG_ORIENTATION, l.orientation) &&
            (kinds.empty() || TIFFSetField(t, TIFFTAG_EXTRASAMPLES, kinds.size(), kinds.data())) &&
            (l.photometric != PHOTOMETRIC_PALETTE ||
             TIFFSetField(t, TIFFTAG_COLORMAP, kPaletteRed.data(), kPaletteGreen.data(), kPaletteBlue.data())) &&
            (l.tile ? TIFFSetField(t, TIFFTAG_TILEWIDTH, l.tile) && TIFFSetField(t, TIFFTAG_TILELENGTH, l.tile)
                    : TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, l.h));
  // A plane holds perPlane samples of each pixel: all spp when contiguous, one per plane when
  // separate. E.g. separate RGBA gives 4 planes of 1 sample.
  const uint16_t planes = l.planar == PLANARCONFIG_SEPARATE ? l.spp : 1, perPlane = l.spp / planes;
  // Each block written is side rows of across pixels: a tile x tile tile, or one full-width
  // scanline when in a strip.
  const uint32_t side = l.tile ? l.tile : 1, across = l.tile ? l.tile : l.w;
  const size_t bytes = l.bps / 8;
  // Sized for one whole block; e.g. a 16-pixel tile of 2 samples of 8 bits is 16 * 16 * 2 * 1 =
  // 512 bytes.
  std::vector<uint8_t> block(size_t{across} * side * perPlane * bytes);
  for (uint16_t s = 0; ok && s < planes; ++s)
    for (uint32_t y0 = 0; ok && y0 < l.h; y0 += side)
      for (uint32_t x0 = 0; ok && x0 < l.w; x0 += across) {
        // Cleared for every block, so the parts of a tile lying past the right or bottom edge are
        // written as zeros and not as the previous tile's samples.
        std::fill(block.begin(), block.end(), 0);
        for (uint32_t y = y0; y < std::min(l.h, y0 + side); ++y)
          for (uint32_t x = x0; x < std::min(l.w, x0 + across); ++x)
            for (uint16_t k = 0; k < perPlane; ++k) {
              // The input samples are always interleaved by pixel; plane s takes samples s *
              // perPlane to s * perPlane + perPlane - 1 of each pixel.
              const uint16_t v = samples[(size_t{y} * l.w + x) * l.spp + s * perPlane + k];
              // Offset of sample k of pixel (x, y) within the block, counted from the block's
              // top-left pixel (x0, y0).
              const size_t at = ((size_t{y - y0} * across + (x - x0)) * perPlane + k) * bytes;
              // 16-bit samples are copied in the host's byte order, the order libtiff expects in
              // its write buffers.
              if (bytes == 2)
                std::memcpy(&block[at], &v, 2);
              else
                block[at] = static_cast<uint8_t>(v);
            }
        // TIFFWriteTile reports -1 on failure and TIFFWriteScanline returns 1 on success. Either
        // failure ends all three loops through ok.
        ok = l.tile ? TIFFWriteTile(t, block.data(), x0, y0, 0, s) >= 0 : TIFFWriteScanline(t, block.data(), y0, s) == 1;
      }
  // The directory is written only if every field and block succeeded; the file is closed either
  // way before it is read back.
  ok = ok && TIFFWriteDirectory(t);
  TIFFClose(t);
  EXPECT_TRUE(ok);
  // Returns the file's bytes, or nothing if it cannot be opened.
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// An 8 x 8 TIFF with one alpha sample of the given kind, as libtiff writes
// it. Samples are random from seed; an associated file's colours are at most
// its alpha, as premultiplied colours are. Pixel (5,5) is grey 52 (RGB 52, 26,
// 13) at alpha 128.
struct AlphaTiff {
  // Case name, printed with each failure.
  const char* name;
  // RGB with alpha (4 samples) if set, otherwise grey with alpha (2 samples).
  bool rgb;
  uint16_t kind;  // EXTRASAMPLE_ASSOCALPHA or EXTRASAMPLE_UNASSALPHA
  // PLANARCONFIG_CONTIG or PLANARCONFIG_SEPARATE.
  uint16_t planar;
};

// Side of the square AlphaTiff pictures; LibtiffSamples also reads exactly this many rows and
// columns.
constexpr uint32_t kAlphaSide = 8;

std::vector<uint8_t> WriteAlphaTiff(const AlphaTiff& c, uint32_t seed) {
  const uint16_t spp = c.rgb ? 4 : 2;
  // A fixed seed, so a case gets the same samples on every run.
  std::mt19937 rng(seed);
  std::vector<uint16_t> samples(size_t{kAlphaSide} * kAlphaSide * spp);
  // For each pixel the alpha is drawn first but stored last, and the colours are drawn after it.
  // In associated files each colour is rng() % (a + 1), so it never exceeds a; with a = 0 every
  // colour is 0.
  for (size_t i = 0; i < samples.size(); i += spp) {
    const uint8_t a = static_cast<uint8_t>(rng());
    samples[i + spp - 1] = a;
    for (uint16_t k = 0; k + 1 < spp; ++k)
      samples[i + k] = static_cast<uint8_t>(c.kind == EXTRASAMPLE_ASSOCALPHA ? rng() % (a + 1u) : rng());
  }
  // Pixel (5, 5) is overwritten after the random fill, giving the test a pixel to check by number;
  // a grey file keeps only the first value, 52.
  const uint8_t at55[] = {52, 26, 13};
  uint16_t* p55 = &samples[(size_t{5} * kAlphaSide + 5) * spp];
  for (uint16_t k = 0; k + 1 < spp; ++k) p55[k] = at55[k];
  p55[spp - 1] = 128;
  // Settings not made here keep TiffLayout's defaults: 8 bits, uncompressed, little-endian, one
  // strip, top-left orientation.
  TiffLayout l;
  l.w = l.h = kAlphaSide;
  l.spp = spp;
  l.photometric = c.rgb ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
  l.alphaKind = c.kind;
  l.planar = c.planar;
  return WriteTiff(l, samples);
}

// libtiff's own decoding of the file: every pixel's samples as stored
// (colour, then alpha; grey as one colour sample), read by scanline.
std::vector<std::array<uint8_t, 4>> LibtiffSamples(const std::vector<uint8_t>& file) {
  // A second fixed name, different from WriteTiff's; the file arrives as bytes and must be put
  // back on disk for TIFFOpen.
  const std::string path = (std::filesystem::temp_directory_path() / "alpha_read.tif").string();
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                              static_cast<std::streamsize>(file.size()));
  // Every entry starts at zero; grey files fill only slots 0 and 3, so slots 1 and 2 stay zero.
  std::vector<std::array<uint8_t, 4>> pixels(size_t{kAlphaSide} * kAlphaSide);
  TIFF* t = TIFFOpen(path.c_str(), "r");
  EXPECT_NE(t, nullptr);
  if (!t) return pixels;
  // TIFFGetFieldDefaulted supplies libtiff's default when the file leaves a tag out; the initial
  // values remain if even that fails.
  uint16_t spp = 1, planar = PLANARCONFIG_CONTIG;
  TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &spp);
  TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &planar);
  // One scanline of one plane. Only the first byte of each sample is read, which matches the 8-bit
  // files that WriteAlphaTiff makes.
  std::vector<uint8_t> row(static_cast<size_t>(TIFFScanlineSize(t)));
  const uint16_t planes = planar == PLANARCONFIG_SEPARATE ? spp : 1;
  // With separate planes, plane s is read whole before plane s + 1 and its rows hold one sample
  // per pixel, so row[x] is sample s of pixel x. Contiguous rows hold all spp samples of each
  // pixel side by side.
  for (uint16_t s = 0; s < planes; ++s)
    for (uint32_t y = 0; y < kAlphaSide; ++y) {
      EXPECT_EQ(TIFFReadScanline(t, row.data(), y, s), 1);
      for (uint32_t x = 0; x < kAlphaSide; ++x)
        for (uint16_t k = 0; k < spp; ++k) {
          if (planes > 1 && k != s) continue;
          const uint8_t v = planes > 1 ? row[x] : row[x * spp + k];
          // The last sample, the alpha, goes to slot 3 and colour k to slot k; e.g. for grey with
          // spp 2, sample 0 goes to slot 0 and sample 1 to slot 3.
          pixels[size_t{y} * kAlphaSide + x][k + 1 == spp ? 3 : k] = v;
        }
    }
  TIFFClose(t);
  return pixels;
}

// Eight cases: grey or RGB, associated or unassociated alpha, contiguous or separate planes.
TEST(ImageCodecs, TiffAlphaIsUnpremultipliedOnlyWhereTheFileSaysItIsAssociated) {
  const AlphaTiff cases[] = {
      {"grey unassociated", false, EXTRASAMPLE_UNASSALPHA, PLANARCONFIG_CONTIG},
      {"grey unassociated planes", false, EXTRASAMPLE_UNASSALPHA, PLANARCONFIG_SEPARATE},
      {"grey associated", false, EXTRASAMPLE_ASSOCALPHA, PLANARCONFIG_CONTIG},
      {"grey associated planes", false, EXTRASAMPLE_ASSOCALPHA, PLANARCONFIG_SEPARATE},
      {"rgb unassociated", true, EXTRASAMPLE_UNASSALPHA, PLANARCONFIG_CONTIG},
      {"rgb unassociated planes", true, EXTRASAMPLE_UNASSALPHA, PLANARCONFIG_SEPARATE},
      {"rgb associated", true, EXTRASAMPLE_ASSOCALPHA, PLANARCONFIG_CONTIG},
      {"rgb associated planes", true, EXTRASAMPLE_ASSOCALPHA, PLANARCONFIG_SEPARATE},
  };
  // Seeds run from 39 to 46, one per case, since seed is incremented before each use.
  uint32_t seed = 38;
  for (const AlphaTiff& c : cases) {
    const std::vector<uint8_t> file = WriteAlphaTiff(c, ++seed);
    const std::vector<std::array<uint8_t, 4>> stored = LibtiffSamples(file);
    // The decoder's output is compared with libtiff's scanline reading of the same file, not with
    // the generated samples.
    const plat::CodecPicture pic = Decode(file);
    // Every alpha file, grey ones included, must decode as 32-bit.
    EXPECT_EQ(pic.bitCount, 32) << c.name;
    ASSERT_EQ(pic.pixels.size(), stored.size()) << c.name;
    const bool associated = c.kind == EXTRASAMPLE_ASSOCALPHA;
    for (size_t i = 0; i < stored.size(); ++i) {
      const uint32_t v = pic.pixels[i], a = v >> 24;
      EXPECT_EQ(a, stored[i][3]) << c.name << " pixel " << i;
      for (int k = 0; k < 3; ++k) {
        // Channel k is red for k = 0, green for 1 and blue for 2. Grey files compare all three
        // against their single grey sample.
        const uint32_t got = v >> (16 - 8 * k) & 0xFF, want = stored[i][c.rgb ? k : 0];
        // Associated colours, premultiplied again, are the stored ones.
        const uint32_t seen = associated ? (got * a + 127) / 255 : got;
        // E.g. pixel (5, 5) of an associated file decodes to 104 at alpha 128, and (104 * 128 +
        // 127) / 255 = 13439 / 255 = 52, the stored grey.
        EXPECT_EQ(seen, want) << c.name << " pixel " << i << " channel " << k;
      }
    }
    // The grey 52 at alpha 128 that other decoders show as 52 when unassociated.
    const uint32_t at55 = pic.pixels[5 * kAlphaSide + 5];
    EXPECT_EQ(at55 >> 24, 128u) << c.name;
    // Associated values are divided by alpha with rounding: 52 * 255 / 128 = 103.6 gives 104, and
    // green 26 and blue 13 give 52 and 26 (0x34, 0x1A). Unassociated values come out as stored:
    // 52, 26 and 13 (0x1A, 0x0D).
    EXPECT_EQ(at55 >> 16 & 0xFF, associated ? 104u : 52u) << c.name;
    if (c.rgb) {
      EXPECT_EQ(at55 & 0xFFFF, associated ? 0x341Au : 0x1A0Du) << c.name;
    }
  }
}

// Pixels named by letters: 'a' is the first pixel as stored, 'b' the next ...
uint32_t Lettered(char c) {
  // The letter i places after 'a' has red 10i + 10, green 20 + i and blue 200 - i, and is opaque;
  // e.g. 'a' is 0xFF0A14C8 and 'h' is 0xFF501BC1.
  const uint32_t i = static_cast<uint32_t>(c - 'a');
  return 0xFF000000u | (10 * i + 10) << 16 | (20 + i) << 8 | (200 - i);
}

// The picture as rows of letters, top row first, separated by '/'.
std::string Letters(const plat::CodecPicture& p) {
  // A pixel that matches no letter from 'a' to 'z' shows as '?', so a wrong colour reads
  // differently from a misplaced pixel.
  std::string s;
  for (uint32_t y = 0; y < p.height; ++y) {
    if (y) s += '/';
    for (uint32_t x = 0; x < p.width; ++x) {
      char c = '?';
      for (char k = 'a'; k <= 'z'; ++k)
        if (Lettered(k) == p.pixels[size_t{y} * p.width + x]) c = k;
      s += c;
    }
  }
  return s;
}

// The little-endian file with the value of one of its SHORT tags changed.
std::vector<uint8_t> WithTag(std::vector<uint8_t> file, uint16_t tag, uint16_t v) {
  // The first eight bytes of a little-endian TIFF directory entry for tag: its number, type 3
  // (SHORT) and a count of 1. A single SHORT's value sits in the entry's next two bytes. Only the
  // first match is changed, and at least 10 bytes must follow its start.
  const uint8_t entry[] = {static_cast<uint8_t>(tag), static_cast<uint8_t>(tag >> 8), 3, 0, 1, 0, 0, 0};
  const auto at = std::search(file.begin(), file.end(), std::begin(entry), std::end(entry));
  EXPECT_NE(at, file.end()) << tag;
  // With no match the file comes back unchanged, after a failure has been recorded.
  if (at == file.end() || file.end() - at < 10) return file;
  // The new value is written little-endian, low byte first.
  at[8] = static_cast<uint8_t>(v);
  at[9] = static_cast<uint8_t>(v >> 8);
  return file;
}

TEST(ImageCodecs, TiffIsShownAsItsOrientationSays) {
  // Stored 4 x 2: abcd / efgh, 8-bit RGB.
  std::vector<uint16_t> samples;
  // Each pixel is stored as its letter's red, green and blue bytes, so Letters can name each
  // decoded pixel.
  for (char c = 'a'; c <= 'h'; ++c) {
    const uint32_t v = Lettered(c);
    for (int shift : {16, 8, 0}) samples.push_back(static_cast<uint16_t>(v >> shift & 0xFF));
  }
  TiffLayout rgb;
  rgb.w = 4;
  rgb.h = 2;
  rgb.spp = 3;
  rgb.photometric = PHOTOMETRIC_RGB;
  // LZW: libtiff's RGBA reading refuses uncompressed tiles of a file it cannot map.
  TiffLayout tiled = rgb;
  // One 16-pixel tile holds the whole 4 x 2 picture and is cut at both the right and the bottom
  // edge.
  tiled.tile = 16;
  tiled.compression = COMPRESSION_LZW;
  struct Case {
    const char* name;
    uint16_t orientation;
    const TiffLayout* layout;
    std::string want;
  };
  // Expected rows, top row first. Orientations 5 to 8 swap width and height, so the 4 x 2 file
  // shows as 2 x 4. E.g. with 6, the stored bottom-left pixel e is shown at the top left, and the
  // stored row abcd runs down the right column.
  const Case cases[] = {
      {"1 top left", 1, &rgb, "abcd/efgh"},
      {"2 top right: mirrored", 2, &rgb, "dcba/hgfe"},
      {"3 bottom right: turned half", 3, &rgb, "hgfe/dcba"},
      {"4 bottom left: upside down", 4, &rgb, "efgh/abcd"},
      {"5 left top: transposed", 5, &rgb, "ae/bf/cg/dh"},
      {"6 right top: turned right", 6, &rgb, "ea/fb/gc/hd"},
      {"7 right bottom: transposed the other way", 7, &rgb, "hd/gc/fb/ea"},
      {"8 left bottom: turned left", 8, &rgb, "dh/cg/bf/ae"},
      {"6 in tiles", 6, &tiled, "ea/fb/gc/hd"},
      {"8 in tiles", 8, &tiled, "dh/cg/bf/ae"},
  };
  for (const Case& c : cases) {
    TiffLayout l = *c.layout;
    l.orientation = c.orientation;
    // Each case writes a new file in which only the orientation tag differs.
    const plat::CodecPicture pic = Decode(WriteTiff(l, samples));
    EXPECT_EQ(Letters(pic), c.want) << c.name;
    // RGB without alpha is reported as 24-bit whatever the orientation.
    EXPECT_EQ(pic.bitCount, 24) << c.name;
  }
  // Values no orientation has are taken as the first.
  for (uint16_t v : {0, 9, 255})
    EXPECT_EQ(Letters(Decode(WithTag(WriteTiff(rgb, samples), TIFFTAG_ORIENTATION, v))), "abcd/efgh") << v;
}

TEST(ImageCodecs, SixteenBitGreyKeepsItsAlpha) {
  // Grey and alpha of six pixels (3 x 2), as 8-bit values; the file holds
  // them times 257. The associated ones are premultiplied.
  const std::vector<std::pair<uint16_t, uint16_t>> plain = {{0x00, 0xFF}, {0x80, 0x80}, {0xFF, 0x00},
                                                             {0x40, 0x40}, {0x12, 0xFF}, {0xC0, 0x20}};
  const std::vector<std::pair<uint16_t, uint16_t>> premultiplied = {{0x00, 0xFF}, {0x40, 0x80}, {0x00, 0x00},
                                                                     {0x20, 0x40}, {0x12, 0xFF}, {0x10, 0x20}};
  // Unassociated pixels show the stored grey in all three channels, with the stored alpha; e.g.
  // {0x80, 0x80} gives 0x80808080.
  const std::vector<uint32_t> plainPixels = {0xFF000000, 0x80808080, 0x00FFFFFF, 0x40404040, 0xFF121212, 0x20C0C0C0};
  // Min-is-white turns grey g into 255 - g and leaves alpha as it is: 0x80 becomes 0x7F and 0x12
  // becomes 0xED.
  const std::vector<uint32_t> whitePixels = {0xFFFFFFFF, 0x807F7F7F, 0x00000000, 0x40BFBFBF, 0xFFEDEDED, 0x203F3F3F};
  // Associated grey is divided by alpha with rounding: 0x40 at 0x80 gives 64 * 255 / 128 = 127.5,
  // shown as 0x80. Alpha 0 gives a pixel of all zeros.
  const std::vector<uint32_t> unpremultiplied = {0xFF000000, 0x80808080, 0x00000000,
                                                 0x40808080, 0xFF121212, 0x20808080};
  struct Case {
    const char* name;
    TiffLayout layout;
    const std::vector<std::pair<uint16_t, uint16_t>>* samples;
    // Expected size as shown; it swaps for the turned orientation.
    uint32_t w, h;
    std::vector<uint32_t> want;  // top-down
  };
  TiffLayout base;
  base.w = 3;
  base.h = 2;
  base.bps = 16;
  base.spp = 2;
  base.alphaKind = EXTRASAMPLE_UNASSALPHA;
  // Copies base and applies one change, so each case differs from base in a single setting.
  auto with = [&](auto change) {
    TiffLayout l = base;
    change(l);
    return l;
  };
  const Case cases[] = {
      {"unassociated", base, &plain, 3, 2, plainPixels},
      {"associated", with([](TiffLayout& l) { l.alphaKind = EXTRASAMPLE_ASSOCALPHA; }), &premultiplied, 3, 2,
       unpremultiplied},
      {"min-is-white", with([](TiffLayout& l) { l.photometric = PHOTOMETRIC_MINISWHITE; }), &plain, 3, 2, whitePixels},
      {"big-endian", with([](TiffLayout& l) { l.bigEndian = true; }), &plain, 3, 2, plainPixels},
      {"LZW", with([](TiffLayout& l) { l.compression = COMPRESSION_LZW; }), &plain, 3, 2, plainPixels},
      {"tiles", with([](TiffLayout& l) { l.tile = 16; }), &plain, 3, 2, plainPixels},
      {"a third sample after the alpha", with([](TiffLayout& l) { l.spp = 3; }), &plain, 3, 2, plainPixels},
      {"turned left", with([](TiffLayout& l) { l.orientation = ORIENTATION_LEFTBOT; }), &plain, 2, 3,
       {0x00FFFFFF, 0x20C0C0C0, 0x80808080, 0xFF121212, 0xFF000000, 0x40404040}},
      // What libtiff read right before: planes, and an extra sample that is not alpha.
      {"separate planes", with([](TiffLayout& l) { l.planar = PLANARCONFIG_SEPARATE; }), &plain, 3, 2, plainPixels},
      {"not alpha", with([](TiffLayout& l) { l.alphaKind = EXTRASAMPLE_UNSPECIFIED; }), &plain, 3, 2,
       {0xFF000000, 0xFF808080, 0xFFFFFFFF, 0xFF404040, 0xFF121212, 0xFFC0C0C0}},
  };
  for (const Case& c : cases) {
    std::vector<uint16_t> samples;
    for (const auto& [grey, alpha] : *c.samples) {
      // Grey, then alpha, for each pixel, both times 257 to fill 16 bits (0x80 becomes 0x8080);
      // when spp is 3, 0x1234 is added as a third sample.
      samples.push_back(static_cast<uint16_t>(grey * 257));
      samples.push_back(static_cast<uint16_t>(alpha * 257));
      if (c.layout.spp == 3) samples.push_back(0x1234);
    }
    const plat::CodecPicture pic = Decode(WriteTiff(c.layout, samples));
    EXPECT_EQ(pic.width, c.w) << c.name;
    EXPECT_EQ(pic.height, c.h) << c.name;
    EXPECT_EQ(pic.bitCount, 32) << c.name;
    // Compared pixel for pixel, top row first. The turned-left case expects the 3 x 2 file's right
    // column as its top row: pixels 2 and 5, then 1 and 4, then 0 and 3.
    EXPECT_EQ(pic.pixels, c.want) << c.name;
  }
  // Tiles far beyond what the file could hold are refused before they are read.
  TiffLayout tiles = base;
  // One 16 x 16 tile holds the 3 x 2 picture. Both tile dimensions are then patched to 0x4000
  // (16384), far more than the file's bytes can hold.
  tiles.tile = 16;
  // 12 samples: 3 x 2 pixels of grey and alpha.
  const std::vector<uint8_t> file = WriteTiff(tiles, std::vector<uint16_t>(12, 0x8080));
  // Only the kTooLarge status is checked; the returned picture is ignored.
  Decode(WithTag(WithTag(file, TIFFTAG_TILEWIDTH, 0x4000), TIFFTAG_TILELENGTH, 0x4000), plat::CodecStatus::kTooLarge);
}

// 20 x 18 pictures in 16 x 16 tiles, cut at the right and bottom edges, or
// in one strip: each shows the pixels it holds.
TEST(ImageCodecs, TiffTilesCutAtTheEdgeShowTheirPixels) {
  constexpr uint16_t kBlack = PHOTOMETRIC_MINISBLACK, kWhite = PHOTOMETRIC_MINISWHITE, kRgb = PHOTOMETRIC_RGB;
  constexpr uint16_t kAssoc = EXTRASAMPLE_ASSOCALPHA, kUnassoc = EXTRASAMPLE_UNASSALPHA,
                     kNone = EXTRASAMPLE_UNSPECIFIED;
  // Every case is 20 x 18, so 16-pixel tiles form a 2 x 2 grid whose right tiles hold 4 columns
  // and whose bottom tiles hold 2 rows of picture; tile 0 means one strip. LZW unless given
  // otherwise.
  auto layout = [](uint16_t photometric, uint16_t bps, uint16_t spp, uint16_t alphaKind, uint32_t tile,
                   uint16_t compression = COMPRESSION_LZW) {
    return TiffLayout{.w = 20, .h = 18, .bps = bps, .spp = spp, .photometric = photometric, .alphaKind = alphaKind,
                      .tile = tile, .compression = compression};
  };
  struct Case {
    const char* name;
    TiffLayout layout;
  };
  const Case cases[] = {
      // libtiff's RGBA reading shifts the rows of grey tiles of more than a
      // byte a pixel past the first where the tile is cut at the right edge.
      {"grey alpha 8", layout(kBlack, 8, 2, kUnassoc, 16)},
      {"grey alpha 8 associated", layout(kBlack, 8, 2, kAssoc, 16)},
      {"grey alpha 8 min-is-white", layout(kWhite, 8, 2, kUnassoc, 16)},
      {"grey alpha 8 min-is-white associated", layout(kWhite, 8, 2, kAssoc, 16)},
      {"grey alpha 8 uncompressed", layout(kBlack, 8, 2, kUnassoc, 16, COMPRESSION_NONE)},
      {"grey 8 and a sample not alpha", layout(kBlack, 8, 2, kNone, 16)},
      {"grey 16", layout(kBlack, 16, 1, kNone, 16)},
      {"grey 16 and a sample not alpha", layout(kBlack, 16, 2, kNone, 16)},
      // Read right before, and still.
      {"grey alpha 8 strip", layout(kBlack, 8, 2, kUnassoc, 0)},
      {"grey alpha 8 strip associated", layout(kBlack, 8, 2, kAssoc, 0)},
      {"grey alpha 8 strip min-is-white", layout(kWhite, 8, 2, kUnassoc, 0)},
      {"grey alpha 8 strip min-is-white associated", layout(kWhite, 8, 2, kAssoc, 0)},
      {"grey alpha 16", layout(kBlack, 16, 2, kUnassoc, 16)},
      {"grey alpha 16 min-is-white associated", layout(kWhite, 16, 2, kAssoc, 16)},
      {"grey 8", layout(kBlack, 8, 1, kNone, 16)},
      {"RGB 8", layout(kRgb, 8, 3, kNone, 16)},
      {"RGBA 8", layout(kRgb, 8, 4, kUnassoc, 16)},
      {"RGBA 8 associated", layout(kRgb, 8, 4, kAssoc, 16)},
      {"RGB 16", layout(kRgb, 16, 3, kNone, 16)},
      {"RGBA 16", layout(kRgb, 16, 4, kUnassoc, 16)},
      {"RGBA 16 associated", layout(kRgb, 16, 4, kAssoc, 16)},
  };
  for (const Case& c : cases) {
    const TiffLayout& l = c.layout;
    // Grey and min-is-white files have one colour sample, RGB files three.
    const uint16_t colours = l.photometric == kRgb ? 3 : 1;
    const bool associated = l.alphaKind == kAssoc;
    // Every pixel differs from its neighbours; a sample not alpha is 0x5A.
    std::vector<uint16_t> samples;
    std::vector<uint32_t> want;
    for (uint32_t i = 0; i < l.w * l.h; ++i) {
      // Alpha changes from pixel to pixel as (i * 37 + 11) % 256, or is 255 when the extra sample
      // is not alpha.
      const uint32_t a = l.alphaKind == kNone ? 255 : (i * 37 + 11) % 256;
      uint32_t stored[3], shown[3];
      for (uint32_t k = 0; k < 3; ++k) {
        // Colour k of pixel i is (i * 53 + k * 91 + 7) % 256. For associated files it is reduced
        // modulo a + 1 so it never exceeds the alpha; e.g. i = 0 gives a = 11 and colour 7 % 12 =
        // 7.
        stored[k] = (i * 53 + k * 91 + 7) % 256;
        if (associated) stored[k] %= a + 1;  // premultiplied colours are at most the alpha
      }
      for (uint16_t k = 0; k < l.spp; ++k) {
        // Colours come first and the first extra slot always holds a, which is 255 when the sample
        // is not alpha; any later slot holds 0x5A. 16-bit files store each value times 257.
        const uint32_t s = k < colours ? stored[k] : k == colours ? a : 0x5A;
        samples.push_back(static_cast<uint16_t>(l.bps == 16 ? s * 257 : s));
      }
      // Grey fills all three channels. Min-is-white inverts before anything else, and associated
      // colours are divided by alpha with rounding and capped at 255. E.g. i = 0, associated: (7 *
      // 255 + 5) / 11 = 162.
      for (uint32_t k = 0; k < 3; ++k) {
        uint32_t s = stored[colours == 3 ? k : 0];
        if (l.photometric == kWhite) s = 255 - s;
        // At a = 0 the division is skipped. The stored colour is then 0, so black files show 0 and
        // min-is-white files 255.
        if (associated && a != 0) s = std::min<uint32_t>(255, (s * 255 + a / 2) / a);
        shown[k] = s;
      }
      // Packed as alpha, red, green, blue.
      want.push_back(a << 24 | shown[0] << 16 | shown[1] << 8 | shown[2]);
    }
    const plat::CodecPicture pic = Decode(WriteTiff(l, samples));
    EXPECT_EQ(pic.pixels.size(), want.size()) << c.name;
    // A size mismatch has already been reported, and comparing further would read past the shorter
    // vector.
    if (pic.pixels.size() != want.size()) continue;
    // Only the first wrong pixel is reported, as x,y in the shown picture.
    const auto wrong = std::mismatch(want.begin(), want.end(), pic.pixels.begin()).first;
    if (wrong != want.end()) {
      const size_t at = static_cast<size_t>(wrong - want.begin());
      ADD_FAILURE() << c.name << ": pixel " << at % l.w << "," << at / l.w << " is " << std::hex << pic.pixels[at]
                    << ", not " << *wrong;
    }
  }
  // Tiles far beyond what the file could hold are refused before they are read.
  const std::vector<uint8_t> file = WriteTiff(layout(kBlack, 8, 2, kUnassoc, 16, COMPRESSION_NONE),
                                              std::vector<uint16_t>(20 * 18 * 2, 0x80));
  // Uncompressed grey-alpha tiles of 0x80, then both tile dimensions patched to 0x4000; the
  // decoder must answer kTooLarge.
  Decode(WithTag(WithTag(file, TIFFTAG_TILEWIDTH, 0x4000), TIFFTAG_TILELENGTH, 0x4000), plat::CodecStatus::kTooLarge);
}

// A palette picture with a sample beside its index: libtiff's RGBA reading
// shows its tiles cut at the right edge wrong, so those are refused; its
// strips and whole tiles are shown as the colour map says.
TEST(ImageCodecs, PaletteTilesWithAnotherSampleAreShownRightOrRefused) {
  const struct Case {
    const char* name;
    uint32_t w, tile;
    // Whether the decoder must return the colour-map colours (kOk) or refuse with kBroken.
    bool shown;
  } cases[] = {
      {"strip", 20, 0, true},
      {"whole tiles", 32, 16, true},
      {"tiles cut at the right edge", 20, 16, false},
  };
  for (const Case& c : cases) {
    // An 8-bit palette index plus one unspecified extra sample, so the colours come only through
    // the colour map. A width of 32 makes two whole 16-pixel tiles across; 20 leaves the right
    // tile cut to 4 columns.
    const TiffLayout l{.w = c.w, .h = 18, .bps = 8, .spp = 2, .photometric = PHOTOMETRIC_PALETTE,
                       .alphaKind = EXTRASAMPLE_UNSPECIFIED, .tile = c.tile, .compression = COMPRESSION_LZW};
    std::vector<uint16_t> samples;
    std::vector<uint32_t> want;
    for (uint32_t i = 0; i < l.w * l.h; ++i) {
      // The index of pixel i is (i * 53 + 7) % 256, and its expected colour follows the kPalette
      // formulas: red index, green 255 - index, blue index / 2. E.g. i = 0 has index 7 and gives
      // 0xFF07F803.
      const uint32_t index = (i * 53 + 7) % 256;
      samples.push_back(static_cast<uint16_t>(index));
      // The extra sample beside each index is always 0x5A.
      samples.push_back(0x5A);
      want.push_back(0xFF000000u | index << 16 | (255 - index) << 8 | index / 2);
    }
    const plat::CodecPicture pic =
        Decode(WriteTiff(l, samples), c.shown ? plat::CodecStatus::kOk : plat::CodecStatus::kBroken);
    // A refused picture must come back with no pixels.
    if (!c.shown) {
      EXPECT_TRUE(pic.pixels.empty()) << c.name;
      continue;
    }
    ASSERT_EQ(pic.pixels.size(), want.size()) << c.name;
    const auto wrong = std::mismatch(want.begin(), want.end(), pic.pixels.begin()).first;
    EXPECT_TRUE(wrong == want.end()) << c.name << ": pixel " << (wrong - want.begin());
  }
}

TEST(ImageCodecs, JpegKeepsFlatColoursClose) {
  plat::CodecPicture flat;
  flat.width = 16;
  flat.height = 8;
  flat.pixels.assign(128, 0x00336699);  // alpha is dropped
  // Each extension that selects the JPEG encoder, encoded and decoded in turn.
  for (const char* ext : {"jpg", "jpeg", "jpe", "jfif"}) {
    const plat::CodecPicture back = Decode(Encode(flat, true, ext));
    ASSERT_EQ(back.pixels.size(), 128u) << ext;
    EXPECT_EQ(back.bitCount, 24);
    for (uint32_t v : back.pixels) {
      // The input's alpha is 0, yet every decoded pixel must be opaque.
      EXPECT_EQ(v >> 24, 0xFFu);
      // Each channel must be within 2 of 0x33, 0x66 and 0x99.
      for (int shift : {0, 8, 16}) EXPECT_NEAR(static_cast<int>(v >> shift & 0xFF), (0x336699 >> shift) & 0xFF, 2);
    }
  }
}

TEST(ImageCodecs, GifOfManyColoursUsesTheCube) {
  plat::CodecPicture p;
  p.width = 300;
  p.height = 1;
  // 300 different colours are more than a GIF palette's 256. Each pixel is i * 0x010203, with
  // carries between bytes, so the colours spread widely.
  for (uint32_t i = 0; i < 300; ++i) p.pixels.push_back(0xFF000000u | i * 0x010203u);
  const plat::CodecPicture back = Decode(Encode(p, false, "gif"));
  ASSERT_EQ(back.pixels.size(), 300u);
  // Every colour is on the 6 x 7 x 6 cube and within half a step of the original.
  for (size_t i = 0; i < 300; ++i) {
    const uint32_t v = back.pixels[i], o = p.pixels[i];
    // Red must be within 26 and green within 22, about half of their level steps of 51 and about
    // 42.5.
    EXPECT_NEAR(static_cast<int>(v >> 16 & 0xFF), static_cast<int>(o >> 16 & 0xFF), 26) << i;
    EXPECT_NEAR(static_cast<int>(v >> 8 & 0xFF), static_cast<int>(o >> 8 & 0xFF), 22) << i;
    // Six levels for red and blue and seven for green, 6 * 7 * 6 = 252 colours in all.
    const std::set<uint32_t> five = {0, 51, 102, 153, 204, 255}, six = {0, 42, 85, 127, 170, 212, 255};
    EXPECT_TRUE(five.count(v >> 16 & 0xFF) && six.count(v >> 8 & 0xFF) && five.count(v & 0xFF)) << std::hex << v;
  }
}

// Big-endian 32-bit value.
void Put32(std::vector<uint8_t>& b, uint32_t v) {
  // Most significant byte first, as PNG stores lengths, sizes and check sums.
  for (int i = 3; i >= 0; --i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The standard CRC-32 (reflected polynomial 0xEDB88320, all bits inverted at start and end),
// computed bit by bit. PNG requires it over each chunk's type and data.
uint32_t Crc32(const uint8_t* p, size_t n) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
  }
  return ~c;
}

// A PNG chunk: length, type, data and the check sum of type and data.
void PutChunk(std::vector<uint8_t>& b, const char* type, const std::vector<uint8_t>& data) {
  Put32(b, static_cast<uint32_t>(data.size()));
  // The check sum covers the type onwards, so its start is noted after the length is written.
  const size_t start = b.size();
  b.insert(b.end(), type, type + 4);
  b.insert(b.end(), data.begin(), data.end());
  Put32(b, Crc32(&b[start], b.size() - start));
}

// The bytes as a zlib stream of one stored block.
std::vector<uint8_t> Stored(const std::vector<uint8_t>& raw) {
  // A zlib header, then a single final stored block: its 16-bit length and that length's
  // complement, little-endian, then the raw bytes and their Adler-32, big-endian. raw must be at
  // most 65535 bytes, the most a stored block's length can hold.
  std::vector<uint8_t> z = {0x78, 0x01, 0x01};
  const uint16_t n = static_cast<uint16_t>(raw.size());
  for (uint16_t v : {n, static_cast<uint16_t>(~n)}) {
    z.push_back(static_cast<uint8_t>(v));
    z.push_back(static_cast<uint8_t>(v >> 8));
  }
  z.insert(z.end(), raw.begin(), raw.end());
  uint32_t a = 1, b = 0;
  // Adler-32: a is 1 plus the sum of the bytes, and b is the sum of the successive values of a,
  // both modulo 65521; e.g. the single byte 0x80 gives a = 129 and b = 129.
  for (uint8_t v : raw) a = (a + v) % 65521, b = (b + a) % 65521;
  Put32(z, b << 16 | a);
  return z;
}

// A PNG of one row of samples (depth 8 or 16, colour type as given), with
// the chunks (type, data) between IHDR and the pixels.
std::vector<uint8_t> PngRow(uint8_t depth, uint8_t type, const std::vector<uint16_t>& samples,
                            const std::vector<std::pair<const char*, std::vector<uint8_t>>>& chunks) {
  // Colour type 0 is grey, 4 grey and alpha, 2 RGB; any other (6 here) counts as four channels.
  // The width is the sample count divided by the channels and the height is 1; e.g. type 4 with 4
  // samples is 2 pixels wide.
  const uint32_t channels = type == 0 ? 1 : type == 4 ? 2 : type == 2 ? 3 : 4;
  // raw starts with filter byte 0, which leaves the single row's samples as written.
  std::vector<uint8_t> b = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, ihdr, raw = {0};
  Put32(ihdr, static_cast<uint32_t>(samples.size() / channels));
  Put32(ihdr, 1);
  // Bit depth and colour type, then the compression, filter and interlace methods, all 0.
  for (uint8_t v : {depth, type, uint8_t{0}, uint8_t{0}, uint8_t{0}}) ihdr.push_back(v);
  PutChunk(b, "IHDR", ihdr);
  // Extra chunks go between IHDR and IDAT, where colour chunks such as gAMA, sRGB and iCCP must
  // appear.
  for (const auto& [name, data] : chunks) PutChunk(b, name, data);
  for (uint16_t v : samples) {
    // 16-bit samples are written high byte first, as PNG stores them; 8-bit samples keep only
    // their low byte.
    if (depth == 16) raw.push_back(static_cast<uint8_t>(v >> 8));
    raw.push_back(static_cast<uint8_t>(v));
  }
  PutChunk(b, "IDAT", Stored(raw));
  PutChunk(b, "IEND", {});
  return b;
}

TEST(ImageCodecs, SixteenBitPngWithoutColourChunksIsSrgb) {
  // gAMA holds gamma times 100000: 100000 is gamma 1 and 45455 is about 1 / 2.2. iCCP starts with
  // the profile name 'x', its terminating zero and compression method 0; the zlib stream is
  // appended below.
  std::vector<uint8_t> gamma1, gamma22, iccp = {'x', 0, 0};
  Put32(gamma1, 100000);
  Put32(gamma22, 45455);
  // A grey ICC profile of a header and no tags.
  std::vector<uint8_t> profile;
  // Profile size 132: a 128-byte header followed by a tag count of 0. Only the size, class, colour
  // space, connection space and 'acsp' signature are filled in.
  Put32(profile, 132);
  profile.resize(128);
  std::memcpy(&profile[12], "mntrGRAYXYZ ", 12);
  std::memcpy(&profile[36], "acsp", 4);
  Put32(profile, 0);
  const std::vector<uint8_t> packed = Stored(profile);
  iccp.insert(iccp.end(), packed.begin(), packed.end());
  const std::vector<uint8_t> text = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 'x'};
  using Chunks = std::vector<std::pair<const char*, std::vector<uint8_t>>>;
  struct Case {
    const char* name;
    uint8_t depth, type;
    std::vector<uint16_t> samples;
    Chunks chunks;
    std::vector<uint32_t> want;
  };
  const Case cases[] = {
      {"grey", 16, 0, {0x8080, 0x4040}, {}, {0xFF808080, 0xFF404040}},
      {"grey and alpha", 16, 4, {0x8080, 0xFFFF, 0x4040, 0x8080}, {}, {0xFF808080, 0x80404040}},
      {"RGB", 16, 2, {0x8080, 0x4040, 0xC0C0, 0x0000, 0xFFFF, 0x2020}, {}, {0xFF8040C0, 0xFF00FF20}},
      {"RGBA", 16, 6, {0x8080, 0x4040, 0xC0C0, 0x4040, 0x0000, 0xFFFF, 0x2020, 0xFFFF}, {}, {0x408040C0, 0xFF00FF20}},
      {"a text chunk says nothing of colours", 16, 0, {0x8080, 0x4040}, {{"tEXt", text}}, {0xFF808080, 0xFF404040}},
      {"sRGB", 16, 0, {0x8080, 0x4040}, {{"sRGB", {0}}}, {0xFF808080, 0xFF404040}},
      {"gamma 1/2.2", 16, 0, {0x8080, 0x4040}, {{"gAMA", gamma22}}, {0xFF808080, 0xFF404040}},
      // Files that say their values are linear, or carry a profile, stay as they were read.
      {"gamma 1", 16, 0, {0x8080, 0x4040}, {{"gAMA", gamma1}}, {0xFFBABABA, 0xFF888888}},
      {"gamma 1 and alpha", 16, 4, {0x8080, 0xFFFF, 0x4040, 0x8080}, {{"gAMA", gamma1}}, {0xFFBABABA, 0x80888888}},
      {"profile", 16, 0, {0x8080, 0x4040}, {{"iCCP", iccp}}, {0xFFBABABA, 0xFF888888}},
      {"8 bits", 8, 0, {0x80, 0x40}, {}, {0xFF808080, 0xFF404040}},
  };
  // Without colour chunks, or with sRGB or gamma 1/2.2, 16-bit values keep their top byte (0x8080
  // shows as 0x80). With gamma 1 or a profile, 0x8080 and 0x4040 come out as 0xBA and 0x88
  // instead, while alpha still keeps its top byte.
  for (const Case& c : cases) {
    const plat::CodecPicture pic = Decode(PngRow(c.depth, c.type, c.samples, c.chunks));
    EXPECT_EQ(pic.pixels, c.want) << c.name;
  }
}

TEST(ImageCodecs, PngChunksPastTheEndAreRefusedBeforeLibpngReadsThem) {
  // An 8-bit grey row of two pixels, 0x80 and 0x40, that decodes cleanly.
  const std::vector<uint8_t> good = PngRow(8, 0, {0x80, 0x40}, {});
  // 33 bytes: the 8-byte signature plus the 25-byte IHDR chunk (length, type, 13 data bytes, check
  // sum). IEND takes 12 bytes: length, type and check sum, with no data.
  const std::vector<uint8_t> head(good.begin(), good.begin() + 33);  // signature and IHDR
  const std::vector<uint8_t> noEnd(good.begin(), good.end() - 12);    // without IEND
  // Appends a chunk header that claims 0x08000000 bytes of data, then gives only 4 bytes and no
  // check sum, so the chunk runs far past the end of the file.
  auto claiming = [](std::vector<uint8_t> b, const char* type) {
    Put32(b, 0x08000000);  // 128 MiB
    b.insert(b.end(), type, type + 4);
    for (uint8_t v : {1, 2, 3, 4}) b.push_back(v);
    return b;
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    plat::CodecStatus want;
    std::string why;
  };
  // Each case names the exact reason string that DecodePicture must give; kOk cases expect an
  // empty reason.
  const Case cases[] = {
      {"text before the pixels", claiming(head, "tEXt"), plat::CodecStatus::kBroken,
       "a chunk runs past the end of the file"},
      {"a chunk of no valid name", claiming(head, "\x1cI:A"), plat::CodecStatus::kBroken,
       "a chunk runs past the end of the file"},
      // Found by fuzzing: 66 bytes whose text chunk claims a gigabyte.
      {"a fuzzed file",
       {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D,
        0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02,
        0x10, 0x06, 0x00, 0x00, 0x00, 0x22, 0x26, 0xD1, 0x67, 0x40, 0x00, 0x00,
        0x09, 0x74, 0x45, 0x58, 0x74, 0x43, 0x6F, 0x6D, 0x93, 0x9A, 0x91, 0x8B,
        0xFF, 0x87, 0x28, 0x2B, 0xF4, 0x74, 0x08, 0x00, 0x00, 0x00, 0x1C, 0x49,
        0x3A, 0x41, 0xAE, 0x42, 0x60, 0x82},
       plat::CodecStatus::kBroken, "a chunk runs past the end of the file"},
      // libpng reads nothing after the pixels: such a file still shows.
      {"text after the pixels", claiming(noEnd, "tEXt"), plat::CodecStatus::kOk, ""},
  };
  for (const Case& c : cases) {
    plat::CodecPicture p;
    std::string why;
    EXPECT_EQ(plat::DecodePicture(c.file.data(), c.file.size(), kBudget, p, why), c.want) << c.name;
    EXPECT_EQ(why, c.why) << c.name;
    // A file that still decodes must give the same two pixels as the clean row.
    if (c.want == plat::CodecStatus::kOk) {
      EXPECT_EQ(p.pixels, (std::vector<uint32_t>{0xFF808080, 0xFF404040})) << c.name;
    }
  }
}

// A PNG signature and an IHDR chunk of w x h, 8-bit RGB, then a tiny broken IDAT.
std::vector<uint8_t> PngHeader(uint32_t w, uint32_t h) {
  // The IDAT claims 2 bytes, holds only a 2-byte zlib header, and has its check sum written as 0,
  // so decoding must fail once the size checks pass.
  std::vector<uint8_t> b = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, ihdr;
  Put32(ihdr, w);
  Put32(ihdr, h);
  // 8-bit samples, colour type 2 (RGB), compression, filter and interlace 0.
  for (uint8_t v : {8, 2, 0, 0, 0}) ihdr.push_back(v);
  PutChunk(b, "IHDR", ihdr);
  Put32(b, 2);
  for (uint8_t v : {uint8_t{'I'}, uint8_t{'D'}, uint8_t{'A'}, uint8_t{'T'}, uint8_t{0x78}, uint8_t{0x9C}}) b.push_back(v);
  Put32(b, 0);
  return b;
}

// A GIF89a header whose screen and single image both measure w x h, little-endian; the other bytes
// are the two-colour table, the image descriptor and the short image data, written as listed.
std::vector<uint8_t> GifHeader(uint16_t w, uint16_t h) {
  std::vector<uint8_t> b = {'G', 'I', 'F', '8', '9', 'a'};
  for (uint16_t v : {w, h}) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
  }
  for (uint8_t v : {0x80, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF}) b.push_back(v);  // two colours
  for (uint8_t v : {0x2C, 0, 0, 0, 0}) b.push_back(v);
  for (uint16_t v : {w, h}) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
  }
  for (uint8_t v : {0x00, 0x02, 0x02, 0x4C, 0x01, 0x00, 0x3B}) b.push_back(v);
  return b;
}

// SOI, a baseline frame header of w x h (one component) and a scan header.
std::vector<uint8_t> JpegHeader(uint16_t w, uint16_t h) {
  // SOI, then an SOF0 segment of length 11 with 8-bit precision; height and then width follow,
  // high byte first.
  std::vector<uint8_t> b = {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x0B, 0x08};
  for (uint16_t v : {h, w}) {
    b.push_back(static_cast<uint8_t>(v >> 8));
    b.push_back(static_cast<uint8_t>(v));
  }
  // One component, then a scan header and EOI. There are no quantisation or Huffman tables, so
  // even a small header cannot decode.
  for (uint8_t v : {0x01, 0x01, 0x11, 0x00}) b.push_back(v);
  for (uint8_t v : {0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00, 0xFF, 0xD9}) b.push_back(v);
  return b;
}

// A little-endian TIFF of w x h, 8-bit grey, uncompressed, one strip at offset 8.
std::vector<uint8_t> TiffHeader(uint32_t w, uint32_t h, size_t pixelBytes) {
  // A little-endian header ('II', 42), then the offset of the directory, which sits right after
  // the pixel bytes at 8 + pixelBytes.
  std::vector<uint8_t> b = {'I', 'I', 42, 0};
  auto le32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  auto entry = [&](uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
    b.push_back(static_cast<uint8_t>(tag));
    b.push_back(static_cast<uint8_t>(tag >> 8));
    b.push_back(static_cast<uint8_t>(type));
    b.push_back(0);
    le32(count);
    le32(value);
  };
  le32(static_cast<uint32_t>(8 + pixelBytes));
  // The pixel bytes are all 0x7F, which the test expects back as grey 0xFF7F7F7F.
  b.resize(8 + pixelBytes, 0x7F);
  // The directory's entry count, 7, as a little-endian 16-bit value.
  b.push_back(7);
  b.push_back(0);
  // Entries in rising tag order, as TIFF requires: width and height as LONG (type 4), bits per
  // sample 8, compression 1 and photometric 1 as SHORT (type 3), then the strip's offset 8 and its
  // byte count.
  entry(256, 4, 1, w);
  entry(257, 4, 1, h);
  entry(258, 3, 1, 8);
  entry(259, 3, 1, 1);
  entry(262, 3, 1, 1);
  entry(273, 4, 1, 8);
  entry(279, 4, 1, static_cast<uint32_t>(pixelBytes));
  // Offset of a next directory: 0, meaning none.
  le32(0);
  return b;
}

TEST(ImageCodecs, HeadersBeyondTheBudgetOrTheBytesAreRefused) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    plat::CodecStatus want;
  };
  const Case cases[] = {
      {"png beyond the budget", PngHeader(17000, 17000), plat::CodecStatus::kTooLarge},
      {"png beyond its bytes", PngHeader(10000, 10000), plat::CodecStatus::kTooLarge},
      {"png small", PngHeader(2, 2), plat::CodecStatus::kBroken},  // within both, the data is broken
      {"gif beyond its bytes", GifHeader(16000, 16000), plat::CodecStatus::kTooLarge},
      {"gif small", GifHeader(1, 1), plat::CodecStatus::kOk},
      {"jpeg beyond its bytes", JpegHeader(10000, 10000), plat::CodecStatus::kTooLarge},
      {"jpeg small", JpegHeader(8, 8), plat::CodecStatus::kBroken},  // within both, no tables
      {"tiff beyond its bytes", TiffHeader(1000, 1000, 100), plat::CodecStatus::kTooLarge},
      {"tiff small", TiffHeader(10, 10, 100), plat::CodecStatus::kOk},
      {"unknown", {'B', 'M', 0, 0}, plat::CodecStatus::kUnknownFormat},
      {"empty", {}, plat::CodecStatus::kUnknownFormat},
  };
  // Every refusal must leave no pixels and give a reason. The tiff cases hold 100 pixel bytes: 10
  // x 10 needs exactly 100, while 1000 x 1000 needs 1,000,000.
  for (const Case& c : cases) {
    plat::CodecPicture p;
    std::string why;
    EXPECT_EQ(plat::DecodePicture(c.bytes.data(), c.bytes.size(), kBudget, p, why), c.want) << c.name << ": " << why;
    if (c.want != plat::CodecStatus::kOk) {
      EXPECT_TRUE(p.pixels.empty()) << c.name;
      EXPECT_FALSE(why.empty()) << c.name;
    }
  }
  // The small TIFF decodes to its 100 bytes of 0x7F as opaque grey and reports 8 bits.
  EXPECT_EQ(Decode(TiffHeader(10, 10, 100)).pixels, std::vector<uint32_t>(100, 0xFF7F7F7F));
  EXPECT_EQ(Decode(TiffHeader(10, 10, 100)).bitCount, 8);
}

TEST(ImageCodecs, TruncatedFilesFailWithoutPixels) {
  const std::vector<uint8_t> full = Encode(Sample(true), true, "png");
  // A PNG encoded here with alpha, cut at 20 bytes, at half its length and 13 bytes before its
  // end; each prefix must give kBroken and no pixels.
  for (size_t cut : {size_t{20}, full.size() / 2, full.size() - 13}) {
    const std::vector<uint8_t> part(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut));
    const plat::CodecPicture p = Decode(part, plat::CodecStatus::kBroken);
    EXPECT_TRUE(p.pixels.empty()) << cut;
  }
}

TEST(ImageCodecs, EncoderChoice) {
  std::vector<uint8_t> out;
  std::string why;
  // Extensions match exactly and only in lower case, so 'PNG' is refused just like 'bmp' or an
  // empty one.
  for (const char* ext : {"png", "gif", "jpg", "jpeg", "jpe", "jfif", "tif", "tiff"})
    EXPECT_EQ(plat::EncodePicture(Sample(false), false, ext, out, why), plat::CodecStatus::kOk) << ext;
  for (const char* ext : {"bmp", "tga", "txt", "PNG", "", "webp"})
    EXPECT_EQ(plat::EncodePicture(Sample(false), false, ext, out, why), plat::CodecStatus::kUnknownFormat) << ext;
  // An empty picture cannot be encoded. out must be empty after this call, even though the calls
  // above filled the same vector.
  EXPECT_EQ(plat::EncodePicture(plat::CodecPicture(), false, "png", out, why), plat::CodecStatus::kBroken);
  EXPECT_TRUE(out.empty());
  // CodecStatusCode maps kOk to 0 and kBroken to 0x80004005, the Windows HRESULT E_FAIL.
  EXPECT_EQ(plat::CodecStatusCode(plat::CodecStatus::kOk), 0u);
  EXPECT_EQ(plat::CodecStatusCode(plat::CodecStatus::kBroken), 0x80004005u);
}

}  // namespace

/*
 * Produces TIFF files for the reader's tests in two ways. WriteTiff has libtiff write pages of a
 * given layout, with samples drawn from a seeded generator so that one seed always gives the same
 * file, and DecodeWithLibtiff reads a page back through libtiff as the expected picture.
 * TiffBuilder writes the header, directories and values byte by byte in the chosen byte order, and
 * FindEntry locates a tag's entry so a test can patch it in place.
 */
#include "tests/pagelift/image/tiff_fixtures.h"

#include <tiffio.h>

#include <random>

namespace tifftest {

namespace {

// libtiff's messages stay off the test output.
void Quiet() {
  // The lambda runs once, on the first call; null handlers keep libtiff from printing anything.
  static const bool done = [] {
    TIFFSetWarningHandler(nullptr);
    TIFFSetErrorHandler(nullptr);
    return true;
  }();
  (void)done;
}

// Random bytes, or one repeated byte (a run).
void FillRow(uint8_t* row, size_t n, bool run, std::mt19937& rng) {
  // The run byte is drawn on every call, so a run row uses one value from the generator and a
  // random row uses n + 1.
  const uint8_t runByte = static_cast<uint8_t>(rng());
  for (size_t i = 0; i < n; ++i) row[i] = run ? runByte : static_cast<uint8_t>(rng());
}

// Packs 8-bit channels as 0xAARRGGBB.
uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return a << 24 | r << 16 | g << 8 | b; }

}  // namespace

// True when this libtiff build has the codec.
bool CanWrite(uint16_t compression) { return TIFFIsCODECConfigured(compression) != 0; }

bool WriteTiff(const std::string& path, bool bigEndian, const std::vector<Layout>& pages, uint32_t seed) {
  Quiet();
  std::mt19937 rng(seed);
  // "wb" or "wl" chooses the byte order of the file being written.
  TIFF* t = TIFFOpen(path.c_str(), bigEndian ? "wb" : "wl");
  if (!t) return false;
  bool ok = true;
  for (const Layout& p : pages) {
    // Once a step fails, every later && is skipped, so the remaining pages write nothing and false
    // is returned.
    ok = ok && TIFFSetField(t, TIFFTAG_IMAGEWIDTH, p.width) && TIFFSetField(t, TIFFTAG_IMAGELENGTH, p.height) &&
         TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, p.bitsPerSample) &&
         TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, p.samplesPerPixel) &&
         TIFFSetField(t, TIFFTAG_PHOTOMETRIC, p.photometric) && TIFFSetField(t, TIFFTAG_COMPRESSION, p.compression) &&
         TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // Two samples are grey plus alpha and four are RGB plus alpha; the extra one is declared as
    // alphaKind.
    if (p.samplesPerPixel == 2 || p.samplesPerPixel == 4) {
      const uint16_t extra[] = {p.alphaKind};
      ok = ok && TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    // MSB-to-LSB is libtiff's default, so the tag is set only for the reversed order.
    if (p.fillOrder != FILLORDER_MSB2LSB) ok = ok && TIFFSetField(t, TIFFTAG_FILLORDER, p.fillOrder);
    if (p.photometric == PHOTOMETRIC_PALETTE) {
      // A palette has 2^bitsPerSample entries per channel; 8 bits gives 256.
      const size_t n = size_t{1} << p.bitsPerSample;
      std::vector<uint16_t> r(n), g(n), b(n);
      for (size_t i = 0; i < n; ++i) {
        r[i] = static_cast<uint16_t>(rng());
        g[i] = static_cast<uint16_t>(rng());
        b[i] = static_cast<uint16_t>(rng());
      }
      r[0] = 0xFFFF;  // a 16-bit map for certain (libtiff takes maps below 256 as 8-bit ones)
      ok = ok && TIFFSetField(t, TIFFTAG_COLORMAP, r.data(), g.data(), b.data());
    }
    // Runs are used only for samples of 8 bits or more; narrower pages stay fully random.
    const bool runs = p.bitsPerSample >= 8;
    if (p.tileWidth && p.tileLength) {
      ok = ok && TIFFSetField(t, TIFFTAG_TILEWIDTH, p.tileWidth) && TIFFSetField(t, TIFFTAG_TILELENGTH, p.tileLength);
      if (!ok) break;
      // Every tile, edge tiles included, is filled and written at full tile size.
      const size_t rowBytes = static_cast<size_t>(TIFFTileRowSize(t));
      std::vector<uint8_t> tile(static_cast<size_t>(TIFFTileSize(t)));
      for (uint32_t y = 0; ok && y < p.height; y += p.tileLength) {
        for (uint32_t x = 0; ok && x < p.width; x += p.tileWidth) {
          for (size_t r = 0; r < p.tileLength; ++r) FillRow(&tile[r * rowBytes], rowBytes, runs && r % 2 == 1, rng);
          // TIFFWriteTile returns -1 on failure.
          ok = TIFFWriteTile(t, tile.data(), x, y, 0, 0) >= 0;
        }
      }
    } else {
      // rowsPerStrip 0 puts all rows into a single strip.
      ok = ok && TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, p.rowsPerStrip ? p.rowsPerStrip : p.height);
      if (!ok) break;
      const size_t rowBytes = static_cast<size_t>(TIFFScanlineSize(t));
      std::vector<uint8_t> row(rowBytes);
      for (uint32_t y = 0; ok && y < p.height; ++y) {
        FillRow(row.data(), rowBytes, runs && y % 2 == 1, rng);
        ok = TIFFWriteScanline(t, row.data(), y, 0) == 1;
      }
    }
    // Each page closes its directory, so the next page opens a new one.
    ok = ok && TIFFWriteDirectory(t);
  }
  // Closed on failure as well, so the handle is never leaked.
  TIFFClose(t);
  return ok;
}

bool DecodeWithLibtiff(const std::string& path, int page, std::vector<uint32_t>& topDown, uint32_t& width,
                       uint32_t& height) {
  Quiet();
  TIFF* t = TIFFOpen(path.c_str(), "r");
  if (!t) return false;
  uint32_t w = 0, h = 0;
  uint16_t bps = 1, spp = 1, photometric = 1, extraCount = 0;
  uint16_t* extra = nullptr;
  // TIFFSetDirectory selects the requested page; width and height must be present.
  bool ok = TIFFSetDirectory(t, static_cast<tdir_t>(page)) && TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w) &&
            TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
  TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bps);
  TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &spp);
  TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric);
  TIFFGetFieldDefaulted(t, TIFFTAG_EXTRASAMPLES, &extraCount, &extra);
  // The alpha flag matters only for 16-bit grey; 16-bit RGB takes the fourth sample whatever its
  // kind.
  const bool alpha = extraCount > 0 && (extra[0] == EXTRASAMPLE_ASSOCALPHA || extra[0] == EXTRASAMPLE_UNASSALPHA);
  // The output is sized before decoding, so it has w x h entries even when reading fails.
  topDown.assign(size_t{w} * h, 0);
  if (ok && bps <= 8) {
    // Told that plain alpha is associated, the RGBA reader hands the colours
    // through as stored instead of premultiplying them.
    if (extraCount > 0 && extra[0] == EXTRASAMPLE_UNASSALPHA) {
      std::vector<uint16_t> kinds(extra, extra + extraCount);
      kinds[0] = EXTRASAMPLE_ASSOCALPHA;
      ok = TIFFSetField(t, TIFFTAG_EXTRASAMPLES, extraCount, kinds.data()) == 1;
    }
    ok = ok && TIFFReadRGBAImageOriented(t, w, h, topDown.data(), ORIENTATION_TOPLEFT, 0) == 1;
    // The RGBA reader stores red in the low byte and blue in bits 16 to 23; they are swapped into
    // 0xAARRGGBB.
    for (uint32_t& v : topDown) v = Argb(v >> 24, v & 0xFF, v >> 8 & 0xFF, v >> 16 & 0xFF);
  } else if (ok && bps == 16) {
    uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    if (photometric == PHOTOMETRIC_PALETTE) ok = TIFFGetField(t, TIFFTAG_COLORMAP, &red, &green, &blue) == 1;
    // Samples of one pixel (native byte order) to its colour.
    auto colour = [&](const uint16_t* s) {
      // A 16-bit sample indexes the colour map, and each map entry is reduced to its high byte.
      if (photometric == PHOTOMETRIC_PALETTE) return Argb(255, red[s[0]] >> 8, green[s[0]] >> 8, blue[s[0]] >> 8);
      if (spp <= 2) {
        // With white at zero the grey is inverted, so a sample of 0 gives 255.
        const uint32_t grey = photometric == PHOTOMETRIC_MINISWHITE ? 255 - (s[0] >> 8) : s[0] >> 8;
        return Argb(spp == 2 && alpha ? s[1] >> 8 : 255, grey, grey, grey);
      }
      return Argb(spp == 4 ? s[3] >> 8 : 255, s[0] >> 8, s[1] >> 8, s[2] >> 8);
    };
    if (TIFFIsTiled(t)) {
      uint32_t tw = 0, tl = 0;
      TIFFGetField(t, TIFFTAG_TILEWIDTH, &tw);
      TIFFGetField(t, TIFFTAG_TILELENGTH, &tl);
      // Buffers are counted in 16-bit samples, half of libtiff's byte sizes.
      std::vector<uint16_t> tile(static_cast<size_t>(TIFFTileSize(t)) / 2);
      for (uint32_t y0 = 0; ok && y0 < h; y0 += tl) {
        for (uint32_t x0 = 0; ok && x0 < w; x0 += tw) {
          ok = TIFFReadTile(t, tile.data(), x0, y0, 0, 0) > 0;
          // Edge tiles reach past the image; the bounds on j and i skip those samples, while rows
          // inside the tile stay tw samples wide.
          for (uint32_t j = 0; ok && j < tl && y0 + j < h; ++j)
            for (uint32_t i = 0; i < tw && x0 + i < w; ++i)
              topDown[size_t{y0 + j} * w + x0 + i] = colour(&tile[(size_t{j} * tw + i) * spp]);
        }
      }
    } else {
      std::vector<uint16_t> row(static_cast<size_t>(TIFFScanlineSize(t)) / 2);
      for (uint32_t y = 0; ok && y < h; ++y) {
        ok = TIFFReadScanline(t, row.data(), y, 0) == 1;
        for (uint32_t x = 0; ok && x < w; ++x) topDown[size_t{y} * w + x] = colour(&row[size_t{x} * spp]);
      }
    }
  } else {
    // Any other sample width, 32 bits for example, is not decoded and returns false.
    ok = false;
  }
  TIFFClose(t);
  // The size is reported even when decoding fails.
  width = w;
  height = h;
  return ok;
}

// 8-byte header: the byte order mark, 42, and a first-directory offset of zero until SetFirst
// writes one.
TiffBuilder::TiffBuilder(bool bigEndian) : be_(bigEndian) {
  bytes_ = bigEndian ? std::string("MM", 2) : std::string("II", 2);
  bytes_.resize(8, '\0');
  Put16(2, 42);
}

void TiffBuilder::Put16(uint32_t at, uint32_t v) {
  // Writing past the end grows the buffer with zeros, so fields can be placed ahead of the data.
  if (bytes_.size() < at + 2) bytes_.resize(at + 2, '\0');
  // Big-endian puts the high byte first: 42 is written as 0x00 0x2A with "MM" and as 0x2A 0x00
  // with "II".
  for (int i = 0; i < 2; ++i) bytes_[at + i] = static_cast<char>(v >> (be_ ? 8 - 8 * i : 8 * i));
}

void TiffBuilder::Put32(uint32_t at, uint32_t v) {
  if (bytes_.size() < at + 4) bytes_.resize(at + 4, '\0');
  for (int i = 0; i < 4; ++i) bytes_[at + i] = static_cast<char>(v >> (be_ ? 24 - 8 * i : 8 * i));
}

uint32_t TiffBuilder::Add(const std::string& data) {
  const uint32_t at = static_cast<uint32_t>(bytes_.size());
  bytes_ += data;
  return at;
}

uint32_t TiffBuilder::AddIfd(const std::vector<Entry>& entries, uint32_t next) {
  // Directories start on an even offset, so one pad byte is added after odd-length data.
  if (bytes_.size() % 2) bytes_.push_back('\0');
  const uint32_t at = static_cast<uint32_t>(bytes_.size());
  const uint32_t n = static_cast<uint32_t>(entries.size());
  Put16(at, n);
  // The next-directory field comes after the count and n 12-byte entries; writing it first grows
  // the buffer over the whole directory, so out-of-line values are appended after it rather than
  // inside it.
  Put32(at + 2 + 12 * n, next);
  for (uint32_t i = 0; i < n; ++i) {
    const Entry& e = entries[i];
    const uint32_t p = at + 2 + 12 * i;
    Put16(p, e.tag);
    Put16(p + 2, e.type);
    // Raw entries write their count and field as given, with no values and no out-of-line data.
    if (e.raw) {
      Put32(p + 4, e.rawCount);
      Put32(p + 8, e.rawField);
      continue;
    }
    // Type 3 takes 2 bytes per value and type 4 takes 4; every other type is written as 1 byte.
    const uint32_t size = e.type == 3 ? 2 : e.type == 4 ? 4 : 1;
    const uint32_t count = static_cast<uint32_t>(e.values.size());
    Put32(p + 4, count);
    uint32_t place = p + 8;
    // More than 4 bytes, such as three shorts making 6, go out of line at the even end of the
    // file, and the field holds their offset.
    if (size * count > 4) {
      if (bytes_.size() % 2) bytes_.push_back('\0');
      place = static_cast<uint32_t>(bytes_.size());
      Put32(p + 8, place);
    }
    for (uint32_t k = 0; k < count; ++k) {
      const uint32_t v = e.values[k];
      if (size == 1) {
        // Byte values grow the buffer themselves, since Put16 and Put32 are not used here.
        if (bytes_.size() < place + k + 1) bytes_.resize(place + k + 1, '\0');
        bytes_[place + k] = static_cast<char>(v);
      } else if (size == 2) {
        Put16(place + 2 * k, v);
      } else {
        Put32(place + 4 * k, v);
      }
    }
  }
  return at;
}

void TiffBuilder::SetNext(uint32_t ifd, uint32_t next) {
  // The entry count is read in the file's byte order to find where the next-directory field sits.
  const uint8_t hi = static_cast<uint8_t>(bytes_[ifd]), lo = static_cast<uint8_t>(bytes_[ifd + 1]);
  const uint32_t n = be_ ? (hi << 8 | lo) : (lo << 8 | hi);
  Put32(ifd + 2 + 12 * n, next);
}

uint32_t FindEntry(const std::string& file, uint16_t tag) {
  // The byte order comes from the first byte: "M" means big-endian, anything else little-endian.
  const bool be = file.size() > 1 && file[0] == 'M';
  auto get = [&](size_t at, int n) {
    uint32_t v = 0;
    // Bytes past the end of the file read as zero, so truncated files give zero values instead of
    // reading out of range.
    for (int i = 0; i < n && at + i < file.size(); ++i) {
      const uint32_t b = static_cast<uint8_t>(file[at + i]);
      v |= be ? b << (8 * (n - 1 - i)) : b << (8 * i);
    }
    return v;
  };
  // The first directory's offset sits at byte 4 and its entry count at that offset; only this
  // directory is searched.
  const uint32_t ifd = get(4, 4), n = get(ifd, 2);
  for (uint32_t i = 0; i < n; ++i)
    if (get(ifd + 2 + 12 * i, 2) == tag) return ifd + 2 + 12 * i;
  // 0 can never be an entry's offset, because the header occupies it.
  return 0;
}

}  // namespace tifftest

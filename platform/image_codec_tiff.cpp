// TIFF through libtiff, from and to memory: the first page read as RGBA
// (grey in one plane from its samples where libtiff misreads it), shown as its
// Orientation tag says; pictures written as 8-bit RGB or RGBA in LZW strips.
#include "platform/image_codec_formats.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

namespace plat::codecs {

namespace {

// Raw bytes (fax: rows) each byte of a file can hold at most, per
// compression: the best case of each, so that no real file is refused.
constexpr uint64_t kTiffPackBitsRaw = 128;
constexpr uint64_t kTiffCodedRaw = 4096;  // LZW, deflate, JPEG
constexpr uint64_t kTiffOtherRaw = uint64_t{1} << 15;
constexpr uint64_t kFaxRowsPerByte = 8;  // a blank row can take one bit

// A file in memory for libtiff: read-only bytes, or a growing buffer.
struct TiffFile {
  const uint8_t* data = nullptr;
  std::vector<uint8_t>* out = nullptr;
  uint64_t size = 0;
  uint64_t pos = 0;
  std::string error;
};

tmsize_t TiffRead(thandle_t h, void* buf, tmsize_t n) {
  TiffFile* f = static_cast<TiffFile*>(h);
  if (n <= 0 || f->pos >= f->size) return 0;
  const uint64_t got = std::min<uint64_t>(static_cast<uint64_t>(n), f->size - f->pos);
  const uint8_t* src = f->out ? f->out->data() : f->data;
  std::memcpy(buf, src + f->pos, static_cast<size_t>(got));
  f->pos += got;
  return static_cast<tmsize_t>(got);
}

tmsize_t TiffWrite(thandle_t h, void* buf, tmsize_t n) {
  TiffFile* f = static_cast<TiffFile*>(h);
  if (!f->out || n < 0) return -1;
  const uint64_t end = f->pos + static_cast<uint64_t>(n);
  try {
    if (end > f->out->size()) f->out->resize(static_cast<size_t>(end));
  } catch (const std::bad_alloc&) {
    return -1;
  }
  std::memcpy(f->out->data() + f->pos, buf, static_cast<size_t>(n));
  f->pos = end;
  f->size = std::max(f->size, end);
  return n;
}

toff_t TiffSeek(thandle_t h, toff_t off, int whence) {
  TiffFile* f = static_cast<TiffFile*>(h);
  uint64_t base = whence == SEEK_CUR ? f->pos : whence == SEEK_END ? f->size : 0;
  const uint64_t target = base + off;
  if (target < base && whence != SEEK_SET) return static_cast<toff_t>(-1);
  f->pos = whence == SEEK_SET ? off : target;
  return f->pos;
}

int TiffClose(thandle_t) { return 0; }

toff_t TiffSize(thandle_t h) { return static_cast<TiffFile*>(h)->size; }

int TiffMap(thandle_t, void**, toff_t*) { return 0; }

void TiffUnmap(thandle_t, void*, toff_t) {}

int TiffErrorHandler(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
  TiffFile* f = static_cast<TiffFile*>(user);
  if (f->error.empty()) {
    char buf[512];
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    f->error = buf;
  }
  return 1;
}

int TiffWarningHandler(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// maxAlloc limits libtiff's own buffers (0: no limit).
TIFF* OpenTiff(TiffFile& f, const char* mode, uint64_t maxAlloc) {
  TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
  if (!opts) return nullptr;
  TIFFOpenOptionsSetErrorHandlerExtR(opts, TiffErrorHandler, &f);
  TIFFOpenOptionsSetWarningHandlerExtR(opts, TiffWarningHandler, &f);
  if (maxAlloc) TIFFOpenOptionsSetMaxSingleMemAlloc(opts, static_cast<tmsize_t>(std::min<uint64_t>(maxAlloc, INT64_MAX)));
  TIFF* tif = TIFFClientOpenExt("memory", mode, &f, TiffRead, TiffWrite, TiffSeek, TiffClose, TiffSize, TiffMap,
                                TiffUnmap, opts);
  TIFFOpenOptionsFree(opts);
  return tif;
}

// Raw bytes a picture's samples take, against what the file could hold.
bool TiffFitsFile(uint64_t w, uint64_t h, uint64_t bits, uint16_t compression, uint64_t size) {
  uint64_t rowBits = 0, raw = 0, held = 0;
  SaturatedMul(w, bits, rowBits);
  SaturatedMul(h, (rowBits + 7) / 8, raw);
  switch (compression) {
    case COMPRESSION_NONE:
      return raw <= size;
    case COMPRESSION_PACKBITS:
      SaturatedMul(size, kTiffPackBitsRaw, held);
      return raw <= held;
    case COMPRESSION_CCITTRLE:
    case COMPRESSION_CCITTFAX3:
    case COMPRESSION_CCITTFAX4:
    case COMPRESSION_CCITTRLEW:
      SaturatedMul(size, kFaxRowsPerByte, held);
      return h <= held;
    case COMPRESSION_LZW:
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE:
    case COMPRESSION_JPEG:
    case COMPRESSION_OJPEG:
      SaturatedMul(size, kTiffCodedRaw, held);
      return raw <= held;
    default:
      SaturatedMul(size, kTiffOtherRaw, held);
      return raw <= held;
  }
}

// libtiff's RGBA reader premultiplies unassociated RGB colours (and grey in
// separate planes) with rounding, so that colours at low alpha could not be
// had back. Told the alpha is associated, it hands every sample through as
// stored; the caller then keeps the colours as they are.
bool DeclareAlphaAssociated(TIFF* tif, const uint16_t* extra, uint16_t count) {
  std::vector<uint16_t> kinds;
  try {
    kinds.assign(extra, extra + count);
  } catch (const std::bad_alloc&) {
    return false;
  }
  kinds[0] = EXTRASAMPLE_ASSOCALPHA;
  return TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, count, kinds.data()) == 1;
}

uint8_t Unpremultiply(uint32_t c, uint32_t a) { return static_cast<uint8_t>(std::min<uint32_t>(255, (c * 255 + a / 2) / a)); }

uint32_t To8(uint16_t v) { return (uint32_t{v} * 255 + 32767) / 65535; }

// Grey of 8 or 16 bits in one plane, from its samples: the grey (sample 0)
// and, with alpha, the alpha (sample 1) of every pixel, rows as stored,
// packed as libtiff's RGBA reading packs them. Strips are read by row, tiles
// whole, each into a buffer of at most maxBytes that the file's bytes could fill.
CodecStatus ReadGreySamples(TIFF* tif, uint32_t w, uint32_t h, uint16_t bps, uint16_t spp, bool alpha,
                            bool minIsWhite, uint16_t compression, uint64_t fileSize, uint64_t maxBytes,
                            uint32_t* raster) {
  const bool tiled = TIFFIsTiled(tif) != 0;
  uint32_t tw = w, th = 1;
  if (tiled && (!TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tw) || !TIFFGetField(tif, TIFFTAG_TILELENGTH, &th)))
    return CodecStatus::kBroken;
  const tmsize_t bytes = tiled ? TIFFTileSize(tif) : TIFFScanlineSize(tif);
  const uint32_t sampleBytes = bps / 8, pixelBytes = sampleBytes * spp;
  uint64_t need = 0;
  SaturatedMul(uint64_t{tw} * th, pixelBytes, need);
  if (tw == 0 || th == 0 || bytes <= 0 || static_cast<uint64_t>(bytes) < need) return CodecStatus::kBroken;
  if (static_cast<uint64_t>(bytes) > maxBytes || !TiffFitsFile(tw, th, uint64_t{spp} * bps, compression, fileSize))
    return CodecStatus::kTooLarge;
  std::vector<uint8_t> block;
  try {
    block.resize(static_cast<size_t>(bytes));
  } catch (const std::bad_alloc&) {
    return CodecStatus::kTooLarge;
  }
  auto sample = [sampleBytes](const uint8_t* p) {
    if (sampleBytes == 1) return uint32_t{*p};
    uint16_t v = 0;
    std::memcpy(&v, p, 2);
    return To8(v);
  };
  for (uint32_t y0 = 0; y0 < h; y0 += std::min(th, h - y0))
    for (uint32_t x0 = 0; x0 < w; x0 += std::min(tw, w - x0)) {
      if ((tiled ? TIFFReadTile(tif, block.data(), x0, y0, 0, 0) : TIFFReadScanline(tif, block.data(), y0, 0)) < 0)
        return CodecStatus::kBroken;
      for (uint32_t y = y0; y < h && y - y0 < th; ++y)
        for (uint32_t x = x0; x < w && x - x0 < tw; ++x) {
          const uint8_t* p = &block[(size_t{y - y0} * tw + (x - x0)) * pixelBytes];
          const uint32_t g = minIsWhite ? 255 - sample(p) : sample(p), a = alpha ? sample(p + sampleBytes) : 255;
          raster[size_t{y} * w + x] = a << 24 | g * 0x010101u;
        }
    }
  return CodecStatus::kOk;
}

// The stored picture (w x h) as the Orientation tag shows it: 2 to 4 mirror
// it, 5 to 8 swap its rows and columns (a 4 x 2 picture is shown 2 x 4).
// False when memory runs out.
bool Orient(CodecPicture& pic, uint32_t w, uint32_t h, uint16_t orientation) {
  // Pixel (x, y) of the picture shown is stored at start + x * dx + y * dy.
  const int64_t W = w, H = h;
  int64_t start = 0, dx = 1, dy = W;
  switch (orientation) {
    case ORIENTATION_TOPRIGHT: start = W - 1, dx = -1, dy = W; break;
    case ORIENTATION_BOTRIGHT: start = H * W - 1, dx = -1, dy = -W; break;
    case ORIENTATION_BOTLEFT: start = (H - 1) * W, dx = 1, dy = -W; break;
    case ORIENTATION_LEFTTOP: start = 0, dx = W, dy = 1; break;
    case ORIENTATION_RIGHTTOP: start = (H - 1) * W, dx = -W, dy = 1; break;
    case ORIENTATION_RIGHTBOT: start = H * W - 1, dx = -W, dy = -1; break;
    case ORIENTATION_LEFTBOT: start = W - 1, dx = W, dy = -1; break;
    default: return true;
  }
  const bool swapped = orientation >= ORIENTATION_LEFTTOP;
  pic.width = swapped ? h : w;
  pic.height = swapped ? w : h;
  std::vector<uint32_t> shown;
  if (!Allocate(shown, uint64_t{w} * h, 0)) return false;
  uint32_t* out = shown.data();
  for (uint32_t y = 0; y < pic.height; ++y) {
    int64_t at = start + y * dy;
    for (uint32_t x = 0; x < pic.width; ++x, at += dx) *out++ = pic.pixels[static_cast<size_t>(at)];
  }
  pic.pixels.swap(shown);
  return true;
}

}  // namespace

CodecStatus DecodeTiff(const uint8_t* data, size_t size, uint64_t maxPixels, CodecPicture& pic, std::string& why) {
  TiffFile f;
  f.data = data;
  f.size = size;
  // libtiff's own buffers stay below what the largest picture needs.
  TIFF* tif = OpenTiff(f, "rm", maxPixels * 8);
  if (!tif) {
    why = f.error.empty() ? "not a TIFF file" : f.error;
    return CodecStatus::kBroken;
  }
  CodecStatus status = CodecStatus::kOk;
  uint32_t w = 0, h = 0;
  uint16_t bps = 1, spp = 1, photometric = 0, compression = COMPRESSION_NONE, extraCount = 0;
  uint16_t planar = PLANARCONFIG_CONTIG, orientation = ORIENTATION_TOPLEFT;
  uint16_t* extra = nullptr;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bps);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
  TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extra);
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
  if (orientation < ORIENTATION_TOPLEFT || orientation > ORIENTATION_LEFTBOT) orientation = ORIENTATION_TOPLEFT;
  const bool hasPhotometric = TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric) == 1;
  const bool grey = hasPhotometric && (photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK);
  const uint16_t alphaKind = extraCount > 0 && extra ? extra[0] : EXTRASAMPLE_UNSPECIFIED;
  const bool greyAlpha = grey && spp == extraCount + 1 &&
                         (alphaKind == EXTRASAMPLE_ASSOCALPHA || alphaKind == EXTRASAMPLE_UNASSALPHA);
  uint32_t tileWidth = 0;
  const bool cutTiles = TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth) == 1 && tileWidth && w % tileWidth != 0;
  // Read from the samples where libtiff's RGBA reading shows them wrong: it
  // drops the alpha of 16-bit grey, and in grey tiles of more than one byte a
  // pixel it steps past the end of each row of a tile cut at the right edge
  // by pixels, not bytes, so the rows after the first come out shifted.
  const bool ownGrey = grey && planar == PLANARCONFIG_CONTIG && (bps == 8 || bps == 16) &&
                       ((greyAlpha && bps == 16) || (cutTiles && (spp > 1 || bps == 16)));
  char message[1024] = "";
  if (!Within(w, h, maxPixels) || !TiffFitsFile(w, h, uint64_t{bps} * spp, compression, size)) {
    why = "picture too large for the pixel budget or the file";
    status = CodecStatus::kTooLarge;
  } else if (alphaKind == EXTRASAMPLE_UNASSALPHA && !DeclareAlphaAssociated(tif, extra, extraCount)) {
    why = f.error.empty() ? "cannot read the alpha channel" : f.error;
    status = CodecStatus::kBroken;
  } else if (hasPhotometric && photometric == PHOTOMETRIC_PALETTE && spp > 1 && cutTiles) {
    // libtiff's RGBA reading shifts these rows as it does grey ones; the
    // index alone would have to be read from the samples.
    why = "palette tiles with more than one sample, cut at the right edge, are not read";
    status = CodecStatus::kBroken;
  } else if (!TIFFRGBAImageOK(tif, message)) {
    why = message;
    status = CodecStatus::kBroken;
  } else if (!Allocate(pic.pixels, uint64_t{w} * h, 0)) {
    status = CodecStatus::kTooLarge;
  } else if (ownGrey) {
    status = ReadGreySamples(tif, w, h, bps, spp, greyAlpha, photometric == PHOTOMETRIC_MINISWHITE, compression, size,
                             maxPixels * 8, pic.pixels.data());
  } else if (!TIFFReadRGBAImageOriented(tif, w, h, pic.pixels.data(), orientation, 1)) {
    // Asked for the file's own orientation, libtiff keeps the rows as stored.
    status = CodecStatus::kBroken;
  }
  TIFFClose(tif);
  if (status == CodecStatus::kBroken && why.empty()) why = f.error.empty() ? "cannot read the pixels" : f.error;
  if (status == CodecStatus::kTooLarge && why.empty()) why = "picture too large for memory";
  if (status != CodecStatus::kOk) {
    pic.pixels.clear();
    return status;
  }
  const bool alpha = extraCount > 0 || (photometric == PHOTOMETRIC_RGB && spp >= 4);
  // libtiff gives red in the low byte and the colour samples as stored:
  // premultiplied only where the file says its alpha is associated.
  const bool associated = alphaKind == EXTRASAMPLE_ASSOCALPHA;
  for (uint32_t& v : pic.pixels) {
    uint32_t r = v & 0xFF, g = v >> 8 & 0xFF, b = v >> 16 & 0xFF;
    const uint32_t a = v >> 24;
    if (associated && a != 0 && a != 255) r = Unpremultiply(r, a), g = Unpremultiply(g, a), b = Unpremultiply(b, a);
    v = a << 24 | r << 16 | g << 8 | b;
  }
  pic.width = w;
  pic.height = h;
  if (!Orient(pic, w, h, orientation)) {
    why = "picture too large for memory";
    pic = CodecPicture();
    return CodecStatus::kTooLarge;
  }
  pic.bitCount = MemoryBitCount(alpha, (photometric == PHOTOMETRIC_PALETTE || grey) && spp == 1, bps);
  return CodecStatus::kOk;
}

CodecStatus EncodeTiff(const CodecPicture& pic, bool withAlpha, std::vector<uint8_t>& out, std::string& why) {
  TiffFile f;
  f.out = &out;
  out.clear();
  TIFF* tif = OpenTiff(f, "w", 0);
  if (!tif) {
    why = f.error.empty() ? "cannot start a TIFF file" : f.error;
    return CodecStatus::kBroken;
  }
  const uint16_t spp = withAlpha ? 4 : 3;
  bool ok = TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, pic.width) && TIFFSetField(tif, TIFFTAG_IMAGELENGTH, pic.height) &&
            TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8) && TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, spp) &&
            TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB) &&
            TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
            TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW) &&
            TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) &&
            TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
  if (ok && withAlpha) {
    uint16_t kind = EXTRASAMPLE_UNASSALPHA;
    ok = TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &kind);
  }
  std::vector<uint8_t> row;
  try {
    row.resize(static_cast<size_t>(pic.width) * spp);
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  for (uint32_t y = 0; ok && y < pic.height; ++y) {
    const uint32_t* in = &pic.pixels[static_cast<size_t>(y) * pic.width];
    for (uint32_t x = 0; x < pic.width; ++x) {
      uint8_t* p = &row[static_cast<size_t>(x) * spp];
      p[0] = static_cast<uint8_t>(in[x] >> 16);
      p[1] = static_cast<uint8_t>(in[x] >> 8);
      p[2] = static_cast<uint8_t>(in[x]);
      if (withAlpha) p[3] = static_cast<uint8_t>(in[x] >> 24);
    }
    ok = TIFFWriteScanline(tif, row.data(), y, 0) == 1;
  }
  if (ok) ok = TIFFWriteDirectory(tif) == 1;
  TIFFClose(tif);
  if (!ok || !f.error.empty()) {
    why = f.error.empty() ? "cannot write the TIFF file" : f.error;
    return CodecStatus::kBroken;
  }
  out.resize(static_cast<size_t>(f.size));
  return CodecStatus::kOk;
}

}  // namespace plat::codecs

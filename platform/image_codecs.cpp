#include "platform/image_codecs.h"

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#include <algorithm>
#include <csetjmp>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_map>

namespace plat {

namespace {

// How many pixels each byte of a file can hold at most, per encoding: the
// best case of each compression, so that no real file is refused.
constexpr uint64_t kPngRawPerByte = 1032;   // deflate: 258 bytes in 2 bits
constexpr uint64_t kGifPixelsPerByte = 4096;  // an LZW code names at most 4096 pixels
constexpr uint64_t kJpegPixelsPerByte = 512;  // at least one bit per 8 x 8 block
constexpr uint64_t kTiffPackBitsRaw = 128;
constexpr uint64_t kTiffCodedRaw = 4096;       // LZW, deflate, JPEG
constexpr uint64_t kTiffOtherRaw = uint64_t{1} << 15;
constexpr uint64_t kFaxRowsPerByte = 8;        // a blank row can take one bit

bool Within(uint64_t w, uint64_t h, uint64_t maxPixels) {
  if (w == 0 || h == 0) return false;
  return w <= maxPixels && h <= maxPixels / w;
}

bool Allocate(std::vector<uint32_t>& pixels, uint64_t count, uint32_t fill) {
  try {
    pixels.assign(static_cast<size_t>(count), fill);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

void SaturatedMul(uint64_t a, uint64_t b, uint64_t& out) {
  out = a != 0 && b > UINT64_MAX / a ? UINT64_MAX : a * b;
}

bool StartsWith(const uint8_t* d, size_t n, const char* magic, size_t m) {
  return n >= m && std::memcmp(d, magic, m) == 0;
}

// ---- PNG -------------------------------------------------------------------

CodecStatus DecodePng(const uint8_t* data, size_t size, uint64_t maxPixels, CodecPicture& pic, std::string& why) {
  png_image img;
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&img, data, size)) {
    why = img.message;
    png_image_free(&img);
    return CodecStatus::kBroken;
  }
  // IHDR is the first chunk: bit depth at byte 24, colour type at 25.
  const unsigned depth = data[24], type = data[25];
  const unsigned channels = type == 2 ? 3 : type == 4 ? 2 : type == 6 ? 4 : 1;
  const uint64_t w = img.width, h = img.height;
  uint64_t raw = 0, held = 0;
  SaturatedMul(h, (w * depth * channels + 7) / 8 + 1, raw);
  SaturatedMul(size, kPngRawPerByte, held);
  if (!Within(w, h, maxPixels) || raw > held + kPngRawPerByte) {
    why = "picture too large for the pixel budget or the file";
    png_image_free(&img);
    return CodecStatus::kTooLarge;
  }
  const bool alpha = (img.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  if (!Allocate(pic.pixels, w * h, 0)) {
    png_image_free(&img);
    return CodecStatus::kTooLarge;
  }
  img.format = PNG_FORMAT_BGRA;
  if (!png_image_finish_read(&img, nullptr, pic.pixels.data(), 0, nullptr)) {
    why = img.message;
    png_image_free(&img);
    return CodecStatus::kBroken;
  }
  pic.width = static_cast<uint32_t>(w);
  pic.height = static_cast<uint32_t>(h);
  if (alpha)
    pic.bitCount = 32;
  else if ((type == 0 || type == 3) && depth <= 8)
    pic.bitCount = depth == 1 ? 1 : depth <= 4 ? 4 : 8;
  else
    pic.bitCount = 24;
  return CodecStatus::kOk;
}

CodecStatus EncodePng(const CodecPicture& pic, bool withAlpha, std::vector<uint8_t>& out, std::string& why) {
  png_image img;
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  img.width = pic.width;
  img.height = pic.height;
  img.format = withAlpha ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR;
  std::vector<uint8_t> bgr;
  const void* buffer = pic.pixels.data();
  if (!withAlpha) {
    try {
      bgr.resize(pic.pixels.size() * 3);
    } catch (const std::bad_alloc&) {
      return CodecStatus::kTooLarge;
    }
    for (size_t i = 0; i < pic.pixels.size(); ++i) {
      const uint32_t v = pic.pixels[i];
      bgr[3 * i] = static_cast<uint8_t>(v);
      bgr[3 * i + 1] = static_cast<uint8_t>(v >> 8);
      bgr[3 * i + 2] = static_cast<uint8_t>(v >> 16);
    }
    buffer = bgr.data();
  }
  png_alloc_size_t bytes = 0;
  if (!png_image_write_to_memory(&img, nullptr, &bytes, 0, buffer, 0, nullptr)) {
    why = img.message;
    return CodecStatus::kBroken;
  }
  try {
    out.resize(bytes);
  } catch (const std::bad_alloc&) {
    return CodecStatus::kTooLarge;
  }
  if (!png_image_write_to_memory(&img, out.data(), &bytes, 0, buffer, 0, nullptr)) {
    why = img.message;
    return CodecStatus::kBroken;
  }
  out.resize(bytes);
  return CodecStatus::kOk;
}

// ---- GIF -------------------------------------------------------------------

struct GifSource {
  const uint8_t* data;
  size_t size;
  size_t pos;
};

int ReadGif(GifFileType* gif, GifByteType* buf, int n) {
  GifSource* s = static_cast<GifSource*>(gif->UserData);
  const size_t got = std::min(static_cast<size_t>(n < 0 ? 0 : n), s->size - s->pos);
  std::memcpy(buf, s->data + s->pos, got);
  s->pos += got;
  return static_cast<int>(got);
}

uint32_t GifColour(const GifColorType& c) {
  return 0xFF000000u | static_cast<uint32_t>(c.Red) << 16 | static_cast<uint32_t>(c.Green) << 8 | c.Blue;
}

CodecStatus GifError(int code, std::string& why) {
  const char* text = GifErrorString(code);
  why = text ? text : "GIF error";
  return CodecStatus::kBroken;
}

CodecStatus DecodeGifFrame(GifFileType* gif, size_t size, uint64_t maxPixels, CodecPicture& pic, std::string& why) {
  int transparent = -1;
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) return GifError(gif->Error, why);
    if (type == TERMINATE_RECORD_TYPE) {
      why = "no picture in the file";
      return CodecStatus::kBroken;
    }
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* ext = nullptr;
      if (DGifGetExtension(gif, &code, &ext) == GIF_ERROR) return GifError(gif->Error, why);
      if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4 && (ext[1] & 1)) transparent = ext[4];
      while (ext) {
        if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR) return GifError(gif->Error, why);
      }
      continue;
    }
    if (type == IMAGE_DESC_RECORD_TYPE) break;
  }
  if (DGifGetImageDesc(gif) == GIF_ERROR) return GifError(gif->Error, why);
  const GifImageDesc& d = gif->Image;
  const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
  if (!map || !map->Colors || d.Width <= 0 || d.Height <= 0) {
    why = "no colour table or an empty picture";
    return CodecStatus::kBroken;
  }
  const uint64_t cw = gif->SWidth > 0 ? static_cast<uint64_t>(gif->SWidth) : static_cast<uint64_t>(d.Width);
  const uint64_t ch = gif->SHeight > 0 ? static_cast<uint64_t>(gif->SHeight) : static_cast<uint64_t>(d.Height);
  uint64_t held = 0;
  SaturatedMul(size, kGifPixelsPerByte, held);
  const uint64_t limit = std::min(maxPixels, held);
  if (!Within(cw, ch, limit) || !Within(static_cast<uint64_t>(d.Width), static_cast<uint64_t>(d.Height), limit)) {
    why = "picture too large for the pixel budget or the file";
    return CodecStatus::kTooLarge;
  }
  const int background = gif->SBackGroundColor;
  const uint32_t fill = background >= 0 && background < map->ColorCount ? GifColour(map->Colors[background]) : 0xFF000000u;
  std::vector<GifPixelType> line;
  try {
    line.resize(static_cast<size_t>(d.Width));
  } catch (const std::bad_alloc&) {
    return CodecStatus::kTooLarge;
  }
  if (!Allocate(pic.pixels, cw * ch, fill)) return CodecStatus::kTooLarge;
  auto putRow = [&](int row) {
    const int64_t y = int64_t{d.Top} + row;
    if (y < 0 || static_cast<uint64_t>(y) >= ch) return;
    uint32_t* out = &pic.pixels[static_cast<size_t>(y) * cw];
    for (int i = 0; i < d.Width; ++i) {
      const int64_t x = int64_t{d.Left} + i;
      if (x < 0 || static_cast<uint64_t>(x) >= cw) continue;
      const int idx = line[static_cast<size_t>(i)];
      if (idx >= map->ColorCount) continue;
      uint32_t v = GifColour(map->Colors[idx]);
      if (idx == transparent) v &= 0x00FFFFFFu;
      out[x] = v;
    }
  };
  if (d.Interlace) {
    static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
      for (int row = kStart[pass]; row < d.Height; row += kStep[pass]) {
        if (DGifGetLine(gif, line.data(), d.Width) == GIF_ERROR) return GifError(gif->Error, why);
        putRow(row);
      }
  } else {
    for (int row = 0; row < d.Height; ++row) {
      if (DGifGetLine(gif, line.data(), d.Width) == GIF_ERROR) return GifError(gif->Error, why);
      putRow(row);
    }
  }
  pic.width = static_cast<uint32_t>(cw);
  pic.height = static_cast<uint32_t>(ch);
  pic.bitCount = 8;
  return CodecStatus::kOk;
}

CodecStatus DecodeGif(const uint8_t* data, size_t size, uint64_t maxPixels, CodecPicture& pic, std::string& why) {
  GifSource src{data, size, 0};
  int error = 0;
  GifFileType* gif = DGifOpen(&src, ReadGif, &error);
  if (!gif) return GifError(error, why);
  const CodecStatus status = DecodeGifFrame(gif, size, maxPixels, pic, why);
  DGifCloseFile(gif, &error);
  return status;
}

int WriteGif(GifFileType* gif, const GifByteType* buf, int n) {
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  try {
    out->insert(out->end(), buf, buf + n);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  return n;
}

CodecStatus EncodeGif(const CodecPicture& pic, std::vector<uint8_t>& out, std::string& why) {
  if (pic.width > 65535 || pic.height > 65535) {
    why = "GIF pictures are at most 65535 pixels wide and high";
    return CodecStatus::kBroken;
  }
  // The exact colours when there are at most 256, else a 6 x 7 x 6 cube.
  std::unordered_map<uint32_t, uint8_t> index;
  std::vector<uint32_t> colours;
  for (uint32_t v : pic.pixels) {
    const uint32_t rgb = v & 0x00FFFFFFu;
    if (index.count(rgb)) continue;
    if (colours.size() == 256) {
      colours.clear();
      break;
    }
    index.emplace(rgb, static_cast<uint8_t>(colours.size()));
    colours.push_back(rgb);
  }
  const bool cube = colours.empty();
  auto cubeIndex = [](uint32_t v) {
    const uint32_t r = ((v >> 16 & 0xFF) * 5 + 127) / 255, g = ((v >> 8 & 0xFF) * 6 + 127) / 255,
                   b = ((v & 0xFF) * 5 + 127) / 255;
    return static_cast<uint8_t>(r * 42 + g * 6 + b);
  };
  if (cube)
    for (uint32_t r = 0; r < 6; ++r)
      for (uint32_t g = 0; g < 7; ++g)
        for (uint32_t b = 0; b < 6; ++b) colours.push_back((r * 255 / 5) << 16 | (g * 255 / 6) << 8 | (b * 255 / 5));
  const int bits = std::max(1, GifBitSize(static_cast<int>(colours.size())));
  ColorMapObject* map = GifMakeMapObject(1 << bits, nullptr);
  if (!map) return CodecStatus::kTooLarge;
  for (size_t i = 0; i < colours.size(); ++i) {
    map->Colors[i].Red = static_cast<GifByteType>(colours[i] >> 16);
    map->Colors[i].Green = static_cast<GifByteType>(colours[i] >> 8);
    map->Colors[i].Blue = static_cast<GifByteType>(colours[i]);
  }
  int error = 0;
  GifFileType* gif = EGifOpen(&out, WriteGif, &error);
  if (!gif) {
    GifFreeMapObject(map);
    return GifError(error, why);
  }
  const int w = static_cast<int>(pic.width), h = static_cast<int>(pic.height);
  std::vector<GifPixelType> line(static_cast<size_t>(w));
  bool ok = EGifPutScreenDesc(gif, w, h, bits, 0, map) != GIF_ERROR &&
            EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr) != GIF_ERROR;
  for (int y = 0; ok && y < h; ++y) {
    const uint32_t* row = &pic.pixels[static_cast<size_t>(y) * pic.width];
    for (int x = 0; x < w; ++x) line[x] = cube ? cubeIndex(row[x]) : index[row[x] & 0x00FFFFFFu];
    ok = EGifPutLine(gif, line.data(), w) != GIF_ERROR;
  }
  if (!ok) error = gif->Error;
  int closeError = 0;
  if (EGifCloseFile(gif, &closeError) == GIF_ERROR && ok) {
    ok = false;
    error = closeError;
  }
  GifFreeMapObject(map);
  if (!ok) return GifError(error, why);
  return CodecStatus::kOk;
}

// ---- JPEG ------------------------------------------------------------------

struct JpegError {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void JpegFail(j_common_ptr c) {
  JpegError* e = reinterpret_cast<JpegError*>(c->err);
  (*c->err->format_message)(c, e->message);
  std::longjmp(e->jump, 1);
}

void JpegQuiet(j_common_ptr) {}

struct JpegDecoder {
  jpeg_decompress_struct info;
  JpegError err;
};

// The setjmp frames hold no objects with destructors.
bool JpegReadHeader(JpegDecoder* d, const uint8_t* data, size_t size) {
  if (setjmp(d->err.jump)) return false;
  jpeg_create_decompress(&d->info);
  jpeg_mem_src(&d->info, data, static_cast<unsigned long>(size));
  jpeg_read_header(&d->info, TRUE);
  const J_COLOR_SPACE space = d->info.jpeg_color_space;
  d->info.out_color_space = space == JCS_CMYK || space == JCS_YCCK ? JCS_CMYK : JCS_EXT_BGRA;
  return true;
}

bool JpegReadPixels(JpegDecoder* d, uint32_t* pixels) {
  if (setjmp(d->err.jump)) return false;
  jpeg_start_decompress(&d->info);
  const JDIMENSION w = d->info.output_width;
  while (d->info.output_scanline < d->info.output_height) {
    JSAMPROW row = reinterpret_cast<JSAMPROW>(pixels + static_cast<size_t>(d->info.output_scanline) * w);
    if (jpeg_read_scanlines(&d->info, &row, 1) != 1) break;
  }
  jpeg_finish_decompress(&d->info);
  return true;
}

CodecStatus DecodeJpeg(const uint8_t* data, size_t size, uint64_t maxPixels, CodecPicture& pic, std::string& why) {
  JpegDecoder* d = new (std::nothrow) JpegDecoder();
  if (!d) return CodecStatus::kTooLarge;
  d->info.err = jpeg_std_error(&d->err.pub);
  d->err.pub.error_exit = JpegFail;
  d->err.pub.output_message = JpegQuiet;
  d->err.message[0] = 0;
  CodecStatus status = CodecStatus::kOk;
  if (!JpegReadHeader(d, data, size)) {
    why = d->err.message;
    status = CodecStatus::kBroken;
  } else {
    const uint64_t w = d->info.image_width, h = d->info.image_height;
    uint64_t held = 0;
    SaturatedMul(size, kJpegPixelsPerByte, held);
    if (!Within(w, h, std::min(maxPixels, held))) {
      why = "picture too large for the pixel budget or the file";
      status = CodecStatus::kTooLarge;
    } else if (!Allocate(pic.pixels, w * h, 0xFF000000u)) {
      status = CodecStatus::kTooLarge;
    } else if (!JpegReadPixels(d, pic.pixels.data())) {
      why = d->err.message;
      status = CodecStatus::kBroken;
    } else {
      pic.width = static_cast<uint32_t>(w);
      pic.height = static_cast<uint32_t>(h);
      pic.bitCount = d->info.num_components == 1 ? 8 : 24;
      if (d->info.out_color_space == JCS_CMYK) {
        // Adobe files store inverted ink values.
        const bool inverted = d->info.saw_Adobe_marker;
        for (uint32_t& v : pic.pixels) {
          uint32_t c = v & 0xFF, m = v >> 8 & 0xFF, y = v >> 16 & 0xFF, k = v >> 24;
          if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
          const uint32_t r = (c * k + 127) / 255, g = (m * k + 127) / 255, b = (y * k + 127) / 255;
          v = 0xFF000000u | r << 16 | g << 8 | b;
        }
      }
    }
  }
  jpeg_destroy_decompress(&d->info);
  delete d;
  if (status != CodecStatus::kOk) pic.pixels.clear();
  return status;
}

struct JpegEncoder {
  jpeg_compress_struct info;
  JpegError err;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
};

bool JpegWrite(JpegEncoder* e, const CodecPicture* pic) {
  if (setjmp(e->err.jump)) return false;
  jpeg_create_compress(&e->info);
  jpeg_mem_dest(&e->info, &e->buffer, &e->size);
  e->info.image_width = pic->width;
  e->info.image_height = pic->height;
  e->info.input_components = 4;
  e->info.in_color_space = JCS_EXT_BGRX;
  jpeg_set_defaults(&e->info);
  jpeg_set_quality(&e->info, 75, TRUE);
  jpeg_start_compress(&e->info, TRUE);
  while (e->info.next_scanline < e->info.image_height) {
    JSAMPROW row = reinterpret_cast<JSAMPROW>(
        const_cast<uint32_t*>(pic->pixels.data() + static_cast<size_t>(e->info.next_scanline) * pic->width));
    jpeg_write_scanlines(&e->info, &row, 1);
  }
  jpeg_finish_compress(&e->info);
  return true;
}

CodecStatus EncodeJpeg(const CodecPicture& pic, std::vector<uint8_t>& out, std::string& why) {
  JpegEncoder* e = new (std::nothrow) JpegEncoder();
  if (!e) return CodecStatus::kTooLarge;
  e->info.err = jpeg_std_error(&e->err.pub);
  e->err.pub.error_exit = JpegFail;
  e->err.pub.output_message = JpegQuiet;
  e->err.message[0] = 0;
  CodecStatus status = CodecStatus::kOk;
  if (!JpegWrite(e, &pic)) {
    why = e->err.message;
    status = CodecStatus::kBroken;
  }
  jpeg_destroy_compress(&e->info);
  if (status == CodecStatus::kOk) {
    try {
      out.assign(e->buffer, e->buffer + e->size);
    } catch (const std::bad_alloc&) {
      status = CodecStatus::kTooLarge;
    }
  }
  std::free(e->buffer);
  delete e;
  return status;
}

// ---- TIFF ------------------------------------------------------------------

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
  uint16_t* extra = nullptr;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bps);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
  TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extra);
  const bool hasPhotometric = TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric) == 1;
  const uint16_t alphaKind = extraCount > 0 && extra ? extra[0] : EXTRASAMPLE_UNSPECIFIED;
  char message[1024] = "";
  if (!Within(w, h, maxPixels) || !TiffFitsFile(w, h, uint64_t{bps} * spp, compression, size)) {
    why = "picture too large for the pixel budget or the file";
    status = CodecStatus::kTooLarge;
  } else if (alphaKind == EXTRASAMPLE_UNASSALPHA && !DeclareAlphaAssociated(tif, extra, extraCount)) {
    why = f.error.empty() ? "cannot read the alpha channel" : f.error;
    status = CodecStatus::kBroken;
  } else if (!TIFFRGBAImageOK(tif, message)) {
    why = message;
    status = CodecStatus::kBroken;
  } else if (!Allocate(pic.pixels, uint64_t{w} * h, 0)) {
    status = CodecStatus::kTooLarge;
  } else if (!TIFFReadRGBAImageOriented(tif, w, h, pic.pixels.data(), ORIENTATION_TOPLEFT, 1)) {
    why = f.error.empty() ? "cannot read the pixels" : f.error;
    status = CodecStatus::kBroken;
  }
  TIFFClose(tif);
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
  const bool grey = hasPhotometric && (photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK);
  if (alpha)
    pic.bitCount = 32;
  else if ((photometric == PHOTOMETRIC_PALETTE || grey) && spp == 1 && bps <= 8)
    pic.bitCount = bps == 1 ? 1 : bps <= 4 ? 4 : 8;
  else
    pic.bitCount = 24;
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

}  // namespace

uint32_t CodecStatusCode(CodecStatus status) {
  switch (status) {
    case CodecStatus::kOk:
      return 0;
    case CodecStatus::kUnknownFormat:
      return 0x80070057u;  // E_INVALIDARG
    case CodecStatus::kTooLarge:
      return 0x8007000Eu;  // E_OUTOFMEMORY
    case CodecStatus::kBroken:
      break;
  }
  return 0x80004005u;  // E_FAIL
}

namespace {

CodecStatus DecodeByContent(const uint8_t* data, size_t size, uint64_t maxPixels, CodecPicture& picture,
                            std::string& why) {
  if (StartsWith(data, size, "\x89PNG\r\n\x1a\n", 8)) return DecodePng(data, size, maxPixels, picture, why);
  if (StartsWith(data, size, "GIF87a", 6) || StartsWith(data, size, "GIF89a", 6))
    return DecodeGif(data, size, maxPixels, picture, why);
  if (StartsWith(data, size, "\xFF\xD8\xFF", 3)) return DecodeJpeg(data, size, maxPixels, picture, why);
  if (StartsWith(data, size, "II*\0", 4) || StartsWith(data, size, "MM\0*", 4) || StartsWith(data, size, "II+\0", 4) ||
      StartsWith(data, size, "MM\0+", 4))
    return DecodeTiff(data, size, maxPixels, picture, why);
  why = "not a PNG, GIF, JPEG or TIFF file";
  return CodecStatus::kUnknownFormat;
}

}  // namespace

CodecStatus DecodePicture(const uint8_t* data, size_t size, uint64_t maxPixels, CodecPicture& picture,
                          std::string& why) {
  picture = CodecPicture();
  why.clear();
  if (!data) size = 0;
  const CodecStatus status = DecodeByContent(data, size, maxPixels, picture, why);
  if (status != CodecStatus::kOk) picture = CodecPicture();
  return status;
}

namespace {

enum class Encoder { kNone, kPng, kGif, kJpeg, kTiff };

Encoder EncoderFor(std::string_view ext) {
  if (ext == "png") return Encoder::kPng;
  if (ext == "gif") return Encoder::kGif;
  if (ext == "jpg" || ext == "jpeg" || ext == "jpe" || ext == "jfif") return Encoder::kJpeg;
  if (ext == "tif" || ext == "tiff") return Encoder::kTiff;
  return Encoder::kNone;
}

}  // namespace

bool CanEncodeExtension(std::string_view ext) { return EncoderFor(ext) != Encoder::kNone; }

CodecStatus EncodePicture(const CodecPicture& picture, bool withAlpha, std::string_view ext,
                          std::vector<uint8_t>& out, std::string& why) {
  out.clear();
  why.clear();
  const Encoder encoder = EncoderFor(ext);
  if (encoder == Encoder::kNone) {
    why = "no encoder for this extension";
    return CodecStatus::kUnknownFormat;
  }
  if (picture.width == 0 || picture.height == 0 ||
      picture.pixels.size() != static_cast<uint64_t>(picture.width) * picture.height) {
    why = "empty picture";
    return CodecStatus::kBroken;
  }
  switch (encoder) {
    case Encoder::kPng:
      return EncodePng(picture, withAlpha, out, why);
    case Encoder::kGif:
      return EncodeGif(picture, out, why);
    case Encoder::kJpeg:
      return EncodeJpeg(picture, out, why);
    case Encoder::kTiff:
      return EncodeTiff(picture, withAlpha, out, why);
    case Encoder::kNone:
      break;
  }
  return CodecStatus::kUnknownFormat;
}

}  // namespace plat

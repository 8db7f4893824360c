// GIF through giflib: the first frame on the logical screen; writing
// reduces more than 256 colours to a colour cube.
#include "platform/image_codec_formats.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <unordered_map>

namespace plat::codecs {

namespace {

// Pixels each byte of a file can hold at most: an LZW code names at most
// 4096 pixels (the best case, so that no real file is refused).
constexpr uint64_t kGifPixelsPerByte = 4096;

// The file's bytes and how far giflib has read; DecodeGif hands it to DGifOpen, and ReadGif gets
// it back through UserData.
struct GifSource {
  const uint8_t* data;
  size_t size;
  size_t pos;
};

// Copies up to n bytes from pos and returns their count, which is fewer at the end of the file and
// 0 once nothing is left. A negative n reads nothing. pos only grows by what was copied, so it
// never passes size.
int ReadGif(GifFileType* gif, GifByteType* buf, int n) {
  GifSource* s = static_cast<GifSource*>(gif->UserData);
  const size_t got = std::min(static_cast<size_t>(n < 0 ? 0 : n), s->size - s->pos);
  std::memcpy(buf, s->data + s->pos, got);
  s->pos += got;
  return static_cast<int>(got);
}

// A colour table entry as an opaque 0xAARRGGBB pixel: red 255, green 128, blue 0 gives 0xFFFF8000.
uint32_t GifColour(const GifColorType& c) {
  return 0xFF000000u | static_cast<uint32_t>(c.Red) << 16 | static_cast<uint32_t>(c.Green) << 8 | c.Blue;
}

// Uses giflib's text for the code, or a fixed one when there is none; the result is always
// kBroken.
CodecStatus GifError(int code, std::string& why) {
  const char* text = GifErrorString(code);
  why = text ? text : "GIF error";
  return CodecStatus::kBroken;
}

// Reads records up to the first image descriptor, so only the first frame is decoded. A graphic
// control extension met on the way sets the transparent index. When there are several, the last
// one before the frame wins.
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
      // ext[0] is the block's length and must reach byte 4. Bit 0 of ext[1] flags transparency,
      // and ext[4] is the transparent index.
      if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4 && (ext[1] & 1)) transparent = ext[4];
      // Every sub-block is read so that the next record type is taken from the right place.
      while (ext) {
        if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR) return GifError(gif->Error, why);
      }
      continue;
    }
    if (type == IMAGE_DESC_RECORD_TYPE) break;
  }
  if (DGifGetImageDesc(gif) == GIF_ERROR) return GifError(gif->Error, why);
  const GifImageDesc& d = gif->Image;
  // The frame's own table comes first, else the screen's.
  const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
  if (!map || !map->Colors || d.Width <= 0 || d.Height <= 0) {
    why = "no colour table or an empty picture";
    return CodecStatus::kBroken;
  }
  // The canvas is the logical screen; a zero screen size falls back to the frame's size.
  const uint64_t cw = gif->SWidth > 0 ? static_cast<uint64_t>(gif->SWidth) : static_cast<uint64_t>(d.Width);
  const uint64_t ch = gif->SHeight > 0 ? static_cast<uint64_t>(gif->SHeight) : static_cast<uint64_t>(d.Height);
  uint64_t held = 0;
  // A 100-byte file can hold at most 409,600 pixels, so a 1000 x 1000 screen is refused even when
  // maxPixels allows it. The frame is checked as well, because its width sizes line.
  SaturatedMul(size, kGifPixelsPerByte, held);
  const uint64_t limit = std::min(maxPixels, held);
  if (!Within(cw, ch, limit) || !Within(static_cast<uint64_t>(d.Width), static_cast<uint64_t>(d.Height), limit)) {
    why = "picture too large for the pixel budget or the file";
    return CodecStatus::kTooLarge;
  }
  const int background = gif->SBackGroundColor;
  // An index outside the table fills with opaque black.
  const uint32_t fill = background >= 0 && background < map->ColorCount ? GifColour(map->Colors[background]) : 0xFF000000u;
  std::vector<GifPixelType> line;
  try {
    line.resize(static_cast<size_t>(d.Width));
  } catch (const std::bad_alloc&) {
    return CodecStatus::kTooLarge;
  }
  // Within has capped cw * ch, so the product cannot overflow.
  if (!Allocate(pic.pixels, cw * ch, fill)) return CodecStatus::kTooLarge;
  // Puts the decoded frame row at Top + row and clips it to the canvas. Indices past the table
  // leave the fill, and the transparent index keeps its colour with alpha 0.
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
  // Rows arrive in four passes: every 8th from 0, every 8th from 4, every 4th from 2, then every
  // 2nd from 1. With a height of 5 they come as 0, 4, 2, 1, 3.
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

// Appends to the output vector. Returning 0 when memory runs out tells giflib the write came up
// short.
int WriteGif(GifFileType* gif, const GifByteType* buf, int n) {
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  try {
    out->insert(out->end(), buf, buf + n);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  return n;
}

}  // namespace

CodecStatus DecodeGif(const uint8_t* data, size_t size, uint64_t maxPixels, CodecPicture& pic, std::string& why) {
  GifSource src{data, size, 0};
  int error = 0;
  GifFileType* gif = DGifOpen(&src, ReadGif, &error);
  if (!gif) return GifError(error, why);
  // The decoder is closed on every path once it has been opened; an error from closing is not
  // reported.
  const CodecStatus status = DecodeGifFrame(gif, size, maxPixels, pic, why);
  DGifCloseFile(gif, &error);
  return status;
}

CodecStatus EncodeGif(const CodecPicture& pic, std::vector<uint8_t>& out, std::string& why) {
  // These are the largest width and height GIF's 16-bit fields can hold.
  if (pic.width > 65535 || pic.height > 65535) {
    why = "GIF pictures are at most 65535 pixels wide and high";
    return CodecStatus::kBroken;
  }
  // The exact colours when there are at most 256, else a 6 x 7 x 6 cube.
  std::unordered_map<uint32_t, uint8_t> index;
  std::vector<uint32_t> colours;
  // Colours get indices in order of first appearance, with alpha dropped. A 257th distinct colour
  // empties the list, which selects the cube.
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
  // Rounds red and blue to 6 levels and green to 7. For 0x80FF40 that gives r 3, g 6, b 1, so the
  // index is 3*42 + 6*6 + 1 = 163. The table loop below pushes colours in the same r, g, b order,
  // so entry 163 is 153, 255, 51. The largest index is 251.
  auto cubeIndex = [](uint32_t v) {
    const uint32_t r = ((v >> 16 & 0xFF) * 5 + 127) / 255, g = ((v >> 8 & 0xFF) * 6 + 127) / 255,
                   b = ((v & 0xFF) * 5 + 127) / 255;
    return static_cast<uint8_t>(r * 42 + g * 6 + b);
  };
  if (cube)
    for (uint32_t r = 0; r < 6; ++r)
      for (uint32_t g = 0; g < 7; ++g)
        for (uint32_t b = 0; b < 6; ++b) colours.push_back((r * 255 / 5) << 16 | (g * 255 / 6) << 8 | (b * 255 / 5));
  // The table size is rounded up to a power of two, with at least 1 bit, so a picture of one
  // colour gets a 2-entry table. The 252 cube colours need 8 bits.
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
  // map is the screen's table and the frame has none; the frame is written without interlace.
  bool ok = EGifPutScreenDesc(gif, w, h, bits, 0, map) != GIF_ERROR &&
            EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr) != GIF_ERROR;
  for (int y = 0; ok && y < h; ++y) {
    const uint32_t* row = &pic.pixels[static_cast<size_t>(y) * pic.width];
    for (int x = 0; x < w; ++x) line[x] = cube ? cubeIndex(row[x]) : index[row[x] & 0x00FFFFFFu];
    ok = EGifPutLine(gif, line.data(), w) != GIF_ERROR;
  }
  // The first error is kept; an error from closing counts only when everything before it
  // succeeded. map is freed on every path.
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

}  // namespace plat::codecs

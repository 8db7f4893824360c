#include "pagelift/image/image_tga.h"

#include <algorithm>

#include "lib/bytes/byte_reader.h"
#include "lib/log/dbg_dump.h"
#include "lib/text/strings.h"
#include "lib/window_messages/message.h"
#include "pagelift/image/image_archive.h"

namespace {

constexpr TextView kTgaExt[] = {TX("tga")};
constexpr ImageFormatTraits kTraits{kTgaExt, kTgaExt, false, ImageFormatTraits::Foreign::kProbe};
constexpr size_t kHeaderSize = 18;
constexpr uint8_t kTopLeft = 0x20;
constexpr uint8_t kRightToLeft = 0x10;

bool ReadableKind(uint8_t depth, uint8_t type) {
  return (depth == 8 || depth == 16 || depth == 24 || depth == 32) &&
         (type == 1 || type == 2 || type == 9 || type == 10);
}

}  // namespace

ImageTGA& ImageTGA::operator=(const ImageTGA& other) {
  if (this != &other) {
    Clear();
    ImageRoot::operator=(other);
    m_TgaHeader = other.m_TgaHeader;
  }
  return *this;
}

const ImageFormatTraits& ImageTGA::Traits() const { return kTraits; }

void ImageTGA::ClearFormat() { m_TgaHeader = TgaHeader(); }

int ImageTGA::ReadHeader(ImageArchive& ar) {
  if (ar.IsStoring() || ar.GetLength() == 0) return 0;
  uint8_t head[kHeaderSize] = {};
  ByteReader r(head, ar.Read(head, sizeof head));
  TgaHeader& h = m_TgaHeader;
  h.idLength = r.U8();
  h.colourMapType = r.U8();
  h.imageType = r.U8();
  h.firstEntry = r.U16LE();
  h.mapLength = r.U16LE();
  h.entrySize = r.U8();
  h.xOrigin = r.U16LE();
  h.yOrigin = r.U16LE();
  h.width = r.U16LE();
  h.height = r.U16LE();
  h.pixelDepth = r.U8();
  h.descriptor = r.U8();
  if (r.Overrun()) {
    m_InfoText.clear();
    return CannotRead();
  }
  // The origin fields place the picture on a screen; they do not change its size.
  SetWidth(h.width);
  SetHeight(h.height);
  SetBitCount(h.pixelDepth);
  m_InfoText = InfoLine(ar.GetLength()) + TX("　　") + ToText(uint32_t{h.pixelDepth}) + TX("　　") +
               ToText(uint32_t{h.imageType});
  return ReadableKind(h.pixelDepth, h.imageType) ? 1 : 0;
}

int ImageTGA::LoadPalette(std::span<const uint8_t> data, std::vector<uint32_t>& palette) {
  const TgaHeader& h = m_TgaHeader;
  if (h.colourMapType != 1) ErrorBeep(TX("ColormapType != 1"), 500);
  if (h.firstEntry != 0) {
    ErrorBeep(TX("Palette Position != 0"), 500);
    return 0;
  }
  if (h.entrySize != 24) {
    ErrorBeep(TX("Palette Bits != 24"), 500);
    return 0;
  }
  if (data.size() < 3 * uint64_t{h.mapLength}) return 0;
  palette.resize(h.mapLength);
  for (size_t i = 0; i < palette.size(); ++i) {
    const uint8_t* b = data.data() + 3 * i;
    palette[i] = OpaqueRGB(b[2], b[1], b[0]);
  }
  return 1;
}

template <typename PixelOf>
uint64_t ImageTGA::LoadPixels(std::span<const uint8_t> data, bool runLength, uint32_t bytesPerPixel,
                              PixelOf pixelOf) {
  const uint64_t count = static_cast<uint64_t>(GetPixelCount());
  if (m_Pixels.size() < count) return 0;
  uint32_t* out = m_Pixels.data();
  const uint8_t* p = data.data();
  const uint8_t* end = p + data.size();
  Message message(ProgressCaption(kTextReading));
  message.SetTotal(static_cast<int32_t>(count), -1);
  uint64_t i = 0;
  if (!runLength) {
    const uint64_t n = std::min<uint64_t>(count, data.size() / bytesPerPixel);
    const uint64_t width = std::max<uint64_t>(GetWidth(), 1);
    for (; i < n; ++i) {
      pixelOf(p + i * bytesPerPixel, out[i]);
      if ((i + 1) % width == 0) message.Show(static_cast<int32_t>(i));
    }
    return i;
  }
  while (i < count && p < end) {
    const uint8_t h = *p++;
    // A packet never runs past the end of the picture.
    const uint64_t n = std::min<uint64_t>((h & 0x7F) + 1, count - i);
    if (h >= 129) {
      if (static_cast<size_t>(end - p) < bytesPerPixel) break;
      uint32_t value = 0;
      pixelOf(p, value);
      std::fill(out + i, out + i + n, value);
      // A colour-map index beyond the map leaves its pixels as they are: 0.
      i += n;
      p += bytesPerPixel;
    } else {
      for (uint64_t k = 0; k < n && static_cast<size_t>(end - p) >= bytesPerPixel; ++k, ++i, p += bytesPerPixel)
        pixelOf(p, out[i]);
      if (static_cast<size_t>(end - p) < bytesPerPixel && i < count) break;
    }
    message.Show(static_cast<int32_t>(i - 1));
  }
  return i;
}

bool ImageTGA::LoadData(ImageArchive& ar) {
  m_LoadResult = ReadHeader(ar);
  if (!m_LoadResult) return false;
  const TgaHeader h = m_TgaHeader;
  const bool runLength = h.imageType >= 9;
  const bool mapped = h.imageType == 1 || h.imageType == 9;
  if (mapped != (h.pixelDepth == 8)) {
    ErrorBeep((h.pixelDepth == 24 ? Text(TX("ＲＬＥ圧縮ＲＧＢ，ＲＧＢ以外はサポートしていません　"))
                                  : Text(TX("１６，２４，３２ビット以外はサポートしていません　"))) +
                  ar.GetFilePath(),
              500);
    m_LoadResult = 0;
    return false;
  }
  Bytes rest;
  if (!ReadFormatBytes(ar, rest) || rest.size() < h.idLength) return CannotRead();
  std::span<const uint8_t> data = std::span<const uint8_t>(rest).subspan(h.idLength);
  std::vector<uint32_t> palette;
  if (mapped) {
    if (!LoadPalette(data, palette)) return CannotRead();
    data = data.subspan(3 * size_t{h.mapLength});
  } else if (h.colourMapType == 1) {
    // A true-colour picture may still carry a colour map: its bytes come first.
    const uint64_t mapBytes = uint64_t{h.mapLength} * ((h.entrySize + 7u) / 8u);
    if (mapBytes > data.size()) return CannotRead();
    data = data.subspan(static_cast<size_t>(mapBytes));
  }
  const uint32_t bpp = h.pixelDepth / 8u;
  // At most 128 pixels for every packet of 1 + bpp bytes.
  const uint64_t held = runLength ? (data.size() + bpp) / (bpp + 1) * 128 : data.size() / bpp;
  if (GetWidth() == 0 || GetHeight() == 0 || !FitsPixelBudget(h.width, h.height, held) ||
      !SetSize(GetWidth(), GetHeight()))
    return CannotRead();
  uint64_t stored = 0;
  switch (h.pixelDepth) {
    case 8:
      stored = LoadPixels(data, runLength, 1, [&palette](const uint8_t* b, uint32_t& pixel) {
        if (*b < palette.size()) pixel = palette[*b];
      });
      break;
    case 16:
      stored = LoadPixels(data, runLength, 2,
                          [](const uint8_t* b, uint32_t& pixel) { pixel = Pixel1555(ByteReader::Load16LE(b)); });
      break;
    case 24:
      stored = LoadPixels(data, runLength, 3,
                          [](const uint8_t* b, uint32_t& pixel) { pixel = OpaqueRGB(b[2], b[1], b[0]); });
      break;
    default:
      stored = LoadPixels(data, runLength, 4,
                          [](const uint8_t* b, uint32_t& pixel) { pixel = ByteReader::Load32LE(b); });
      break;
  }
  if (h.descriptor & kTopLeft) FlipVertical();
  if (h.descriptor & kRightToLeft) {
    const size_t w = static_cast<size_t>(GetWidth());
    for (size_t y = 0; y < static_cast<size_t>(GetHeight()); ++y)
      std::reverse(m_Pixels.begin() + static_cast<ptrdiff_t>(y * w), m_Pixels.begin() + static_cast<ptrdiff_t>(y * w + w));
  }
  SetBitCount(h.pixelDepth);
  if (stored < static_cast<uint64_t>(GetPixelCount())) return CannotRead();
  return true;
}

int ImageTGA::SerializeFormat(ImageArchive& ar) {
  if (ar.IsStoring()) return Store(ar);
  Clear();
  return LoadData(ar) ? 1 : 0;
}

int ImageTGA::Store(ImageArchive& ar) {
  const int32_t w = GetWidth(), h = GetHeight();
  // The header holds 16-bit sizes: a larger picture cannot be written.
  if (w < 0 || h < 0 || w > 0xFFFF || h > 0xFFFF) return 0;
  Bytes head;
  AppendLE(head, 0, 2);  // no ID, no colour map
  AppendLE(head, 2, 1);  // uncompressed true colour
  AppendLE(head, 0, 5);  // colour map fields
  AppendLE(head, 0, 4);  // the origin
  AppendLE(head, static_cast<uint32_t>(w), 2);
  AppendLE(head, static_cast<uint32_t>(h), 2);
  AppendLE(head, 32, 1);
  AppendLE(head, 0, 1);  // bottom-left origin
  const int64_t count = GetPixelCount();
  Message message(TX("データ保存中．．．"));
  message.SetTotal(static_cast<int32_t>(count), -1);
  if (!ar.Write(head.data(), head.size()) || !WritePixelsBGRA(ar, *this, count, &message)) return 0;
  return 1;
}

/*
 * Reads run-length encoded PCX pictures. ReadHeader takes the 128-byte header into m_PcxHeader and
 * derives the sizes, bit count and info text. LoadData, run after Clear, reads that header again,
 * takes the rest of the file as data, picks the palette, checks the sizes against the data and the
 * pixel budget, and hands each decoded scan line to LoadRows with a lambda for its kind. Only 8
 * bits in three planes and 8 bits in one plane become pixels.
 */
#include "pagelift/image/image_pcx.h"

#include <algorithm>

#include "lib/bytes/byte_reader.h"
#include "lib/text/strings.h"
#include "lib/window_messages/message.h"
#include "pagelift/image/image_archive.h"

namespace {

constexpr TextView kPcxExt[] = {TX("pcx")};
constexpr ImageFormatTraits kTraits{kPcxExt, kPcxExt, true, ImageFormatTraits::Foreign::kProbe};
constexpr uint8_t kManufacturer = 10;
constexpr uint8_t kPaletteMarker = 12;
constexpr size_t kPaletteBytes = 768;
// Header fields.
constexpr size_t kBitsPerPixel = 3, kXMin = 4, kYMin = 6, kXMax = 8, kYMax = 10, kHeaderColours = 16, kPlanes = 65,
                 kBytesPerLine = 66;

}  // namespace

ImagePCX& ImagePCX::operator=(const ImagePCX& other) {
  if (this != &other) {
    Clear();
    ImageRoot::operator=(other);
    m_PcxHeader = other.m_PcxHeader;
  }
  return *this;
}

const ImageFormatTraits& ImagePCX::Traits() const { return kTraits; }

void ImagePCX::ClearFormat() {
  m_PcxHeader.fill(0);
  m_Palette.clear();
}

uint16_t ImagePCX::Field16(size_t at) const { return ByteReader::Load16LE(m_PcxHeader.data() + at); }

int ImagePCX::ReadHeader(ImageArchive& ar) {
  if (ar.IsStoring() || ar.GetLength() == 0) return 0;
  m_PcxHeader.fill(0);
  const size_t got = ar.Read(m_PcxHeader.data(), m_PcxHeader.size());
  // No byte, or a first byte other than 10, returns 0 without CannotRead and leaves the info text
  // as it was.
  if (got == 0 || m_PcxHeader[0] != kManufacturer) return 0;
  if (got < m_PcxHeader.size()) {
    m_InfoText.clear();
    return CannotRead();
  }
  const uint32_t bits = m_PcxHeader[kBitsPerPixel], planes = m_PcxHeader[kPlanes];
  // The bounds are inclusive and subtracted in int32_t, so XMin 0 and XMax 639 give 640, and a max
  // below its min gives zero or less (refused in LoadData) rather than a wrapped value.
  SetWidth(int32_t{Field16(kXMax)} - Field16(kXMin) + 1);
  SetHeight(int32_t{Field16(kYMax)} - Field16(kYMin) + 1);
  SetBitCount(static_cast<int32_t>(planes * bits));
  const Text gap = TX("    ");
  m_InfoText = InfoLine(ar.GetLength()) + TX("　　") + ToText(GetBitCount()) + gap + ToText(uint32_t{m_PcxHeader[1]}) +
               gap + ToText(uint32_t{m_PcxHeader[2]}) + gap + ToText(bits) + gap + ToText(planes);
  return 1;
}

int ImagePCX::LoadPalette(std::span<const uint8_t> data) {
  m_Palette.clear();
  for (size_t i = 0; i < 16; ++i) {
    const uint8_t* c = m_PcxHeader.data() + kHeaderColours + 3 * i;
    m_Palette.push_back(OpaqueRGB(c[0], c[1], c[2]));
  }
  // Other kinds keep the 16 header colours and succeed; 8 bits in one plane needs the 256-colour
  // tail.
  if (m_PcxHeader[kBitsPerPixel] != 8 || m_PcxHeader[kPlanes] != 1) return 1;
  // With 1000 bytes of data the marker is byte 231 and the colours are bytes 232 to 999; 768 bytes
  // or fewer cannot hold marker and colours.
  if (data.size() <= kPaletteBytes || data[data.size() - kPaletteBytes - 1] != kPaletteMarker) return 0;
  m_Palette.clear();
  for (const uint8_t* c = data.data() + data.size() - kPaletteBytes; c < data.data() + data.size(); c += 3)
    m_Palette.push_back(OpaqueRGB(c[0], c[1], c[2]));
  return 1;
}

template <typename PixelsOf>
uint64_t ImagePCX::LoadRows(std::span<const uint8_t> data, uint32_t lineBytes, PixelsOf pixelsOf) {
  const uint64_t w = static_cast<uint64_t>(GetWidth()), h = static_cast<uint64_t>(GetHeight());
  Bytes line(lineBytes);
  const uint8_t* p = data.data();
  const uint8_t* end = p + data.size();
  Message message(ProgressCaption(kTextReading));
  message.SetTotal(static_cast<int32_t>(h), -1);
  for (uint64_t y = 0; y < h; ++y) {
    // One scan line: a run never carries over into the next.
    size_t filled = 0;
    while (filled < lineBytes && p < end) {
      const uint8_t b = *p++;
      // A byte with both top bits set is a run: its low 6 bits (0 to 63) are the count and the
      // next byte the value.
      if (b < 192) {
        line[filled++] = b;
      } else if (p < end) {
        const size_t n = std::min<size_t>(b & 63, lineBytes - filled);
        std::fill_n(line.begin() + static_cast<ptrdiff_t>(filled), n, *p++);
        filled += n;
      } else {
        break;
      }
    }
    // A line cut short by the end of the data ends the walk; y is the number of whole rows already
    // written.
    if (filled < lineBytes) return y;
    // Rows run top-down in the file, bottom-up in the picture.
    pixelsOf(line.data(), m_Pixels.data() + (h - 1 - y) * w);
    message.Show(static_cast<int32_t>(y));
  }
  return h;
}

bool ImagePCX::LoadData(ImageArchive& ar) {
  if (!ReadHeader(ar)) return false;
  Bytes rest;
  if (!ReadFormatBytes(ar, rest)) return CannotRead();
  std::span<const uint8_t> data(rest);
  if (!LoadPalette(data)) {
    m_InfoText += TX("　未サポート");
    return false;
  }
  const uint32_t bits = m_PcxHeader[kBitsPerPixel], planes = m_PcxHeader[kPlanes];
  const bool colour = bits == 8 && planes == 3, indexed = bits == 8 && planes == 1;
  if (!colour && !indexed) {
    m_InfoText += TX("  未サポート");
    return false;
  }
  // The palette and its marker are taken off the end so they are not decoded as scan lines.
  if (indexed) data = data.first(data.size() - kPaletteBytes - 1);
  const uint32_t bpl = Field16(kBytesPerLine);
  const uint32_t lineBytes = bpl * planes;
  // Every two bytes of data give at most 63 bytes of a scan line.
  const uint64_t rowsHeld = lineBytes ? (data.size() + 1) / 2 * 63 / lineBytes : 0;
  // bpl at least the width keeps each x the lambdas read (x, bpl + x, 2 * bpl + x) inside the
  // line.
  if (GetWidth() <= 0 || GetHeight() <= 0 || bpl < static_cast<uint32_t>(GetWidth()) ||
      !FitsPixelBudget(static_cast<uint64_t>(GetWidth()), static_cast<uint64_t>(GetHeight()),
                       rowsHeld * static_cast<uint64_t>(GetWidth())) ||
      !SetSize(GetWidth(), GetHeight()))
    return CannotRead();
  const uint64_t w = static_cast<uint64_t>(GetWidth());
  uint64_t rows = 0;
  if (colour) {
    rows = LoadRows(data, lineBytes, [w, bpl](const uint8_t* line, uint32_t* out) {
      for (uint64_t x = 0; x < w; ++x) out[x] = OpaqueRGB(line[x], line[bpl + x], line[2 * bpl + x]);
    });
  } else {
    // An indexed file gets here only after LoadPalette took 256 colours, so every byte of a line
    // is a valid index.
    const std::vector<uint32_t>& palette = m_Palette;
    rows = LoadRows(data, lineBytes, [w, &palette](const uint8_t* line, uint32_t* out) {
      for (uint64_t x = 0; x < w; ++x) out[x] = palette[line[x]];
    });
  }
  SetBitCount(static_cast<int32_t>(planes * bits));
  if (rows < static_cast<uint64_t>(GetHeight())) return CannotRead();
  return true;
}

int ImagePCX::SerializeFormat(ImageArchive& ar) {
  if (ar.IsStoring()) return RefuseWriting(TX("ＰＣＸ形式の出力はサポートしていません　"));
  Clear();
  if (!LoadData(ar)) return 0;
  m_LoadResult = 1;
  return 1;
}

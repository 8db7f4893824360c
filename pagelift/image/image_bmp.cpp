/*
 * Reads uncompressed bitmaps with an info header of 40 bytes or more into the shared 32-bit pixel
 * buffer, and writes the buffer back as a 32-bit BMP. ReadHeader parses the 14-byte file header
 * and the 40-byte info header, sets size and depth, and checks that the pixel rows fit in the
 * file. LoadData runs it, rereads the file from the same start, loads the palette for depths up to
 * 8, and LoadPixels picks a per-depth lambda that LoadRows applies to every pixel. Afterwards the
 * header says 32 bits and a positive height, matching the converted buffer; FromDIB feeds
 * in-memory pixels through the same path.
 */
#include "pagelift/image/image_bmp.h"

#include <algorithm>

#include "lib/bytes/byte_reader.h"
#include "lib/log/dbg_dump.h"
#include "lib/text/strings.h"
#include "lib/window_messages/message.h"
#include "pagelift/image/image_archive.h"

namespace {

constexpr TextView kBmpExt[] = {TX("bmp")};
constexpr ImageFormatTraits kTraits{kBmpExt, kBmpExt, false, ImageFormatTraits::Foreign::kProbe};
// The two-byte BMP signature, compared with bfType read little-endian.
constexpr uint16_t kBM = 0x4D42;
// The 14-byte file header plus the 40-byte info header, read in one go.
constexpr size_t kHeadersSize = 14 + 40;

bool ReadableDepth(uint32_t bits) {
  return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}
// Bytes of a file row: the pixels rounded up to a multiple of 4.
uint64_t RowStride(uint64_t width, uint64_t bits) { return (width * bits + 31) / 32 * 4; }
// The bytes a row's pixels use, without padding: width 3 at 24 bits gives 9, where RowStride gives
// 12.
uint64_t RowPixelBytes(uint64_t width, uint64_t bits) { return (width * bits + 7) / 8; }

// Only the 56, 108 and 124-byte info headers hold an alpha mask (at byte 52).
// Without one the spare bits of 16 and 32-bit pixels are padding, which
// Windows fills with 0: taken as alpha they would hide the picture.
bool DeclaresAlpha(uint32_t infoSize, std::span<const uint8_t> file) {
  constexpr size_t kMaskAt = 14 + 52;
  // Only an info size of 56, or 108 and above, is checked; the mask is read at file byte 66, and a
  // zero mask means no alpha.
  if (infoSize != 56 && infoSize < 108) return false;
  return file.size() >= kMaskAt + 4 && ByteReader::Load32LE(file.data() + kMaskAt) != 0;
}

// The spare bits as alpha, or the pixel opaque.
uint32_t WithAlpha(uint32_t pixel, bool alpha) { return alpha ? pixel : pixel | 0xFF000000u; }

}  // namespace

ImageBMP& ImageBMP::operator=(const ImageBMP& other) {
  if (this != &other) {
    // Clear runs before the shared ImageRoot part is copied; assigning an object to itself changes
    // nothing.
    Clear();
    ImageRoot::operator=(other);
  }
  return *this;
}

const ImageFormatTraits& ImageBMP::Traits() const { return kTraits; }

void ImageBMP::ClearFormat() {
  m_FileHeader = BitmapFileHeader();
  m_Palette.clear();
  m_HeaderAlpha = false;
}

bool ImageBMP::TakeSizes(bool& topDown) {
  const int32_t w = m_Header.biWidth;
  int32_t h = m_Header.biHeight;
  // A negative height marks top-down rows and is made positive; INT32_MIN cannot be negated and is
  // kept as is.
  topDown = h < 0;
  // Valid only with a positive width and a nonzero height other than INT32_MIN; the sizes are set
  // either way.
  const bool valid = w > 0 && h != 0 && h != INT32_MIN;
  if (topDown && h != INT32_MIN) h = -h;
  SetWidth(w);
  SetHeight(h);
  SetBitCount(m_Header.biBitCount);
  return valid;
}

int ImageBMP::ReadHeader(ImageArchive& ar) {
  // Storing archives and empty files are never read.
  if (ar.IsStoring() || ar.GetLength() == 0) return 0;
  // The bytes from the current position to the end, so a header can start inside the archive, as
  // when probing.
  const uint64_t length = ar.GetLength() - std::min(ar.GetLength(), ar.GetPosition());
  uint8_t head[kHeadersSize] = {};
  // A short read leaves the rest zeroed, and the reader records the overrun.
  const size_t got = ar.Read(head, sizeof head);
  ByteReader r(head, got);
  m_FileHeader.bfType = r.U16LE();
  m_FileHeader.bfSize = r.U32LE();
  m_FileHeader.bfReserved1 = r.U16LE();
  m_FileHeader.bfReserved2 = r.U16LE();
  m_FileHeader.bfOffBits = r.U32LE();
  // At least the two signature bytes must match before the info header is parsed.
  if (got < 2 || m_FileHeader.bfType != kBM) {
    m_InfoText = TX("ビットマップファイルではありません");
    return 0;
  }
  BitmapInfoHeader& h = m_Header;
  h.biSize = r.U32LE();
  h.biWidth = r.I32LE();
  h.biHeight = r.I32LE();
  h.biPlanes = r.U16LE();
  h.biBitCount = r.U16LE();
  h.biCompression = r.U32LE();
  h.biSizeImage = r.U32LE();
  h.biXPelsPerMeter = r.I32LE();
  h.biYPelsPerMeter = r.I32LE();
  h.biClrUsed = r.U32LE();
  h.biClrImportant = r.U32LE();
  m_InfoText.clear();
  // Fewer than 54 bytes overrun the reader and end in CannotRead.
  if (r.Overrun()) return CannotRead();
  // Compressed pixels, and the 12-byte header of the oldest bitmaps, are not read.
  if (h.biCompression != 0 || h.biSize < 40) {
    m_InfoText = kTextNotSupported;
    return 0;
  }
  bool topDown = false;
  const bool sized = TakeSizes(topDown);
  m_InfoText = InfoLine(ar.GetLength()) + TX("　　") + ToText(static_cast<uint32_t>(h.biBitCount)) + TX("　　") +
               ToText(h.biSizeImage);
  if (!sized) return CannotRead();
  // The pixels lie after the headers and inside the file; the size field is
  // not trusted, the real length is.
  const uint64_t offset = m_FileHeader.bfOffBits;
  // The pixels must start after the info header and within the file: with a 40-byte header, at 54
  // or later.
  if (offset < 14 + uint64_t{h.biSize} || offset > length) return CannotRead();
  if (ReadableDepth(h.biBitCount)) {
    const uint64_t w = static_cast<uint64_t>(GetWidth()), rows = static_cast<uint64_t>(GetHeight());
    // The pixel count the bytes after the offset can hold at this depth, checked against the size
    // by FitsPixelBudget.
    const uint64_t held = (length - offset) * 8 / h.biBitCount;
    if (!FitsPixelBudget(w, rows, held)) return CannotRead();
    // The last row may go without its padding.
    const uint64_t need = RowStride(w, h.biBitCount) * (rows - 1) + RowPixelBytes(w, h.biBitCount);
    // Example: width 10 at 24 bits, 3 rows: stride 32, used 30, need 32 × 2 + 30 = 94.
    if (need > length - offset) return CannotRead();
  }
  return 1;
}

int ImageBMP::LoadPalette(std::span<const uint8_t> file) {
  const uint32_t bits = m_Header.biBitCount;
  if (bits > 8) return 0;
  const uint64_t most = uint64_t{1} << bits;
  // biClrUsed capped at 2^bits, or 2^bits when it is 0: an 8-bit picture gives 256.
  uint64_t count = m_Header.biClrUsed ? std::min<uint64_t>(m_Header.biClrUsed, most) : most;
  // The table lies between the info header and the pixels.
  const uint64_t at = 14 + uint64_t{m_Header.biSize};
  const uint64_t end = std::min<uint64_t>(m_FileHeader.bfOffBits, file.size());
  // Further capped to the entries between the header and the pixels: with a 40-byte header and
  // offset 1078, (1078 - 54) / 4 = 256.
  count = std::min(count, end > at ? (end - at) / 4 : 0);
  // biClrUsed now holds the count actually loaded.
  m_Header.biClrUsed = static_cast<uint32_t>(count);
  m_Palette.resize(static_cast<size_t>(count));
  for (size_t i = 0; i < m_Palette.size(); ++i) m_Palette[i] = ByteReader::Load32LE(file.data() + at + 4 * i);
  // An empty table returns 0, which LoadData turns into CannotRead.
  return count ? 1 : 0;
}

int ImageBMP::LoadData(ImageArchive& ar) {
  if (ar.GetLength() == 0) return 0;
  // The start is kept so the file can be read again from the header after ReadHeader moved past
  // it.
  const uint64_t start = ar.GetPosition();
  m_LoadResult = ReadHeader(ar);
  if (!m_LoadResult) return 0;
  // ReadHeader accepts any depth; only 1, 4, 8, 16, 24 and 32 go on to pixels.
  if (!ReadableDepth(m_Header.biBitCount)) {
    m_LoadResult = 0;
    return 0;
  }
  Bytes file;
  // Seeks back to the start and reads the bytes into file; a failure of either is CannotRead.
  if (!ar.Seek(start) || !ReadFormatBytes(ar, file)) return CannotRead();
  if (m_Header.biBitCount <= 8 && !LoadPalette(file)) return CannotRead();
  // Direct-colour depths keep no palette count.
  if (m_Header.biBitCount > 8) m_Header.biClrUsed = 0;
  m_HeaderAlpha = DeclaresAlpha(m_Header.biSize, file);
  bool topDown = false;
  TakeSizes(topDown);
  if (!SetSize(GetWidth(), GetHeight())) return CannotRead();
  // Pixels start at bfOffBits, which ReadHeader checked lies within the file.
  const int result = LoadPixels(std::span<const uint8_t>(file).subspan(m_FileHeader.bfOffBits), topDown);
  // The header now describes the converted buffer: 32 bits, positive height.
  m_Header.biBitCount = 32;
  m_Header.biHeight = GetHeight();
  m_LoadResult = result;
  return result;
}

int ImageBMP::LoadPixels(std::span<const uint8_t> rows, bool topDown) {
  switch (m_Header.biBitCount) {
    case 1: return Load_1(rows, topDown);
    case 4: return Load_4(rows, topDown);
    case 8: return Load_8(rows, topDown);
    case 16: return Load_16(rows, topDown);
    case 24: return Load_24(rows, topDown);
    case 32: return Load_32(rows, topDown);
    default: return 0;
  }
}

template <typename PixelOf>
int ImageBMP::LoadRows(std::span<const uint8_t> rows, bool topDown, PixelOf pixelOf) {
  const uint64_t w = static_cast<uint64_t>(GetWidth()), h = static_cast<uint64_t>(GetHeight());
  const uint64_t bits = m_Header.biBitCount;
  // The buffer must already hold w × h pixels.
  if (m_Pixels.size() < w * h) return 0;
  const uint64_t stride = RowStride(w, bits), used = RowPixelBytes(w, bits);
  Message message(ProgressCaption(kTextReading));
  message.SetTotal(static_cast<int32_t>(h), -1);
  for (uint64_t r = 0; r < h; ++r) {
    const uint64_t at = r * stride;
    // Each row needs its pixel bytes inside the data, the last one without padding; a short row
    // returns 0 with earlier rows already written.
    if (at > rows.size() || rows.size() - at < used) return 0;
    const uint8_t* row = rows.data() + at;
    // A bottom-up file row r goes to buffer row r, a top-down one to h - 1 - r, so the buffer is
    // always bottom-up.
    uint32_t* out = m_Pixels.data() + (topDown ? h - 1 - r : r) * w;
    for (uint64_t x = 0; x < w; ++x) pixelOf(row, x, out[x]);
    message.Show(static_cast<int32_t>(r));
  }
  return 1;
}

namespace {

// A colour of the table, opaque; an index beyond the table leaves the pixel as it is.
void Indexed(const std::vector<uint32_t>& palette, uint32_t index, uint32_t& pixel) {
  // Table entries are taken as stored and made opaque.
  if (index < palette.size()) pixel = palette[index] | 0xFF000000u;
}

}  // namespace

int ImageBMP::Load_1(std::span<const uint8_t> rows, bool topDown) {
  if (m_Header.biBitCount != 1) return 0;
  return LoadRows(rows, topDown, [this](const uint8_t* row, uint64_t x, uint32_t& p) {
    // Most significant bit first: x 0 is bit 7 of byte 0, x 9 is bit 6 of byte 1.
    Indexed(m_Palette, row[x >> 3] >> (7 - (x & 7)) & 1, p);
  });
}

int ImageBMP::Load_4(std::span<const uint8_t> rows, bool topDown) {
  return LoadRows(rows, topDown, [this](const uint8_t* row, uint64_t x, uint32_t& p) {
    // Even x takes the high nibble, odd x the low one.
    Indexed(m_Palette, x & 1 ? row[x >> 1] & 15 : row[x >> 1] >> 4, p);
  });
}

int ImageBMP::Load_8(std::span<const uint8_t> rows, bool topDown) {
  return LoadRows(rows, topDown, [this](const uint8_t* row, uint64_t x, uint32_t& p) { Indexed(m_Palette, row[x], p); });
}

int ImageBMP::Load_16(std::span<const uint8_t> rows, bool topDown) {
  return LoadRows(rows, topDown, [alpha = m_HeaderAlpha](const uint8_t* row, uint64_t x, uint32_t& p) {
    // Two bytes per pixel through Pixel1555; alpha only when the header declared a mask.
    p = WithAlpha(Pixel1555(ByteReader::Load16LE(row + 2 * x)), alpha);
  });
}

int ImageBMP::Load_24(std::span<const uint8_t> rows, bool topDown) {
  return LoadRows(rows, topDown, [](const uint8_t* row, uint64_t x, uint32_t& p) {
    const uint8_t* b = row + 3 * x;
    // The file holds blue, green, red; they are passed as red, green, blue.
    p = OpaqueRGB(b[2], b[1], b[0]);
  });
}

int ImageBMP::Load_32(std::span<const uint8_t> rows, bool topDown) {
  return LoadRows(rows, topDown, [alpha = m_HeaderAlpha](const uint8_t* row, uint64_t x, uint32_t& p) {
    // The stored value is kept whole, with its top byte as alpha only when a mask was declared.
    p = WithAlpha(ByteReader::Load32LE(row + 4 * x), alpha);
  });
}

int ImageBMP::FromDIB(const BitmapInfoHeader& header, std::span<const uint8_t> bits) {
  // Only depths above 8, which have no palette.
  if (header.biBitCount <= 8) return 0;
  Clear();
  m_Header = header;
  // Spare bits of 16 and 32-bit pixels are taken as alpha here.
  m_HeaderAlpha = true;
  bool topDown = false;
  if (!TakeSizes(topDown) || !ReadableDepth(header.biBitCount)) return 0;
  const uint64_t w = static_cast<uint64_t>(GetWidth()), h = static_cast<uint64_t>(GetHeight());
  // The pixel count the bits can hold is checked against the size before the buffer is sized.
  if (!FitsPixelBudget(w, h, bits.size() * 8 / header.biBitCount) || !SetSize(GetWidth(), GetHeight())) return 0;
  const int result = LoadPixels(bits, topDown);
  m_Header.biBitCount = 32;
  m_Header.biHeight = GetHeight();
  return result;
}

int ImageBMP::SerializeFormat(ImageArchive& ar) {
  // Storing writes; loading clears first, then reads.
  if (ar.IsStoring()) return Store(ar);
  Clear();
  return LoadData(ar);
}

int ImageBMP::Store(ImageArchive& ar) {
  const int32_t w = GetWidth(), h = GetHeight();
  // Negative sizes and sizes over the pixel budget are not written.
  if (w < 0 || h < 0 || !WithinPixelBudget(static_cast<uint64_t>(w), static_cast<uint64_t>(h))) return 0;
  if (w % 4 != 0) ErrorBeep(TX("ＢＭＰ形式の出力はサポートしていません　デバッグ用に保存しています"), 500);
  m_FileHeader = BitmapFileHeader();
  uint32_t colours = m_Header.biClrUsed;
  // biClrUsed, or 2^depth when it is 0 and the depth is 1 to 8; capped at 256.
  if (colours == 0 && GetBitCount() > 0 && GetBitCount() <= 8) colours = uint32_t{1} << GetBitCount();
  colours = std::min<uint32_t>(colours, 256);
  const int64_t count = GetPixelCount();
  // Always the 40-byte info header, whatever header the picture was read with.
  m_Header.biSize = 40;
  m_Header.biPlanes = 1;
  m_Header.biBitCount = 32;
  m_Header.biCompression = 0;
  m_Header.biWidth = w;
  m_Header.biHeight = h;
  m_Header.biSizeImage = static_cast<uint32_t>(4 * count);
  m_Header.biClrUsed = colours;
  m_FileHeader.bfType = kBM;
  // 14 + 40 + 4 × colours: 54 with no table, 1078 with 256 entries.
  m_FileHeader.bfOffBits = 40 + 4 * colours + 14;
  m_FileHeader.bfSize = static_cast<uint32_t>(m_FileHeader.bfOffBits + 4 * count);
  // The table is written with this many entries, padded with zeros when it grows.
  m_Palette.resize(colours);
  Bytes head;
  AppendLE(head, m_FileHeader.bfType, 2);
  AppendLE(head, m_FileHeader.bfSize, 4);
  // The two reserved 16-bit words are written as one zero 4-byte value.
  AppendLE(head, 0, 4);
  AppendLE(head, m_FileHeader.bfOffBits, 4);
  const BitmapInfoHeader& i = m_Header;
  // Size, width and height as unsigned 32-bit values.
  for (uint32_t v : {i.biSize, static_cast<uint32_t>(i.biWidth), static_cast<uint32_t>(i.biHeight)}) AppendLE(head, v, 4);
  AppendLE(head, i.biPlanes, 2);
  AppendLE(head, i.biBitCount, 2);
  for (uint32_t v : {i.biCompression, i.biSizeImage, static_cast<uint32_t>(i.biXPelsPerMeter),
                     static_cast<uint32_t>(i.biYPelsPerMeter), i.biClrUsed, i.biClrImportant})
    AppendLE(head, v, 4);
  for (uint32_t c : m_Palette) AppendLE(head, c, 4);
  // The header and palette first, then the pixels; either write failing returns 0.
  if (!ar.Write(head.data(), head.size()) || !WritePixelsBGRA(ar, *this, count, nullptr)) return 0;
  return 1;
}

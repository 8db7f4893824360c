// ImageTIF's pixel data: bits per sample, byte counts, the colour map, strips
// and tiles (PackBits unpacked), the loaders of each depth, and the budgets
// that hold them to the file's size. Reads the entries through
// image_tif_values.cpp; the page walk (image_tif.cpp) calls in here.
#include <algorithm>
#include <array>
#include <new>

#include "lib/bytes/byte_reader.h"
#include "lib/window_messages/message.h"
#include "pagelift/image/image_tif.h"

namespace {

constexpr uint32_t kPackBits = 32773;

// PackBits turns two bytes into at most 128.
constexpr uint64_t kPackBitsGrowth = 64;

// Each byte with its bits in the other order (fill order 2).
constexpr std::array<uint8_t, 256> kTurnedBits = [] {
  std::array<uint8_t, 256> t{};
  for (uint32_t i = 0; i < 256; ++i)
    for (uint32_t b = 0; b < 8; ++b)
      if (i >> b & 1) t[i] = static_cast<uint8_t>(t[i] | 0x80u >> b);
  return t;
}();

// A colour sample premultiplied by alpha (both of the same maximum) back to
// its own value, rounded; alpha 0 leaves nothing to take out.
uint32_t Unpremultiply(uint32_t c, uint32_t a, uint32_t max) {
  if (a == 0 || a == max) return c;
  return static_cast<uint32_t>(std::min<uint64_t>(max, (uint64_t{c} * max + a / 2) / a));
}

}  // namespace

int DecodePackBits(Bytes& out, std::span<const uint8_t> in, uint64_t limit, size_t* used) {
  out.clear();
  const size_t n = in.size();
  size_t i = 0;
  while (i < n && out.size() < limit) {
    const int8_t header = static_cast<int8_t>(in[i++]);
    const uint64_t room = limit - out.size();
    if (header >= 0) {
      const size_t take = static_cast<size_t>(std::min<uint64_t>({uint64_t(header) + 1, n - i, room}));
      out.insert(out.end(), in.begin() + static_cast<std::ptrdiff_t>(i),
                 in.begin() + static_cast<std::ptrdiff_t>(i + take));
      i += take;
    } else if (header != -128) {
      if (i >= n) break;
      out.insert(out.end(), static_cast<size_t>(std::min<uint64_t>(1 - header, room)), in[i++]);
    }
  }
  if (used) *used = i;
  return 1;
}

uint64_t ImageTIF::WorkLeft() const {
  // A file's tables and packed strips are read about once; going over its
  // bytes more than twice means strips or pages share them, and ends there.
  const uint64_t budget = 2 * uint64_t{m_Length} + kWorkSlack;
  return budget - std::min(m_Work, budget);
}

bool ImageTIF::TakeWork(uint64_t n) {
  if (n > WorkLeft()) return false;
  m_Work += n;
  return true;
}

int ImageTIF::RefusePage(bool withText) {
  if (withText) m_InfoText += TX("　未サポート");
  std::vector<uint32_t>().swap(m_Pixels);
  return 0;
}

int ImageTIF::RefuseKind() {
  m_KindRefused = true;
  return RefusePage(true);
}

bool ImageTIF::UnsignedSamples(const ByteReader& file, size_t entry) const {
  if (entry == kNoEntry) return true;
  const Values v = EntryValues(file, entry);
  if (!v.inside) return false;
  // One value serves every sample; values beyond the samples say nothing.
  for (uint32_t k = 0; k < std::min(v.count, m_SampleCount); ++k)
    if (ValueAt(file, v, k) != 1) return false;
  return true;
}

bool ImageTIF::ReadSampleLayout(const ByteReader& file, const LayoutTags& tags) {
  const uint32_t spp = m_SampleCount, bits = m_SampleBits;
  // Samples of mixed sizes, or sizes given for another number of samples.
  if (m_BitsDiffer || (m_BitsCount != 1 && m_BitsCount != spp)) return false;
  // Each sample in a plane of its own; floating-point or signed samples.
  if ((spp > 1 && tags.planar != 1) || !UnsignedSamples(file, tags.sampleFormatEntry)) return false;
  uint32_t photometric = m_Photometric;
  if (!tags.hasPhotometric) photometric = tags.colorMapGiven ? 3 : spp >= 3 ? 2 : 1;
  SampleLayout& l = m_Layout;
  switch (photometric) {
    case 0:
    case 1: l.colour = Colour::kGrey, l.channels = 1; break;
    case 2: l.colour = Colour::kRgb, l.channels = 3; break;
    case 3: l.colour = Colour::kPalette, l.channels = 1; break;
    case 5:
      // Other inks than cyan, magenta, yellow and black have no colour here.
      if (tags.inkSet != 1) return false;
      l.colour = Colour::kCmyk, l.channels = 4;
      break;
    default: return false;  // transparency masks, YCbCr, CIELab, ...
  }
  l.minIsWhite = photometric == 0;
  // At most one sample beside the colours; none beside a palette index or CMYK.
  if (spp < l.channels || spp > l.channels + 1) return false;
  const bool extra = spp > l.channels;
  if (extra && (l.colour == Colour::kPalette || l.colour == Colour::kCmyk)) return false;
  // Indices and grey alone of 1, 4, 8 or 16 bits; samples beside others of 8 or 16.
  const bool indexed = !extra && (l.colour == Colour::kGrey || l.colour == Colour::kPalette);
  if (bits != 8 && bits != 16 && !(indexed && (bits == 1 || bits == 4))) return false;
  // The extra sample is alpha where ExtraSamples says so (1 associated, 2
  // not); RGB's fourth sample without a kind is taken as plain alpha too.
  const uint32_t kind = extra && tags.extraEntry != kNoEntry ? FirstValue(file, tags.extraEntry) : 0;
  l.alpha = extra && (kind == 1 || kind == 2 || (kind == 0 && l.colour == Colour::kRgb));
  l.associated = l.alpha && kind == 1;
  return true;
}

int ImageTIF::ReadBitsPerSample(const ByteReader& file, size_t entry) {
  const Values v = EntryValues(file, entry);
  if (!v.inside || (v.count > 1 && !TakeWork(v.count))) return 0;
  uint64_t sum = 0;
  m_SampleBits = ValueAt(file, v, 0);
  m_BitsDiffer = false;
  for (uint32_t k = 0; k < v.count; ++k) {
    const uint32_t bits = ValueAt(file, v, k);
    sum += bits;
    m_BitsDiffer = m_BitsDiffer || bits != m_SampleBits;
  }
  m_SampleCount = m_BitsCount = v.count;
  SetBitCount(static_cast<int32_t>(std::min<uint64_t>(sum, INT32_MAX)));
  return 1;
}

int ImageTIF::ReadByteCounts(const ByteReader& file, size_t entry, std::vector<uint32_t>& target) {
  target.clear();
  const Values v = EntryValues(file, entry);
  if (!v.inside) return 0;
  if (v.count == 1) {
    target.push_back(ValueAt(file, v, 0));
    return 1;
  }
  if ((v.type != kTypeShort && v.type != kTypeLong) || !TakeWork(v.count)) return 0;
  try {
    target.resize(v.count);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  for (uint32_t k = 0; k < v.count; ++k) target[k] = ValueAt(file, v, k);
  return 1;
}

int ImageTIF::ReadStripByteCounts(const ByteReader& file, size_t entry) {
  return ReadByteCounts(file, entry, m_StripByteCounts);
}

int ImageTIF::ReadTileByteCounts(const ByteReader& file, size_t entry) {
  return ReadByteCounts(file, entry, m_TileByteCounts);
}

int ImageTIF::ReadColorMap(const ByteReader& file, size_t entry) {
  m_Palette.clear();
  m_HasColorMap = false;
  const int32_t bits = GetBitCount();
  // Only the loaders of 1, 4, 8 and 16 bits look a colour up.
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16) return 1;
  const Values v = EntryValues(file, entry);
  if (!v.inside || v.type != kTypeShort || !TakeWork(v.count)) return 0;
  // Red, green and blue each take a third of the map; entries beyond it stay black.
  const uint32_t third = v.count / 3, n = 1u << bits;
  m_Palette.assign(n, 0xFF000000u);
  for (uint32_t k = 0; k < std::min(third, n); ++k) {
    m_Palette[k] = OpaqueRGB(ValueAt(file, v, k) >> 8, ValueAt(file, v, third + k) >> 8,
                          ValueAt(file, v, 2 * third + k) >> 8);
  }
  m_HasColorMap = true;
  return 1;
}

void ImageTIF::EnsurePalette() {
  const int32_t bits = GetBitCount();
  // A colour map serves palette pictures only.
  if ((m_HasColorMap && m_Layout.colour == Colour::kPalette) || bits > 8) return;
  const uint32_t n = 1u << bits, step = 255 / (n - 1);
  m_Palette.resize(n);
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t grey = m_Layout.minIsWhite ? 255 - i * step : i * step;
    m_Palette[i] = OpaqueRGB(grey, grey, grey);
  }
}

bool ImageTIF::DepthSupported() const {
  switch (GetBitCount()) {
    case 1: case 4: case 8: case 16: case 24: case 32: case 48: case 64: return true;
    default: return false;
  }
}

uint64_t ImageTIF::RowBytes(uint64_t w) const { return (w * static_cast<uint64_t>(GetBitCount()) + 7) / 8; }

void ImageTIF::NoteUnsupportedDepth() {
  const Text note = TX("　この色数は未サポート");
  m_InfoText += note;
  m_ExtraText += TX("\r\n") + note + TX("\r\n");
}

bool ImageTIF::AllocatePage() {
  const int32_t w = GetWidth(), h = GetHeight();
  if (w <= 0 || h <= 0) return false;
  const uint64_t pixels = uint64_t(w) * uint64_t(h);
  // A page with both strips and tiles draws both into one picture.
  if (m_Pixels.size() == pixels) return true;
  const uint64_t growth = m_Compression == kPackBits ? kPackBitsGrowth : 1;
  const uint64_t held = uint64_t{m_Length} * growth * 8 / static_cast<uint64_t>(GetBitCount());
  if (!FitsPixelBudget(uint64_t(w), uint64_t(h), held)) return false;
  if (m_PagePixels + pixels > kPixelBudget) return false;
  return SetSize(w, h) != 0;
}

bool ImageTIF::OpenChunks(const ByteReader& file, size_t entry, const std::vector<uint32_t>& byteCounts,
                          Chunks& chunks) {
  const Values v = EntryValues(file, entry);
  if (!v.inside || v.count == 0) return false;
  if (v.count > 1 && ((v.type != kTypeShort && v.type != kTypeLong) || !TakeWork(v.count))) return false;
  chunks.offsets = v;
  // Beyond the byte counts there is nothing to read (one chunk runs to the end).
  chunks.count = v.count == 1 ? 1 : static_cast<uint32_t>(std::min<uint64_t>(v.count, byteCounts.size()));
  chunks.byteCounts = &byteCounts;
  return true;
}

bool ImageTIF::ChunkAt(const ByteReader& file, const Chunks& chunks, uint32_t i, uint64_t& offset,
                       uint64_t& size) const {
  offset = ValueAt(file, chunks.offsets, i);
  if (offset > m_Length) return false;
  const std::vector<uint32_t>& counts = *chunks.byteCounts;
  if (chunks.offsets.count == 1) {
    // The only strip or tile takes the rest of the file; a byte count given must fit in it.
    size = m_Length - offset;
    return counts.empty() || counts[0] <= size;
  }
  size = counts[i];
  return offset + size <= m_Length;
}

bool ImageTIF::ChunkBytes(const ByteReader& file, uint64_t offset, uint64_t size, uint64_t limit,
                          std::span<const uint8_t>& out) {
  ByteReader in = file.SubAt(static_cast<size_t>(offset), static_cast<size_t>(size));
  std::span<const uint8_t> chunk = in.Take(in.Size());
  const bool packed = m_Compression == kPackBits;
  if (m_FillOrder == 2) {
    // The stored bytes turned, PackBits' headers too: a plain chunk as far
    // as the loaders read it, a packed one as far as the budget goes.
    const size_t n = static_cast<size_t>(std::min<uint64_t>(chunk.size(), packed ? WorkLeft() : limit));
    if (!TakeWork(n)) return false;
    m_Turned.resize(n);
    for (size_t i = 0; i < n; ++i) m_Turned[i] = kTurnedBits[chunk[i]];
    chunk = m_Turned;
  }
  if (!packed) {
    out = chunk;
    return true;
  }
  const size_t allowed = static_cast<size_t>(std::min<uint64_t>(chunk.size(), WorkLeft()));
  size_t used = 0;
  DecodePackBits(m_Chunk, chunk.first(allowed), limit, &used);
  m_Work += used;
  // Cut short by the budget, not by the end of the chunk or the limit.
  if (allowed < size && used == allowed && m_Chunk.size() < limit) return false;
  out = m_Chunk;
  return true;
}

bool ImageTIF::StartChunks(const ByteReader& file, size_t entry, const std::vector<uint32_t>& byteCounts,
                           Chunks& chunks) {
  if (!DepthSupported()) {
    NoteUnsupportedDepth();
    RefusePage(false);
    return false;
  }
  if (!OpenChunks(file, entry, byteCounts, chunks) || !AllocatePage()) {
    RefusePage(true);
    return false;
  }
  EnsurePalette();
  return true;
}

int ImageTIF::LoadStrips(const ByteReader& file, size_t entry) {
  if (m_RowsPerStrip == 0) return RefusePage(true);
  Chunks chunks;
  if (!StartChunks(file, entry, m_StripByteCounts, chunks)) return 0;
  const int64_t width = GetWidth(), end = GetPixelCount();
  Message progress(ProgressCaption(kTextReading));
  progress.SetTotal(static_cast<int32_t>(end), -1);
  int64_t index = 0;
  for (uint32_t i = 0; i < chunks.count; ++i) {
    // A full picture stops the 1- to 8-bit loaders; the wider ones refuse data beyond it.
    if (index >= end && GetBitCount() < 16) break;
    uint64_t offset = 0, size = 0;
    if (!ChunkAt(file, chunks, i, offset, size)) return RefusePage(true);
    m_Cursor = static_cast<uint32_t>(offset);
    const uint64_t rowsLeft = static_cast<uint64_t>((end - index + width - 1) / width);
    std::span<const uint8_t> data;
    if (!ChunkBytes(file, offset, size, rowsLeft * RowBytes(uint64_t(width)) + 1, data)) return RefusePage(true);
    if (index >= end && data.empty()) break;
    if (LoadPixels(data, index, end, &progress) == 0) return RefusePage(true);
    progress.Show(static_cast<int32_t>(index));
  }
  return 1;
}

int ImageTIF::LoadTiles(const ByteReader& file, size_t entry) {
  if (m_TileWidth <= 0 || m_TileLength <= 0) return RefusePage(true);
  Chunks chunks;
  if (!StartChunks(file, entry, m_TileByteCounts, chunks)) return 0;
  const uint64_t w = uint64_t(GetWidth()), h = uint64_t(GetHeight());
  const uint64_t tw = uint64_t(m_TileWidth), tl = uint64_t(m_TileLength);
  const uint64_t across = (w + tw - 1) / tw, rowBytes = RowBytes(tw);
  Message progress(ProgressCaption(kTextReading));
  progress.SetTotal(static_cast<int32_t>(GetPixelCount()), -1);
  for (uint32_t i = 0; i < chunks.count; ++i) {
    const uint64_t x0 = tw * (i % across), y0 = tl * (i / across);
    // Tiles run row by row: the rest lie below the picture.
    if (y0 >= h) break;
    uint64_t offset = 0, size = 0;
    if (!ChunkAt(file, chunks, i, offset, size)) return RefusePage(true);
    m_Cursor = static_cast<uint32_t>(offset);
    const uint64_t rows = std::min(tl, h - y0), pieceWidth = std::min(tw, w - x0);
    std::span<const uint8_t> data;
    if (!ChunkBytes(file, offset, size, rows * rowBytes, data)) return RefusePage(true);
    int64_t index = 0;
    for (uint64_t j = 0; j < rows && j * rowBytes < data.size(); ++j) {
      const uint64_t start = j * rowBytes;
      index = static_cast<int64_t>(x0 + (y0 + j) * w);
      // A row of a tile past the right edge is cut there; what the loaders
      // answer about it does not change the page.
      (void)LoadPixels(data.subspan(static_cast<size_t>(start), static_cast<size_t>(std::min(rowBytes, data.size() - start))),
                       index, index + static_cast<int64_t>(pieceWidth), nullptr);
    }
    progress.Show(static_cast<int32_t>(index));
  }
  return 1;
}

int ImageTIF::LoadPixels(std::span<const uint8_t> data, int64_t& index, int64_t end, Message* progress) {
  switch (GetBitCount()) {
    case 1: return Load_1(data, index, end, progress);
    case 4: return Load_4(data, index, end, progress);
    case 8: return Load_8(data, index, end, progress);
    case 16: return Load_16(data, index, end, progress);
    case 24: return Load_24(data, index, end, progress);
    case 32: return Load_32(data, index, end, progress);
    case 48: return Load_48(data, index, end, progress);
    case 64: return Load_64(data, index, end, progress);
    default: return -1;
  }
}

int ImageTIF::LoadIndexed(int bits, std::span<const uint8_t> data, int64_t& index, int64_t end,
                          Message* progress) {
  const int64_t width = GetWidth();
  int64_t column = index % width;
  const uint32_t* palette = m_Palette.data();
  uint32_t* pixels = m_Pixels.data();
  const int perByte = 8 / bits;
  const uint32_t mask = (1u << bits) - 1;
  for (const uint8_t b : data) {
    if (index >= end) break;
    for (int k = 1; k <= perByte; ++k) {
      pixels[index++] = palette[(b >> (8 - bits * k)) & mask];
      if (++column == width) {
        // A row ends on a whole byte.
        column = 0;
        if (progress) progress->Show(static_cast<int32_t>(index - 1));
        break;
      }
      if (index >= end) break;
    }
  }
  return 1;
}

int ImageTIF::Load_1(std::span<const uint8_t> data, int64_t& index, int64_t end, Message* progress) {
  return LoadIndexed(1, data, index, end, progress);
}

int ImageTIF::Load_4(std::span<const uint8_t> data, int64_t& index, int64_t end, Message* progress) {
  return LoadIndexed(4, data, index, end, progress);
}

int ImageTIF::Load_8(std::span<const uint8_t> data, int64_t& index, int64_t end, Message* progress) {
  return LoadIndexed(8, data, index, end, progress);
}

template <int kBytes, typename PixelOf>
int ImageTIF::LoadWide(std::span<const uint8_t> data, int64_t& index, int64_t end, Message* progress,
                       PixelOf pixelOf) {
  const uint64_t n = data.size(), limit = kBytes * static_cast<uint64_t>(GetPixelCount());
  const int64_t width = GetWidth();
  int64_t column = index % width;
  uint32_t* pixels = m_Pixels.data();
  for (uint64_t pos = 0; pos < n && pos < limit; pos += kBytes) {
    if (index >= end) return 0;
    // A last pixel cut short reads its missing bytes as 0xFF.
    uint8_t b[kBytes];
    for (int k = 0; k < kBytes; ++k) b[k] = pos + k < n ? data[static_cast<size_t>(pos + k)] : 0xFF;
    pixels[index++] = pixelOf(b);
    if (++column == width) {
      column = 0;
      if (progress) progress->Show(static_cast<int32_t>(index - 1));
    }
  }
  return 1;
}

// 16-bit values of a palette picture with a colour map look it up; every
// other layout goes by its samples.
int ImageTIF::Load_16(std::span<const uint8_t> data, int64_t& index, int64_t end, Message* progress) {
  if (m_Layout.colour == Colour::kPalette && m_HasColorMap) {
    const bool le = m_LittleEndian != 0;
    const uint32_t* palette = m_Palette.data();
    return LoadWide<2>(data, index, end, progress,
                       [&](const uint8_t* b) { return palette[le ? b[0] | b[1] << 8 : b[0] << 8 | b[1]]; });
  }
  return LoadSamples<2>(data, index, end, progress);
}

int ImageTIF::Load_24(std::span<const uint8_t> data, int64_t& index, int64_t end, Message* progress) {
  return LoadSamples<3>(data, index, end, progress);
}

int ImageTIF::Load_32(std::span<const uint8_t> data, int64_t& index, int64_t end, Message* progress) {
  return LoadSamples<4>(data, index, end, progress);
}

int ImageTIF::Load_48(std::span<const uint8_t> data, int64_t& index, int64_t end, Message* progress) {
  return LoadSamples<6>(data, index, end, progress);
}

int ImageTIF::Load_64(std::span<const uint8_t> data, int64_t& index, int64_t end, Message* progress) {
  return LoadSamples<8>(data, index, end, progress);
}

template <int kBytes>
int ImageTIF::LoadSamples(std::span<const uint8_t> data, int64_t& index, int64_t end, Message* progress) {
  const SampleLayout layout = m_Layout;
  const bool le = m_LittleEndian != 0;
  if (m_SampleBits == 16)
    return LoadWide<kBytes>(data, index, end, progress,
                            [layout, le](const uint8_t* b) { return SamplePixel<2>(layout, le, b); });
  return LoadWide<kBytes>(data, index, end, progress,
                          [layout, le](const uint8_t* b) { return SamplePixel<1>(layout, le, b); });
}

// 16-bit samples keep their high byte; colours premultiplied by alpha are
// taken back at their full size first. CMYK becomes RGB as
// (255 - K) x (255 - C) / 255 and so on.
template <int kSampleBytes>
uint32_t ImageTIF::SamplePixel(const SampleLayout& layout, bool le, const uint8_t* b) {
  constexpr uint32_t kMax = kSampleBytes == 1 ? 0xFF : 0xFFFF;
  constexpr int kShift = kSampleBytes == 1 ? 0 : 8;
  auto sample = [&](uint32_t k) -> uint32_t {
    if constexpr (kSampleBytes == 1) return b[k];
    return le ? b[2 * k] | b[2 * k + 1] << 8 : b[2 * k] << 8 | b[2 * k + 1];
  };
  const uint32_t n = layout.channels, a = layout.alpha ? sample(n) : kMax;
  uint32_t c[4] = {};
  for (uint32_t k = 0; k < n; ++k)
    c[k] = (layout.associated ? Unpremultiply(sample(k), a, kMax) : sample(k)) >> kShift;
  const uint32_t alpha = (a >> kShift) << 24;
  switch (layout.colour) {
    case Colour::kRgb: return alpha | c[0] << 16 | c[1] << 8 | c[2];
    case Colour::kCmyk: {
      const uint32_t k = 255 - c[3];
      return alpha | (k * (255 - c[0]) / 255) << 16 | (k * (255 - c[1]) / 255) << 8 | k * (255 - c[2]) / 255;
    }
    default: {
      const uint32_t grey = layout.minIsWhite ? 255 - c[0] : c[0];
      return alpha | grey * 0x010101u;
    }
  }
}

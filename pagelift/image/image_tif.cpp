/*
 * Reads TIFF files, taking every directory as a page, and refuses to write them. LoadData reads
 * the whole file into memory and checks the byte order. ReadIFDList then walks the chain of
 * directories, and ReadIFD copies every entry of every directory into parallel tables and builds
 * the tag listing. LoadPage then reads one directory's slice of those tables into the current
 * picture, and StorePage moves that picture into m_Pages. Only uncompressed and PackBits strips or
 * tiles are turned into pixels, and other pages are kept as refused. After the loop, SelectPage
 * copies the first readable page (or page 0) back into the picture.
 */
#include "pagelift/image/image_tif.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <unordered_set>
#include <utility>

#include "lib/bytes/byte_reader.h"
#include "lib/text/strings.h"
#include "pagelift/image/image_archive.h"

namespace {

constexpr TextView kTifExt[] = {TX("tif"), TX("tiff")};
constexpr ImageFormatTraits kTraits{kTifExt, kTifExt, true, ImageFormatTraits::Foreign::kProbe};

// ASCII into the text type.
Text Ascii(const char* s) {
  // Each char becomes one Char unchanged, so only ASCII input keeps its meaning.
  const std::string a(s);
  return Text(a.begin(), a.end());
}

Text CompressionInfo(uint32_t compression) {
  // Names the compression value for the info line; any value not listed gets the fallback text.
  switch (compression) {
    case 1: return TX(" 無圧縮 (1)");
    case 2: return TX(" CCITT 1D  ");
    case 3: return TX(" CCITT Group 3 ");
    case 4: return TX(" CCITT Group 4 ");
    case 5: return TX(" LZW ");
    case 6: return TX(" JPEG ");
    case 32771: return TX(" 無圧縮 (32771)");
    case 32773: return TX(" Packbits ");
    default: return TX(" 圧縮形式 ??");
  }
}

Text PhotometricInfo(uint32_t photometric) {
  switch (photometric) {
    case 0: return TX(" 白が０ (V4,V5,V6) ");
    case 1: return TX(" 黒が０ (V4,V5,V6) ");
    case 2: return TX(" ＲＧＢ (V4,V5,V6) ");
    case 3: return TX(" ＲＧＢパレット(V5,V6) ");
    case 4: return TX(" 透過       (V6) ");
    case 5: return TX(" ＣＭＹＫ   (V6) ");
    case 6: return TX(" ＹＣｂＣｒ (V6) ");
    case 7: return TX(" －－－   ？？？ ");
    case 8: return TX(" ＣＩＥＬａｂ (V6) ");
    default: return TX(" カラーモデル ???? ");
  }
}

// The spellings of the tag listing.
Text CompressionListed(uint32_t compression) {
  // The same values as above, in the fixed-width spellings of the tag listing.
  switch (compression) {
    case 1: return TX("無圧縮     (1)");
    case 2: return TX("CCITT 1D      ");
    case 3: return TX("CCITT Group 3 ");
    case 4: return TX("CCITT Group 4 ");
    case 5: return TX("LZW           ");
    case 6: return TX("JPEG          ");
    case 32771: return TX("無圧縮 (32771)");
    case 32773: return TX("Packbits      ");
    default: return TX("?? 圧縮形式 ??");
  }
}

Text PhotometricListed(uint32_t photometric) {
  switch (photometric) {
    case 0: return TX("白が０     (V4,V5,V6) ");
    case 1: return TX("黒が０     (V4,V5,V6) ");
    case 2: return TX("ＲＧＢ     (V4,V5,V6) ");
    case 3: return TX("ＲＧＢパレット(V5,V6) ");
    case 4: return TX("透過             (V6) ");
    case 5: return TX("ＣＭＹＫ         (V6) ");
    case 6: return TX("ＹＣｂＣｒ       (V6) ");
    case 7: return TX("－－－－－？？？？？  ");
    case 8: return TX("ＣＩＥＬａｂ     (V6) ");
    default: return TX("??? カラーモデル ???? ");
  }
}

struct TagName {
  uint16_t tag;
  const char* name;
};
// Searched linearly by TiffTagName; a tag gets a name only when it appears here.
constexpr TagName kTagNames[] = {
    {254, "NewSubfileType"}, {255, "SubfileType"}, {256, "ImageWidth"}, {257, "ImageLength"},
    {258, "BitsPerSample"}, {259, "Compression"}, {262, "PhotometricInterpretation"}, {263, "Threshholding"},
    {264, "CellWidth"}, {265, "CenLength"}, {266, "FillOrder"}, {269, "DocumentName"},
    {270, "ImageDescription"}, {271, "Make"}, {272, "Model"}, {273, "StripOffsets"},
    {274, "Orientation"}, {277, "SamplePerPixel"}, {278, "RowsPerStrip"}, {279, "StripByteCounts"},
    {280, "MinSampleValue"}, {281, "MaxSampleValue"}, {282, "XResolution"}, {283, "YResolution"},
    {284, "PlanarConfiguration"}, {285, "PageName"}, {286, "XPosition"}, {287, "YPosition"},
    {296, "ResolutionUnit"}, {305, "Software"}, {306, "DateTime"}, {315, "Artist"},
    {316, "HostComputer"}, {317, "Predictor"}, {318, "WhitePoint"}, {319, "PrimaryChromaticities"},
    {320, "ColorMap"}, {322, "TileWidth"}, {323, "TileLength"}, {324, "TileOffsets"},
    {325, "TileByteCounts"},
};
// Names are padded with spaces to this width so the listing's columns line up.
constexpr size_t kTagNameWidth = 25;

// A value above INT32_MAX becomes INT32_MAX, so a huge width or tile size cannot turn negative.
int32_t ClampToInt32(uint32_t v) { return v > INT32_MAX ? INT32_MAX : static_cast<int32_t>(v); }

}  // namespace

bool DecodableTiffCompression(uint32_t compression) {
  // Of the compression values named above, only these three lead to pixel decoding.
  return compression == 1 || compression == 32771 || compression == 32773;
}

Text TiffTagName(uint32_t tag) {
  // A tag outside 254 .. 335 is shown only as its decimal number.
  if (tag < 254 || tag > 335) return TX("?? ") + ToText(tag) + TX(" ??");
  for (const TagName& t : kTagNames) {
    if (t.tag != tag) continue;
    Text name = Ascii(t.name);
    name.resize(kTagNameWidth, TX(' '));
    return name;
  }
  char hex[16];
  // The tag is at most 335 here, so the hex form has four digits and fits the 16-byte buffer. An
  // unlisted tag between 260 and 314 also gets its decimal value.
  std::snprintf(hex, sizeof hex, "? 0x%04X ?", tag);
  if (tag >= 260 && tag <= 314) return Ascii(hex) + Text(10, TX(' ')) + ToText(tag) + TX("  ");
  return Ascii(hex) + Text(15, TX(' '));
}

ImageTIF& ImageTIF::operator=(const ImageTIF& other) {
  if (this == &other) return *this;
  // Qualified so that only ImageFormat's clearing runs, as in ReadHeader. The work buffers m_Chunk
  // and m_Turned are not copied.
  ImageFormat::Clear();
  ImageRoot::operator=(other);
  std::copy(std::begin(other.m_ByteOrder), std::end(other.m_ByteOrder), m_ByteOrder);
  m_Length = other.m_Length;
  m_Cursor = other.m_Cursor;
  m_Compression = other.m_Compression;
  m_Photometric = other.m_Photometric;
  m_LittleEndian = other.m_LittleEndian;
  m_Magic = other.m_Magic;
  m_FirstIFD = other.m_FirstIFD;
  m_EntryCount = other.m_EntryCount;
  m_Tags = other.m_Tags;
  m_Types = other.m_Types;
  m_Counts = other.m_Counts;
  m_EntryValues = other.m_EntryValues;
  m_Palette = other.m_Palette;
  m_StripByteCounts = other.m_StripByteCounts;
  m_TileWidth = other.m_TileWidth;
  m_TileLength = other.m_TileLength;
  m_TileByteCounts = other.m_TileByteCounts;
  m_FirstReadable = other.m_FirstReadable;
  m_PageCount = other.m_PageCount;
  m_IfdEntries = other.m_IfdEntries;
  m_Pages = other.m_Pages;
  m_IfdOffsets = other.m_IfdOffsets;
  m_IfdNext = other.m_IfdNext;
  m_RowsPerStrip = other.m_RowsPerStrip;
  m_SampleCount = other.m_SampleCount;
  m_SampleBits = other.m_SampleBits;
  m_BitsCount = other.m_BitsCount;
  m_BitsDiffer = other.m_BitsDiffer;
  m_HasColorMap = other.m_HasColorMap;
  m_FillOrder = other.m_FillOrder;
  m_Layout = other.m_Layout;
  m_KindRefused = other.m_KindRefused;
  m_EntryFields = other.m_EntryFields;
  m_PagePixels = other.m_PagePixels;
  m_Work = other.m_Work;
  return *this;
}

const ImageFormatTraits& ImageTIF::Traits() const { return kTraits; }

void ImageTIF::ClearFormat() {
  m_ByteOrder[0] = m_ByteOrder[1] = 0;
  m_Length = m_Cursor = m_Compression = m_Photometric = 0;
  m_LittleEndian = 0;
  m_Magic = 0;
  m_FirstIFD = 0;
  m_EntryCount = 0;
  m_Tags.clear();
  m_Types.clear();
  m_Counts.clear();
  m_EntryValues.clear();
  m_Palette.clear();
  m_StripByteCounts.clear();
  m_TileWidth = m_TileLength = 0;
  m_TileByteCounts.clear();
  // -1 means that no page has been read successfully yet.
  m_FirstReadable = -1;
  m_PageCount = 0;
  m_IfdEntries.clear();
  m_Pages.clear();
  m_IfdOffsets.clear();
  m_IfdNext.clear();
  // All ones means no RowsPerStrip was given.
  m_RowsPerStrip = 0xFFFFFFFFu;
  m_SampleCount = m_SampleBits = m_BitsCount = 1;
  m_BitsDiffer = false;
  m_HasColorMap = false;
  m_FillOrder = 1;
  m_Layout = SampleLayout();
  m_KindRefused = false;
  m_EntryFields.clear();
  m_PagePixels = 0;
  m_Work = 0;
  Bytes().swap(m_Chunk);
  Bytes().swap(m_Turned);
}

int ImageTIF::ReadHeader(ImageArchive& ar) {
  if (ar.IsStoring()) return 0;
  // Clear reaches the composite's override only; this class's tables are cleared here.
  ImageFormat::Clear();
  // Without pixels, LoadData stops after the first page's tags.
  return LoadData(ar, false) ? 1 : 0;
}

int ImageTIF::SerializeFormat(ImageArchive& ar) {
  if (ar.IsStoring()) return RefuseWriting(TX("ＴＩＦ形式の出力はサポートしていません　"));
  ImageFormat::Clear();
  m_LoadResult = LoadData(ar, true) ? 1 : 0;
  return m_LoadResult;
}

int ImageTIF::SelectPage(int n) {
  // Both limits are checked because a header-only load counts the directories but stores no pages.
  if (n < 0 || n >= m_PageCount || static_cast<size_t>(n) >= m_Pages.size()) return 0;
  const Page& page = m_Pages[static_cast<size_t>(n)];
  SetWidth(page.width);
  SetHeight(page.height);
  SetBitCount(page.bitCount);
  m_LoadResult = page.loadResult;
  m_InfoText = page.infoText;
  // The page's pixels are copied, so the page stays in m_Pages and can be selected again.
  m_Pixels = page.pixels;
  return 1;
}

void ImageTIF::StorePage() {
  Page page;
  page.width = GetWidth();
  page.height = GetHeight();
  page.bitCount = GetBitCount();
  page.loadResult = m_LoadResult;
  page.infoText = m_InfoText;
  page.pixels = std::move(m_Pixels);
  // clear leaves the moved-from vector in a known empty state for the next page, and m_PagePixels
  // keeps a running total.
  m_Pixels.clear();
  m_PagePixels += page.pixels.size();
  m_Pages.push_back(std::move(page));
}

bool ImageTIF::LoadData(ImageArchive& ar, bool withPixels) {
  if (ar.IsStoring()) return false;
  const uint64_t start = ar.GetPosition(), length = ar.GetLength();
  // Offsets are 32-bit: a longer file is not one this reader can address.
  if (start >= length || length - start > UINT32_MAX) return false;
  // Anything but "II" or "MM" is refused before the whole file is read.
  uint8_t head[2] = {};
  if (ar.Read(head, 2) != 2 || head[0] != head[1] || (head[0] != 'I' && head[0] != 'M')) {
    // The bytes that were read are kept for the caller; when fewer than two arrive, the zeros of
    // head fill in.
    m_ByteOrder[0] = static_cast<char>(head[0]);
    m_ByteOrder[1] = static_cast<char>(head[1]);
    return false;
  }
  // The read goes back to start so that ReadRest takes the whole file, the two byte-order bytes
  // included.
  if (!ar.Seek(start)) return false;
  const Bytes bytes = ar.ReadRest();
  // A short read is refused, which keeps every later offset check against m_Length true to the
  // bytes in memory.
  if (bytes.size() != length - start) return false;
  m_Length = static_cast<uint32_t>(bytes.size());
  const ByteReader file(bytes);

  if (!ReadByteOrder(file)) return false;
  // The directory chain is walked first because ReadIFD reads the entries of exactly the
  // directories it found.
  m_PageCount = ReadIFDList(file);
  if (!ReadIFD(file)) return false;
  // A file without a single directory has nothing to show.
  if (m_PageCount == 0) return false;

  size_t first = 0;
  for (int32_t i = 0; i < m_PageCount; ++i) {
    // Each page's entries start where the previous pages' entries end in the shared tables: with
    // 10 and 14 entries, page 1 reads entries 10 .. 23.
    const size_t count = m_IfdEntries[static_cast<size_t>(i)];
    const int r = LoadPage(file, first, count, withPixels);
    first += count;
    if (i == 0) {
      // A header-only load answers with the first page alone.
      if (!withPixels) return r != 0;
      // A first page that is damaged ends the load; one of a kind this reader
      // does not read (its compression, samples or layout) is kept (refused),
      // and a later page may be shown.
      if (r == 0 && !m_KindRefused) return false;
    }
    m_LoadResult = r;
    StorePage();
    // m_FirstReadable records the first page that loaded, and later readable pages leave it
    // unchanged.
    if (r != 0 && m_FirstReadable < 0) m_FirstReadable = i;
  }
  Bytes().swap(m_Chunk);
  Bytes().swap(m_Turned);
  SelectPage(m_FirstReadable >= 0 ? m_FirstReadable : 0);
  // True only when at least one page was read; the picture still shows page 0 otherwise.
  return m_FirstReadable >= 0;
}

int ImageTIF::ReadByteOrder(const ByteReader& file) {
  m_ByteOrder[0] = static_cast<char>(file.U8At(0));
  m_ByteOrder[1] = static_cast<char>(file.U8At(1));
  if (m_ByteOrder[0] == 'I' && m_ByteOrder[1] == 'I') {
    m_LittleEndian = 1;
  } else if (m_ByteOrder[0] == 'M' && m_ByteOrder[1] == 'M') {
    m_LittleEndian = 0;
  } else {
    return 0;
  }
  // Read16 and Read32 now follow the byte order just set.
  m_Magic = Read16(file, 2);
  m_FirstIFD = Read32(file, 4);
  return 1;
}

int ImageTIF::ReadIFDList(const ByteReader& file) {
  m_IfdOffsets.clear();
  m_IfdEntries.clear();
  m_IfdNext.clear();
  std::unordered_set<uint32_t> seen;
  // Directories laid side by side after the 8-byte header: a chain that
  // needs more bytes than the file has shares them, and ends there.
  uint64_t used = 8;
  uint32_t offset = m_FirstIFD;
  // The walk stops at a zero offset, at an offset past the file, or after kMaxTiffPages
  // directories.
  while (offset != 0 && offset < m_Length && m_IfdOffsets.size() < kMaxTiffPages) {
    if (!seen.insert(offset).second) break;  // back to a directory already read
    if (uint64_t{offset} + 2 > m_Length) break;
    const uint32_t entries = Read16(file, offset);
    // Each entry takes 12 bytes after the 2-byte count: 5 entries at offset 8 end at 8 + 2 + 60 =
    // 70, where the 4-byte offset of the next directory begins.
    const uint64_t next = uint64_t{offset} + 2 + 12 * uint64_t{entries};
    if (next > m_Length) break;  // its entries run past the file
    // A directory whose next-offset field would run past the end is kept as the last one.
    const bool hasNext = next + 4 <= m_Length;
    used += 2 + 12 * uint64_t{entries} + (hasNext ? 4 : 0);
    if (used > m_Length) break;
    m_IfdOffsets.push_back(offset);
    m_IfdEntries.push_back(entries);
    m_IfdNext.push_back(static_cast<uint32_t>(next));
    if (!hasNext) break;
    offset = Read32(file, next);
  }
  return static_cast<int>(m_IfdOffsets.size());
}

int ImageTIF::ReadIFD(const ByteReader& file) {
  m_Tags.clear();
  m_Types.clear();
  m_Counts.clear();
  m_EntryValues.clear();
  m_EntryFields.clear();
  for (size_t i = 0; i < m_IfdOffsets.size(); ++i) {
    for (uint32_t e = 0; e < m_IfdEntries[i]; ++e) {
      // The entries of all directories go into one flat list, in the order of the chain.
      const uint64_t at = uint64_t{m_IfdOffsets[i]} + 2 + 12 * uint64_t{e};
      const uint16_t tag = Read16(file, at), type = Read16(file, at + 2);
      const uint32_t count = Read32(file, at + 4);
      // The listing shows the field as the original reader took it.
      const uint32_t value =
          !m_LittleEndian && count == 1 && type == kTypeShort ? Read16(file, at + 8) : Read32(file, at + 8);
      m_Tags.push_back(tag);
      m_Types.push_back(type);
      m_Counts.push_back(count);
      m_EntryValues.push_back(value);
      // The file offset of each entry's value field, held parallel to the other tables.
      m_EntryFields.push_back(static_cast<uint32_t>(at + 8));
    }
  }
  m_EntryCount = static_cast<int32_t>(m_Tags.size());
  for (size_t i = 0; i < m_Tags.size(); ++i) {
    char head[8], tail[48];
    // The tag is 16 bits, so "%04X " needs at most 5 characters plus the terminator.
    std::snprintf(head, sizeof head, "%04X ", unsigned{m_Tags[i]});
    std::snprintf(tail, sizeof tail, " %2u %2u %x ", unsigned{m_Types[i]}, m_Counts[i], m_EntryValues[i]);
    m_ExtraText += Ascii(head) + TiffTagName(m_Tags[i]) + Ascii(tail);
    // Compression and photometric entries also get the name of their value.
    if (m_Tags[i] == 259) m_ExtraText += CompressionListed(m_EntryValues[i]);
    if (m_Tags[i] == 262) m_ExtraText += PhotometricListed(m_EntryValues[i]);
    m_ExtraText += TX("\r\n");
  }
  return 1;
}

int ImageTIF::LoadPage(const ByteReader& file, size_t first, size_t count, bool withPixels) {
  // What a page leaves out takes the format's default (or none), never the
  // value of the page before it.
  SetWidth(0);
  SetHeight(0);
  SetBitCount(1);
  m_Compression = 1;
  m_TileWidth = m_TileLength = 0;
  m_RowsPerStrip = 0xFFFFFFFFu;
  m_SampleCount = m_SampleBits = m_BitsCount = 1;
  m_BitsDiffer = false;
  m_HasColorMap = false;
  m_FillOrder = 1;
  m_KindRefused = false;
  m_Palette.clear();
  m_StripByteCounts.clear();
  m_TileByteCounts.clear();
  std::vector<uint32_t>().swap(m_Pixels);
  // end is clipped to the table length so that a count running past the tables reads no further.
  const size_t end = std::min(first + count, m_Tags.size());
  LayoutTags layout;
  bool tablesRead = true;
  for (size_t e = first; e < end; ++e) {
    switch (m_Tags[e]) {
      case 256: SetWidth(ClampToInt32(FirstValue(file, e))); break;
      case 257: SetHeight(ClampToInt32(FirstValue(file, e))); break;
      // One failed BitsPerSample read marks the page, whatever the order of the tags.
      case 258: tablesRead = ReadBitsPerSample(file, e) != 0 && tablesRead; break;
      case 259: m_Compression = FirstValue(file, e); break;
      // The comma operator makes both assignments run for this one tag.
      case 262: m_Photometric = FirstValue(file, e), layout.hasPhotometric = true; break;
      case 266: m_FillOrder = FirstValue(file, e); break;
      case 277: layout.samples = FirstValue(file, e); break;
      case 278: m_RowsPerStrip = FirstValue(file, e); break;
      case 284: layout.planar = FirstValue(file, e); break;
      case 320: layout.colorMapGiven = true; break;
      case 322: m_TileWidth = ClampToInt32(FirstValue(file, e)); break;
      case 323: m_TileLength = ClampToInt32(FirstValue(file, e)); break;
      case 332: layout.inkSet = FirstValue(file, e); break;
      case 338: layout.extraEntry = e; break;
      case 339: layout.sampleFormatEntry = e; break;
      default: break;
    }
  }
  // One BitsPerSample value serves every sample.
  if (layout.samples != 0) m_SampleCount = layout.samples;
  // With m_BitsCount 1 and several samples, the bit depth is m_SampleBits times the sample count:
  // 8 bits and 3 samples give 24, capped at INT32_MAX.
  if (m_BitsCount == 1 && m_SampleCount > 1)
    SetBitCount(static_cast<int32_t>(std::min<uint64_t>(uint64_t{m_SampleBits} * m_SampleCount, INT32_MAX)));

  // The info text is built before any check that may refuse the page, so a refused page still
  // describes itself.
  m_InfoText = InfoLine(m_Length) + TX("　　") + ToText(GetBitCount()) + TX("    ") +
               static_cast<Char>(static_cast<uint8_t>(m_ByteOrder[0])) +
               static_cast<Char>(static_cast<uint8_t>(m_ByteOrder[1])) + TX("    ") + ToText(uint32_t{m_Magic}) +
               TX("    ") + ToText(m_FirstIFD) + TX("    ") + ToText(m_PageCount) + TX("    ") + ToText(m_EntryCount) +
               CompressionInfo(m_Compression) + PhotometricInfo(m_Photometric);
  if (m_TileWidth != 0 && m_TileLength != 0)
    m_InfoText += TX("　Tile ") + ToText(m_TileWidth) + TX(" Ｘ ") + ToText(m_TileLength);
  // A header-only load ends here with 1.
  if (!withPixels) return 1;

  // Compressed bytes are never read as pixels, nor samples as another kind
  // of sample (a depth without a loader is named when the strips are read).
  if (!DecodableTiffCompression(m_Compression)) return RefuseKind();
  if (!tablesRead) return RefusePage(true);
  // The sample layout is checked only for a depth this reader supports.
  if (DepthSupported() && !ReadSampleLayout(file, layout)) return RefuseKind();
  // Byte counts and the colour map are read in their own pass before any strip or tile, so the
  // loaders have them whatever the order of the tags in the directory.
  for (size_t e = first; e < end; ++e) {
    int r = 1;
    switch (m_Tags[e]) {
      case 279: r = ReadStripByteCounts(file, e); break;
      case 320: r = ReadColorMap(file, e); break;
      case 325: r = ReadTileByteCounts(file, e); break;
      default: break;
    }
    if (r == 0) return RefusePage(true);
  }
  bool hasData = false;
  for (size_t e = first; e < end; ++e) {
    int r = 1;
    switch (m_Tags[e]) {
      case 273: r = LoadStrips(file, e), hasData = true; break;
      case 324: r = LoadTiles(file, e), hasData = true; break;
      default: break;
    }
    // The loaders have said why.
    if (r == 0) return 0;
  }
  // A page with neither strip nor tile offsets has no pixels and is refused.
  if (!hasData) return RefusePage(true);
  // The decoded rows come top-down; flipping them gives ImageRoot's bottom-up order.
  FlipVertical();
  return 1;
}

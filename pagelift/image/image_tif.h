// ImageTIF: TIFF files, one or several pages. The file is read whole; the
// header gives the byte order and the first directory (IFD); the chain of
// directories gives the pages; every entry of every directory is listed in
// the extra text. Each page is read into an image of its own (m_Pages); the
// image shows the first page that could be read.
//
//   Image img;
//   img.SerializeFile(false, u"scan.tif");      // every page with its pixels
//   for (int i = 0; i < img.GetPageCount(); ++i) img.SelectPage(i);
//   img.LoadFile(u"scan.tif");                  // first page's sizes and texts only
//
// Pixels: uncompressed and PackBits strips or tiles of 1, 4, 8, 16, 24, 32,
// 48 and 64 bits per pixel, chunky order, either fill order: grey (either
// way round) of 1 to 16 bits and palette pictures, grey with alpha, RGB and
// RGBA, CMYK of 8- and 16-bit unsigned samples; associated alpha is taken
// out of the colours. A page in another compression, of other sample formats
// (signed, floating point) or of another layout (planes, mixed sample sizes,
// YCbCr, CIELab, ...) is refused ("　未サポート" after its info text), never
// read as if its bytes were pixels of a kind this reader knows. There is no
// writer.
//
// The files call one way down: the header, the directories and the pages
// (image_tif.cpp) -> the pixel data (image_tif_pixels.cpp) -> the entries'
// values (image_tif_values.cpp).
//
// Hostile files: the directory chain stops at an offset seen before, at a
// directory that runs past the file, and once the directories would need more
// bytes than the file has (or kMaxTiffPages); an entry's values lie in its own
// 4-byte field when they fit there, else at its offset, and must lie inside
// the file (count x size in 64 bits); strips and tiles must lie inside the
// file; a page is held to the pixel budget and to what the file's bytes could
// hold before its pixels are allocated, and all pages together to the budget.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "pagelift/image/image_format.h"

class ByteReader;
class Message;

// The most directories one file gives pages for.
constexpr uint32_t kMaxTiffPages = 65536;

// True for the compressions whose strips this reader decodes: none (1 and
// 32771) and PackBits (32773).
bool DecodableTiffCompression(uint32_t compression);
// The tag's name, 25 characters, for the tags 254 to 335; "?? tag ??" beyond.
Text TiffTagName(uint32_t tag);
// PackBits: header byte n (signed) copies the next n + 1 bytes (0..127),
// repeats the next byte 1 - n times (-127..-1), or is skipped (-128). The
// output replaces out and stops at limit bytes; used (when given) receives
// the number of input bytes taken. 1.
int DecodePackBits(Bytes& out, std::span<const uint8_t> in, uint64_t limit = UINT64_MAX, size_t* used = nullptr);

class ImageTIF : public ImageFormat {
 public:
  ImageTIF() = default;
  ImageTIF(const ImageTIF& other) = default;
  // Clear, then the picture, the file's scalars, the tables and the pages copied.
  ImageTIF& operator=(const ImageTIF& other);

  const ImageFormatTraits& Traits() const override;
  // The first page's tags (sizes, bit depth, info text) and the tag listing of
  // every directory; 1 when the file has a directory.
  int ReadHeader(ImageArchive& ar) override;
  // Loading: every page with its pixels, the first readable one shown.
  // Storing: refused ("ＴＩＦ形式の出力はサポートしていません　").
  int SerializeFormat(ImageArchive& ar) override;

  // The number of directories in the chain.
  virtual int GetPageCount() const { return m_PageCount; }
  // The picture, sizes and info text of page n (the tag listing stays); 0 for
  // a page that was not loaded.
  virtual int SelectPage(int n);

  // One page as loaded: a page that could not be read holds no pixels and
  // load result 0.
  struct Page {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitCount = 0;
    int32_t loadResult = 0;
    Text infoText;
    std::vector<uint32_t> pixels;
  };
  const std::vector<Page>& GetPages() const { return m_Pages; }
  int32_t GetEntryCount() const { return m_EntryCount; }
  int32_t GetFirstReadable() const { return m_FirstReadable; }

 protected:
  void ClearFormat() override;

  // The whole file; every page (withPixels) or the first page's tags only.
  virtual bool LoadData(ImageArchive& ar, bool withPixels);
  // "II" or "MM", the magic number and the first directory's offset.
  virtual int ReadByteOrder(const ByteReader& file);
  // The chain of directories from m_FirstIFD; the number of pages.
  virtual int ReadIFDList(const ByteReader& file);
  // Every entry of every directory into the tables, and the tag listing.
  virtual int ReadIFD(const ByteReader& file);
  // One page: its tags, its info text, then (withPixels) its strips or
  // tiles. 1 when read.
  virtual int LoadPage(const ByteReader& file, size_t first, size_t count, bool withPixels);

  // Pixel data.
  virtual int ReadBitsPerSample(const ByteReader& file, size_t entry);
  virtual int ReadStripByteCounts(const ByteReader& file, size_t entry);
  virtual int ReadTileByteCounts(const ByteReader& file, size_t entry);
  virtual int ReadColorMap(const ByteReader& file, size_t entry);
  virtual int LoadStrips(const ByteReader& file, size_t entry);
  virtual int LoadTiles(const ByteReader& file, size_t entry);
  // The loaders: pixels of the page's depth from data, stored from index on
  // (which moves past them) up to end; rows of 1 and 4 bits end on whole
  // bytes. 0 when data remains once the index reached the pixel count (16
  // bits and more).
  virtual int Load_1(std::span<const uint8_t> data, int64_t& index, int64_t end, Message* progress);
  virtual int Load_4(std::span<const uint8_t> data, int64_t& index, int64_t end, Message* progress);
  virtual int Load_8(std::span<const uint8_t> data, int64_t& index, int64_t end, Message* progress);
  virtual int Load_16(std::span<const uint8_t> data, int64_t& index, int64_t end, Message* progress);
  virtual int Load_24(std::span<const uint8_t> data, int64_t& index, int64_t end, Message* progress);
  virtual int Load_32(std::span<const uint8_t> data, int64_t& index, int64_t end, Message* progress);
  virtual int Load_48(std::span<const uint8_t> data, int64_t& index, int64_t end, Message* progress);
  virtual int Load_64(std::span<const uint8_t> data, int64_t& index, int64_t end, Message* progress);

  char m_ByteOrder[2] = {0, 0};
  uint32_t m_Length = 0;
  uint32_t m_Cursor = 0;
  uint32_t m_Compression = 0;
  uint32_t m_Photometric = 0;
  int32_t m_LittleEndian = 0;
  uint16_t m_Magic = 0;
  uint32_t m_FirstIFD = 0;
  int32_t m_EntryCount = 0;
  std::vector<uint16_t> m_Tags;
  std::vector<uint16_t> m_Types;
  std::vector<uint32_t> m_Counts;
  std::vector<uint32_t> m_EntryValues;
  std::vector<uint32_t> m_Palette;
  std::vector<uint32_t> m_StripByteCounts;
  int32_t m_TileWidth = 0;
  int32_t m_TileLength = 0;
  std::vector<uint32_t> m_TileByteCounts;
  int32_t m_FirstReadable = -1;
  int32_t m_PageCount = 0;
  std::vector<uint32_t> m_IfdEntries;
  std::vector<Page> m_Pages;
  std::vector<uint32_t> m_IfdOffsets;
  std::vector<uint32_t> m_IfdNext;

 private:
  // Where an entry's values lie: in its own field when count x size is at
  // most 4 bytes, else at its offset; inside is false when they pass the file.
  struct Values {
    uint64_t position = 0;
    uint32_t count = 0;
    uint16_t type = 0;
    bool inside = false;
  };
  Values EntryValues(const ByteReader& file, size_t entry) const;
  // Value k as an unsigned number (BYTE, SHORT, LONG and their signed forms);
  // 0 for other types or past the file.
  uint32_t ValueAt(const ByteReader& file, const Values& v, uint32_t k) const;
  uint32_t FirstValue(const ByteReader& file, size_t entry) const;
  // The number at the position in the file's byte order; 0 when it does not
  // lie wholly inside.
  uint16_t Read16(const ByteReader& file, uint64_t position) const;
  uint32_t Read32(const ByteReader& file, uint64_t position) const;
  // The field types the tables are read in.
  static constexpr uint16_t kTypeShort = 3;
  static constexpr uint16_t kTypeLong = 4;

  // The page refused, its pixels dropped (withText: "　未サポート" after the
  // info text). 0.
  int RefusePage(bool withText);
  // A page of a kind this reader does not read (compression, samples,
  // layout): refused as RefusePage(true), and a later page may be shown. 0.
  int RefuseKind();
  // The tags of a page's sample layout beside BitsPerSample, as LoadPage
  // finds them: SamplesPerPixel (0 without it), whether the page has
  // PhotometricInterpretation and ColorMap, the entries of ExtraSamples and
  // SampleFormat (kNoEntry without them), and PlanarConfiguration and InkSet
  // with their defaults.
  static constexpr size_t kNoEntry = SIZE_MAX;
  struct LayoutTags {
    uint32_t samples = 0;
    bool hasPhotometric = false;
    bool colorMapGiven = false;
    size_t extraEntry = kNoEntry;
    size_t sampleFormatEntry = kNoEntry;
    uint32_t planar = 1;
    uint32_t inkSet = 1;
  };
  // The layout the loaders read: the colour model, whether the sample after
  // the colours is alpha (and whether the colours are premultiplied by it),
  // and grey that is white at zero.
  enum class Colour : uint8_t { kGrey, kPalette, kRgb, kCmyk };
  struct SampleLayout {
    Colour colour = Colour::kGrey;
    uint32_t channels = 1;
    bool alpha = false;
    bool associated = false;
    bool minIsWhite = false;
  };
  // The page's sample layout from its tags into m_Layout; false for a layout
  // the loaders do not read.
  bool ReadSampleLayout(const ByteReader& file, const LayoutTags& tags);
  // True when every value of SampleFormat (the entry, if any) is 1, unsigned integers.
  bool UnsignedSamples(const ByteReader& file, size_t entry) const;
  // Counts n values or bytes read from tables and packed strips against what
  // the file's length allows; false once that is used up.
  bool TakeWork(uint64_t n);
  uint64_t WorkLeft() const;
  // The pixels of a page of the current sizes, within the budgets; false
  // (nothing allocated) beyond them.
  bool AllocatePage();
  // The strips or tiles of an entry: their offsets, how many of them have a
  // byte count (one strip or tile runs to the end of the file), and the
  // byte counts. False when the table lies outside the file or is not SHORT
  // or LONG.
  struct Chunks {
    Values offsets;
    uint32_t count = 0;
    const std::vector<uint32_t>* byteCounts = nullptr;
  };
  bool OpenChunks(const ByteReader& file, size_t entry, const std::vector<uint32_t>& byteCounts, Chunks& chunks);
  // What strips and tiles share before their pixels: a depth with a loader
  // (else the depth is named), the table, the pixels, the palette; false
  // when the page is refused.
  bool StartChunks(const ByteReader& file, size_t entry, const std::vector<uint32_t>& byteCounts, Chunks& chunks);
  // Where chunk i lies; false when it does not lie inside the file.
  bool ChunkAt(const ByteReader& file, const Chunks& chunks, uint32_t i, uint64_t& offset, uint64_t& size) const;
  // The bytes of a strip or tile, bit order turned for fill order 2 (as
  // stored, before PackBits), unpacked when PackBits (at most limit bytes);
  // false once the file's reading budget is used up.
  bool ChunkBytes(const ByteReader& file, uint64_t offset, uint64_t size, uint64_t limit, std::span<const uint8_t>& out);
  // A byte count table (tags 279 and 325) into target.
  int ReadByteCounts(const ByteReader& file, size_t entry, std::vector<uint32_t>& target);
  // The loader of the page's depth; -1 for a depth without one.
  int LoadPixels(std::span<const uint8_t> data, int64_t& index, int64_t end, Message* progress);
  bool DepthSupported() const;
  // Bytes a row of w pixels takes at the page's depth.
  uint64_t RowBytes(uint64_t w) const;
  // "　この色数は未サポート" after the info text and in the extra text.
  void NoteUnsupportedDepth();
  template <int kBytes, typename PixelOf>
  int LoadWide(std::span<const uint8_t> data, int64_t& index, int64_t end, Message* progress, PixelOf pixelOf);
  // Pixels of kBytes bytes of 8- or 16-bit samples, by the page's layout.
  template <int kBytes>
  int LoadSamples(std::span<const uint8_t> data, int64_t& index, int64_t end, Message* progress);
  // One pixel of the layout from its samples of kSampleBytes bytes each, in
  // the file's byte order (le: little-endian).
  template <int kSampleBytes>
  static uint32_t SamplePixel(const SampleLayout& layout, bool le, const uint8_t* b);
  int LoadIndexed(int bits, std::span<const uint8_t> data, int64_t& index, int64_t end, Message* progress);
  // The grey ramp of the page's depth (1, 4 and 8 bits) when it has no colour map.
  void EnsurePalette();
  // The page as it stands into m_Pages (its pixels move there).
  void StorePage();

  // Per page beyond the named tables: RowsPerStrip (0xFFFFFFFF without the
  // tag), the samples per pixel (SamplesPerPixel, else the count of
  // BitsPerSample), the first value of BitsPerSample, how many it has and
  // whether they differ, whether the page has a colour map, FillOrder.
  uint32_t m_RowsPerStrip = 0xFFFFFFFFu;
  uint32_t m_SampleCount = 1;
  uint32_t m_SampleBits = 1;
  uint32_t m_BitsCount = 1;
  bool m_BitsDiffer = false;
  bool m_HasColorMap = false;
  uint32_t m_FillOrder = 1;
  // The page's sample layout (ReadSampleLayout).
  SampleLayout m_Layout;
  // The page was refused for its kind, not for damage.
  bool m_KindRefused = false;
  // Where each entry's 4-byte value field lies in the file.
  std::vector<uint32_t> m_EntryFields;
  // Pixels held by the pages so far.
  uint64_t m_PagePixels = 0;
  // Table values and packed bytes read so far (TakeWork).
  uint64_t m_Work = 0;
  static constexpr uint64_t kWorkSlack = 65536;
  // The unpacked bytes of the strip or tile being read, and its stored
  // bytes with their bit order turned (fill order 2).
  Bytes m_Chunk;
  Bytes m_Turned;
};

// TIFF files for the reader's tests, made at test time: by libtiff (pages of
// a given layout filled with seeded random samples, and libtiff's own
// decoding of them as the reference), and byte by byte (TiffBuilder) for the
// layouts libtiff does not write and for hostile files.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace tifftest {

// One page as libtiff writes it.
struct Layout {
  uint32_t width = 0;
  uint32_t height = 0;
  uint16_t bitsPerSample = 8;
  uint16_t samplesPerPixel = 1;
  uint16_t photometric = 1;  // 0 white is zero, 1 black is zero, 2 RGB, 3 palette
  uint16_t compression = 1;  // 1 none, 32773 PackBits, 5 LZW, ...
  uint32_t rowsPerStrip = 0;  // 0: the whole picture in one strip (unless tiled)
  uint32_t tileWidth = 0;     // tiles when both are set
  uint32_t tileLength = 0;
  uint16_t fillOrder = 1;     // 2: the bits of each stored byte the other way round
  uint16_t alphaKind = 2;     // ExtraSamples of 2 and 4 samples: 1 associated, 2 plain alpha
};

// Writes the pages to path ("b" big-endian, "l" little-endian); samples (and
// the padding bits of rows) are random from seed, every other row of 8-bit
// and wider pages a run of one value so that PackBits has runs to pack.
// False when libtiff refused the layout.
bool WriteTiff(const std::string& path, bool bigEndian, const std::vector<Layout>& pages, uint32_t seed);

// Page n as libtiff decodes it, top-down, 0xAARRGGBB: through its RGBA
// reader for samples of up to 8 bits (alpha as stored, never premultiplied
// by the reader); 16-bit samples (and 16-bit palette indices) decoded raw and
// taken by their high byte, grey white at zero turned round.
bool DecodeWithLibtiff(const std::string& path, int page, std::vector<uint32_t>& topDown, uint32_t& width,
                       uint32_t& height);

// True when this libtiff writes the compression.
bool CanWrite(uint16_t compression);

// A TIFF file byte by byte. Directories hold entries whose values go in the
// entry's own field when they take 4 bytes or less, else after the data.
class TiffBuilder {
 public:
  struct Entry {
    uint16_t tag = 0;
    uint16_t type = 3;
    std::vector<uint32_t> values;
    // Set to force a count and a raw value field (hostile entries).
    bool raw = false;
    uint32_t rawCount = 0;
    uint32_t rawField = 0;
  };
  static Entry Short(uint16_t tag, std::vector<uint32_t> v) { return {tag, 3, std::move(v)}; }
  static Entry Long(uint16_t tag, std::vector<uint32_t> v) { return {tag, 4, std::move(v)}; }
  static Entry Byte(uint16_t tag, std::vector<uint32_t> v) { return {tag, 1, std::move(v)}; }
  static Entry Raw(uint16_t tag, uint16_t type, uint32_t count, uint32_t field) {
    Entry e{tag, type, {}};
    e.raw = true;
    e.rawCount = count;
    e.rawField = field;
    return e;
  }

  // "II" or "MM", 42 and a first directory offset of 0 (SetFirst sets it).
  explicit TiffBuilder(bool bigEndian);
  // Bytes appended at the end; their offset.
  uint32_t Add(const std::string& data);
  // A directory appended at the end (its values after it); its offset.
  uint32_t AddIfd(const std::vector<Entry>& entries, uint32_t next = 0);
  void SetFirst(uint32_t offset) { Put32(4, offset); }
  // The next-directory field of the directory at ifd.
  void SetNext(uint32_t ifd, uint32_t next);
  void Put16(uint32_t at, uint32_t v);
  void Put32(uint32_t at, uint32_t v);
  const std::string& bytes() const { return bytes_; }
  std::string& bytes() { return bytes_; }

 private:
  bool be_;
  std::string bytes_;
};

// The offset of entry `tag` in the first directory of a file (0 when absent).
uint32_t FindEntry(const std::string& file, uint16_t tag);

}  // namespace tifftest

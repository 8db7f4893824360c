// ImageTIF's entry values: where the values of a directory entry lie and
// each read in the file's byte order. The directory walk (image_tif.cpp) and
// the pixel data (image_tif_pixels.cpp) both read through them.
#include "lib/bytes/byte_reader.h"
#include "pagelift/image/image_tif.h"

namespace {

// Bytes per value of each field type (0 for types this reader does not know).
uint32_t TypeSize(uint16_t type) {
  static constexpr uint8_t kSizes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4, 0, 0, 8, 8, 8};
  return type < std::size(kSizes) ? kSizes[type] : 0;
}

}  // namespace

uint16_t ImageTIF::Read16(const ByteReader& file, uint64_t position) const {
  return m_LittleEndian ? file.U16LEAt(position) : file.U16BEAt(position);
}

uint32_t ImageTIF::Read32(const ByteReader& file, uint64_t position) const {
  return m_LittleEndian ? file.U32LEAt(position) : file.U32BEAt(position);
}

ImageTIF::Values ImageTIF::EntryValues(const ByteReader& file, size_t entry) const {
  Values v;
  v.type = m_Types[entry];
  v.count = m_Counts[entry];
  const uint64_t size = uint64_t{TypeSize(v.type)} * v.count;
  // Values that fit in the entry's 4-byte field lie there, whatever their type.
  v.position = size <= 4 ? m_EntryFields[entry] : Read32(file, m_EntryFields[entry]);
  v.inside = v.position + size <= m_Length;
  return v;
}

uint32_t ImageTIF::ValueAt(const ByteReader& file, const Values& v, uint32_t k) const {
  if (k >= v.count || !v.inside) return 0;
  switch (v.type) {
    case 1:  // BYTE
    case 2:  // ASCII
    case 6:  // SBYTE
    case 7:  // UNDEFINED
      return file.U8At(v.position + k);
    case 3:  // SHORT
    case 8:  // SSHORT
      return Read16(file, v.position + 2 * uint64_t{k});
    case 4:   // LONG
    case 9:   // SLONG
    case 13:  // IFD
      return Read32(file, v.position + 4 * uint64_t{k});
    default:
      return 0;
  }
}

uint32_t ImageTIF::FirstValue(const ByteReader& file, size_t entry) const {
  return ValueAt(file, EntryValues(file, entry), 0);
}

/*
 * Holds the state every image shares and the pixel accessors that check indexes: size, bit depth,
 * last load result, file name, the 32-bit pixel array and the two bitmap headers. Load skips a
 * file already in memory and otherwise calls the virtual LoadFile. SerializeFile opens an
 * ImageArchive and calls the virtual Serialize, so a format class supplies those two and inherits
 * the rest. SetWidth and SetHeight only record numbers, and AllocPixels or UpdateBitmapInfo then
 * fit the array to them. A caller must run one of these (or SetSize) before writing pixels,
 * because writes past the array are refused.
 */
#include "pagelift/image/image_root.h"

#include <new>

#include "lib/files/file_ops.h"
#include "lib/files/file_records.h"
#include "pagelift/image/image_archive.h"

const Char kTextUnsupportedFile[] = TX("このファイルはサポートしていません");
const Char kTextNotSupported[] = TX("未サポート");
const Char kTextReading[] = TX("データ読み込み中．．．");
const Char kTextWriting[] = TX("データ書き込み中．．．");

// An empty side always passes. The budget is divided by the width instead of the two sides being
// multiplied, so no 64-bit overflow can occur: width 2^20 allows 2^28 / 2^20 = 256 rows, and a
// height of 512 is refused.
bool WithinPixelBudget(uint64_t width, uint64_t height) {
  if (width == 0 || height == 0) return true;
  return width <= kPixelBudget && height <= kPixelBudget / width;
}

bool FitsPixelBudget(uint64_t width, uint64_t height, uint64_t maxPixelsHeld) {
  if (!WithinPixelBudget(width, height)) return false;
  // The product cannot overflow here, because the budget check above has already limited it to
  // 2^28.
  return width * height <= maxPixelsHeld;
}

namespace {

BitmapInfoHeader DefaultHeader() {
  BitmapInfoHeader h;
  // 40 is the byte size of the DIB info header; width, height and image size are filled in later
  // by UpdateBitmapInfo.
  h.biSize = 40;
  h.biPlanes = 1;
  h.biBitCount = 32;
  return h;
}

}  // namespace

ImageRoot::ImageRoot() { ResetMembers(); }

ImageRoot::ImageRoot(const ImageRoot& other) = default;

ImageRoot::~ImageRoot() { ImageRoot::Clear(); }

ImageRoot& ImageRoot::operator=(const ImageRoot& other) {
  if (this == &other) return *this;
  Clear();
  m_Width = other.m_Width;
  m_Height = other.m_Height;
  m_BitCount = other.m_BitCount;
  m_LoadResult = other.m_LoadResult;
  m_FileName = other.m_FileName;
  m_DrawInfo = other.m_DrawInfo;
  m_Header = other.m_Header;
  m_Pixels = other.m_Pixels;
  m_InfoText = other.m_InfoText;
  m_ExtraText = other.m_ExtraText;
  return *this;
}

void ImageRoot::ResetMembers() {
  m_Width = m_Height = m_BitCount = m_LoadResult = 0;
  m_DrawInfo = BitmapInfo();
  m_Header = DefaultHeader();
  // Swapping with an empty vector releases the storage, which clear() alone would keep.
  std::vector<uint32_t>().swap(m_Pixels);
  m_InfoText.clear();
  m_ExtraText.clear();
}

int ImageRoot::Clear() {
  ResetMembers();
  return 1;
}

int ImageRoot::Load(const Text& path) {
  // With a picture in memory, an empty path or the current file name returns the stored result
  // without reading. A 0 x 0 picture is always read again.
  if ((path.empty() || path == m_FileName) && (GetWidth() != 0 || GetHeight() != 0)) return m_LoadResult;
  m_LoadResult = LoadFile(path);
  return m_LoadResult;
}

int ImageRoot::LoadFile(const Text&) { return 0; }

int ImageRoot::SerializeFile(bool store, const Text& path) {
  // An empty path retries with the stored name. The recursion ends because that call's path is not
  // empty, and with no stored name the answer is 0.
  if (path.empty()) return m_FileName.empty() ? 0 : SerializeFile(store, m_FileName);
  ImageArchive ar;
  if (store) {
    if (!ar.OpenStore(path)) return 0;
  } else {
    // A missing path or a directory is refused before the archive is opened.
    if (!FileExists(path, false) || F_Stat(path).IsDir() || !ar.OpenLoad(path)) return 0;
  }
  const int result = Serialize(ar);
  // The archive is closed even when Serialize failed, and the name is recorded either way, so a
  // failed load still changes GetFileName.
  const bool closed = ar.Close();
  SetFileName(path);
  return result != 0 && closed ? 1 : 0;
}

int ImageRoot::Serialize(ImageArchive&) { return 0; }

int ImageRoot::SetFileName(const Text& path) {
  m_FileName = path;
  return 1;
}

uint32_t ImageRoot::GetPixel(int64_t index) const {
  // The bound is the array's length, not width x height, so an array that UpdateBitmapInfo has
  // grown stays readable in full.
  if (index < 0 || index >= GetBufferCount()) return 0;
  return m_Pixels[static_cast<size_t>(index)];
}

namespace {

// Green and alpha stay (mask 0xFF00FF00) while bytes 0 and 2 trade places: 0x00112233 becomes
// 0x00332211. Applied twice it gives back the input, so one function serves both reads and writes.
uint32_t SwapRedBlue(uint32_t v) { return (v & 0xFF00FF00u) | (v & 0xFF) << 16 | (v >> 16 & 0xFF); }

}  // namespace

uint32_t ImageRoot::GetPixelRGB(int64_t index) const { return SwapRedBlue(GetPixel(index)); }
uint8_t ImageRoot::GetAlpha(int64_t index) const { return static_cast<uint8_t>(GetPixel(index) >> 24); }
uint8_t ImageRoot::GetRed(int64_t index) const { return static_cast<uint8_t>(GetPixel(index) >> 16); }
uint8_t ImageRoot::GetGreen(int64_t index) const { return static_cast<uint8_t>(GetPixel(index) >> 8); }
uint8_t ImageRoot::GetBlue(int64_t index) const { return static_cast<uint8_t>(GetPixel(index)); }

int ImageRoot::SetWidth(int32_t w) {
  m_Width = w;
  return 1;
}

int ImageRoot::SetHeight(int32_t h) {
  m_Height = h;
  return 1;
}

int ImageRoot::SetBitCount(int32_t bits) {
  m_BitCount = bits;
  return 1;
}

int ImageRoot::AllocPixels() {
  const int32_t w = GetWidth(), h = GetHeight();
  // A negative or over-budget size leaves no pixels at all rather than an array that does not
  // match the size.
  if (w < 0 || h < 0 || !WithinPixelBudget(static_cast<uint64_t>(w), static_cast<uint64_t>(h))) {
    std::vector<uint32_t>().swap(m_Pixels);
    return 0;
  }
  try {
    // resize keeps the leading pixels and fills the new ones with 0. An allocation failure is
    // caught so the object ends empty instead of throwing.
    m_Pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  } catch (const std::bad_alloc&) {
    std::vector<uint32_t>().swap(m_Pixels);
    return 0;
  }
  return 1;
}

int ImageRoot::SetSize(int32_t w, int32_t h) {
  // The checks come before the setters, so a refused size changes nothing.
  if (w < 0 || h < 0 || !WithinPixelBudget(static_cast<uint64_t>(w), static_cast<uint64_t>(h))) return 0;
  SetWidth(w);
  SetHeight(h);
  return AllocPixels();
}

int ImageRoot::SetPixel(int64_t index, uint32_t value) {
  if (index < 0 || index >= GetBufferCount()) return 0;
  m_Pixels[static_cast<size_t>(index)] = value;
  return 1;
}

int ImageRoot::SetPixelRGB(int64_t index, uint32_t value) { return SetPixel(index, SwapRedBlue(value)); }

namespace {

// Replaces byte number byte (0 is the lowest) with b: WithByte(0x11223344, 3, 0xFF) clears
// 0xFF000000 and gives 0xFF223344.
uint32_t WithByte(uint32_t v, int byte, uint8_t b) {
  const int shift = 8 * byte;
  return (v & ~(0xFFu << shift)) | static_cast<uint32_t>(b) << shift;
}

}  // namespace

// For an index out of range, the read gives 0 and the write is refused, so these setters return 0
// and change nothing.
int ImageRoot::SetAlpha(int64_t index, uint8_t a) { return SetPixel(index, WithByte(GetPixel(index), 3, a)); }
int ImageRoot::SetRed(int64_t index, uint8_t r) { return SetPixel(index, WithByte(GetPixel(index), 2, r)); }
int ImageRoot::SetGreen(int64_t index, uint8_t g) { return SetPixel(index, WithByte(GetPixel(index), 1, g)); }
int ImageRoot::SetBlue(int64_t index, uint8_t b) { return SetPixel(index, WithByte(GetPixel(index), 0, b)); }

int ImageRoot::UpdateBitmapInfo() {
  const int32_t w = GetWidth(), h = GetHeight();
  if (w < 0 || h < 0 || !WithinPixelBudget(static_cast<uint64_t>(w), static_cast<uint64_t>(h))) return 0;
  const size_t need = static_cast<size_t>(w) * static_cast<size_t>(h);
  // The array only grows here; a longer array is kept whole, and biSizeImage then counts all of
  // it.
  if (m_Pixels.size() < need) {
    try {
      m_Pixels.resize(need, 0);
    } catch (const std::bad_alloc&) {
      return 0;
    }
  }
  m_Header.biWidth = w;
  m_Header.biHeight = h;
  m_Header.biSizeImage = static_cast<uint32_t>(4 * m_Pixels.size());
  m_DrawInfo.bmiHeader = m_Header;
  return 1;
}

// ImageRoot: the base of every image of the image library. A 32-bit picture
// in memory (byte 0 blue, 1 green, 2 red, 3 alpha; rows bottom-up, index
// x + y * width), the bit depth of the file it came from, the result of its
// last load, its file name, the info texts the readers fill and the DIB
// headers drawing hands on. Pixels are reached through the virtual accessors,
// so a format class can refine any of them.
//
// The class is defined in three files: this module (members, accessors,
// loading and serialising, UpdateBitmapInfo), image_geometry.cpp (scaling,
// cropping, trimming, rolling, flipping) and image_drawing.cpp (drawing onto
// device contexts).
//
//   Image img;                                 // ImageRoot is its shared base
//   img.SetSize(3, 2);                         // six zero pixels
//   img.SetPixelRGB(img.GetIndex(2, 1), 0x00112233);   // stored as 0x00332211
//
// Every size is held to one pixel budget (kPixelBudget): readers refuse
// pictures beyond it before they allocate, and so do SetSize and the geometry
// operations.
#pragma once
#include <cstdint>
#include <vector>

#include "lib/bitmap/bitmap_info.h"
#include "lib/text/text.h"
#include "platform/ui_host.h"

class DeviceContext;
class ImageArchive;

// 16384 x 16384 pixels (256 megapixels, 1 GiB of 32-bit pixels).
constexpr uint64_t kPixelBudget = uint64_t{1} << 28;

// True when width x height is at most the budget.
bool WithinPixelBudget(uint64_t width, uint64_t height);
// True when width x height is within the budget and no more than the pixels
// the file's bytes could hold at most in its encoding (maxPixelsHeld). A
// reader checks this on the header's sizes before it allocates anything.
bool FitsPixelBudget(uint64_t width, uint64_t height, uint64_t maxPixelsHeld);

// The texts the library shows.
extern const Char kTextUnsupportedFile[];  // "このファイルはサポートしていません"
extern const Char kTextNotSupported[];     // "未サポート"
extern const Char kTextReading[];          // "データ読み込み中．．．"
extern const Char kTextWriting[];          // "データ書き込み中．．．"

class ImageRoot {
 public:
  ImageRoot();
  ImageRoot(const ImageRoot& other);
  virtual ~ImageRoot();
  // Clear, then every member copied.
  ImageRoot& operator=(const ImageRoot& other);

  // Back to the default state (the file name stays); 1.
  virtual int Clear();
  // Reads the file unless it is the one already loaded (same name, a size
  // not 0); the load result.
  virtual int Load(const Text& path);
  // 0 here; the format classes and Image read the file.
  virtual int LoadFile(const Text& path);
  // Opens the file (store: created; load: must exist) and runs Serialize; an
  // empty path means the file name. 1 when Serialize succeeded and, storing,
  // every byte was written; 0 otherwise.
  virtual int SerializeFile(bool store, const Text& path);
  // Full load or store; 0 here (nothing done), the format classes and Image
  // answer 1 when done.
  virtual int Serialize(ImageArchive& ar);

  virtual Text GetInfoText() const { return m_InfoText; }
  virtual Text GetExtraText() const { return m_ExtraText; }
  virtual int SetFileName(const Text& path);
  virtual Text GetFileName() const { return m_FileName; }
  virtual int32_t GetWidth() const { return m_Width; }
  virtual int32_t GetHeight() const { return m_Height; }
  virtual int32_t GetBitCount() const { return m_BitCount; }
  virtual int64_t GetPixelCount() const { return int64_t{GetHeight()} * GetWidth(); }
  virtual int64_t GetBufferCount() const { return static_cast<int64_t>(m_Pixels.size()); }
  // x + y * width, not checked.
  virtual int64_t GetIndex(int32_t x, int32_t y) const { return x + int64_t{y} * GetWidth(); }

  // Index forms read 0 and refuse writes outside 0 .. GetBufferCount() - 1.
  virtual uint32_t GetPixel(int32_t x, int32_t y) const { return GetPixel(GetIndex(x, y)); }
  virtual uint32_t GetPixel(int64_t index) const;
  // Bytes 0 and 2 exchanged (red in the low byte).
  virtual uint32_t GetPixelRGB(int64_t index) const;
  virtual uint8_t GetAlpha(int32_t x, int32_t y) const { return GetAlpha(GetIndex(x, y)); }
  virtual uint8_t GetAlpha(int64_t index) const;
  virtual uint8_t GetRed(int32_t x, int32_t y) const { return GetRed(GetIndex(x, y)); }
  virtual uint8_t GetRed(int64_t index) const;
  virtual uint8_t GetGreen(int32_t x, int32_t y) const { return GetGreen(GetIndex(x, y)); }
  virtual uint8_t GetGreen(int64_t index) const;
  virtual uint8_t GetBlue(int32_t x, int32_t y) const { return GetBlue(GetIndex(x, y)); }
  virtual uint8_t GetBlue(int64_t index) const;

  virtual int SetWidth(int32_t w);
  virtual int SetHeight(int32_t h);
  virtual int SetBitCount(int32_t bits);
  // The pixel array sized to GetPixelCount (kept pixels stay, new ones are 0);
  // 0, and no pixels, for a negative size, one beyond the budget or a failed
  // allocation.
  virtual int AllocPixels();
  // SetWidth, SetHeight, AllocPixels; 0 without any change for a negative size
  // or one beyond the budget.
  virtual int SetSize(int32_t w, int32_t h);
  virtual int SetPixel(int32_t x, int32_t y, uint32_t value) { return SetPixel(GetIndex(x, y), value); }
  virtual int SetPixel(int64_t index, uint32_t value);
  // Stores the value with bytes 0 and 2 exchanged.
  virtual int SetPixelRGB(int32_t x, int32_t y, uint32_t value) { return SetPixelRGB(GetIndex(x, y), value); }
  virtual int SetPixelRGB(int64_t index, uint32_t value);
  virtual int SetAlpha(int32_t x, int32_t y, uint8_t a) { return SetAlpha(GetIndex(x, y), a); }
  virtual int SetAlpha(int64_t index, uint8_t a);
  virtual int SetRed(int32_t x, int32_t y, uint8_t r) { return SetRed(GetIndex(x, y), r); }
  virtual int SetRed(int64_t index, uint8_t r);
  virtual int SetGreen(int32_t x, int32_t y, uint8_t g) { return SetGreen(GetIndex(x, y), g); }
  virtual int SetGreen(int64_t index, uint8_t g);
  virtual int SetBlue(int32_t x, int32_t y, uint8_t b) { return SetBlue(GetIndex(x, y), b); }
  virtual int SetBlue(int64_t index, uint8_t b);

  // Geometry (image_geometry.cpp). Sizes count as unsigned 32-bit numbers;
  // results beyond the pixel budget are refused (0, nothing changes).
  virtual int ResizeFit(int32_t size) { return ResizeFit(size, size); }
  virtual int ResizeFit(const plat::Rect& r) { return ResizeFit(r.right - r.left, r.bottom - r.top); }
  virtual int ResizeFit(int32_t w, int32_t h);
  virtual int Resize(int32_t size) { return Resize(size, size); }
  virtual int Resize(const plat::Rect& r) { return Resize(r.right - r.left, r.bottom - r.top); }
  virtual int Resize(int32_t w, int32_t h);
  virtual int Crop(int32_t size) { return Crop(plat::Rect{0, 0, size, size}); }
  virtual int Crop(int32_t w, int32_t h) { return Crop(plat::Rect{0, 0, w, h}); }
  // The rectangle in array coordinates (top counts rows from the bottom).
  virtual int Crop(const plat::Rect& r);
  virtual int TrimBorder();
  virtual int Roll(const plat::Point& offset);
  virtual int FlipVertical();

  // The pixel array grown to width x height when shorter, the working header
  // filled and copied into the drawing header; 0 for a size the array cannot
  // have.
  virtual int UpdateBitmapInfo();

  // Drawing (image_drawing.cpp).
  virtual int Draw(DeviceContext* dc, const plat::Rect& r, bool alpha);
  virtual int Draw(DeviceContext* dc, const plat::Rect& r);
  virtual int Draw(plat::WindowId window);
  virtual int DrawAlphaBlend(DeviceContext* dc, const plat::Rect& r);

  // The drawing header, the working header and the pixels as they are.
  const BitmapInfo& GetDrawInfo() const { return m_DrawInfo; }
  const BitmapInfoHeader& GetHeader() const { return m_Header; }
  const std::vector<uint32_t>& GetPixels() const { return m_Pixels; }
  int GetLoadResult() const { return m_LoadResult; }

 protected:
  int32_t m_Width = 0;
  int32_t m_Height = 0;
  int32_t m_BitCount = 0;
  int32_t m_LoadResult = 0;
  Text m_FileName;
  BitmapInfo m_DrawInfo;
  BitmapInfoHeader m_Header;
  std::vector<uint32_t> m_Pixels;
  Text m_InfoText;
  Text m_ExtraText;

 private:
  void ResetMembers();
  // Nearest-neighbour scaling to w x h, or into w x h with the aspect kept.
  int Scale(int32_t w, int32_t h, bool keepAspect);
  // Copies the pixels, sets the new size and fills every pixel with the old
  // pixel source(x, y) gives (an index; at or past the old count reads 0).
  template <typename SourceIndex>
  int Remap(uint64_t width, uint64_t height, SourceIndex source);
};

/*
 * Makes thumbnail files. EnsureThumbnail deletes an outdated one and calls MakeThumbnail when none
 * exists. MakeThumbnail takes the picture from GetShellThumbnail (read by the codecs or the
 * extension's own reader, shrunk to fit, rows reversed) or, failing that, draws the file's icon
 * with DibFromFileIcon. The resulting DIB becomes an Image through ImageFromDib and is saved under
 * the thumbnail path. Only a thumbnail made from the picture gets the source's modification time.
 */
#include "pagelift/image/thumbnail_maker.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "lib/bitmap/memory_dc.h"
#include "lib/files/file_ops.h"
#include "lib/files/file_records.h"
#include "lib/files/paths.h"
#include "lib/settings/ini.h"
#include "pagelift/image/file_icon.h"

namespace {

constexpr uint32_t kIconBackground = 0xFFF0F0;  // COLORREF: blue 0xFF, green and red 0xF0
constexpr int32_t kIconMargin = 10;

// The file read as a picture without showing anything: the codecs first, then
// the own reader of its extension.
bool ReadPicture(const Text& path, Image& image) {
  F_Stat st(path);
  // Directories, empty files and unreadable paths never reach a decoder.
  if (st.HasError() || st.IsDir() || st.Size() == 0) return false;
  plat::CodecPicture picture;
  std::string why;
  // Any status other than kOk falls through to the own reader chosen by the lower-case extension.
  if (DecodeImageFile(path, picture, why) == plat::CodecStatus::kOk)
    return image.FromCImage(picture) != 0;
  return image.HasOwnReader(GetExtLower(path)) && image.SerializeFile(false, path) != 0;
}

}  // namespace

bool EnsureThumbnail(const Text& source, const Text& thumbnail, int32_t size) {
  // Deleting first makes the existence check below rebuild a stale thumbnail.
  DeleteIfOutdated(thumbnail, source);
  if (!FileExists(thumbnail, false)) MakeThumbnail(source, thumbnail, size);
  return FileExists(thumbnail, false);
}

bool MakeThumbnail(const Text& source, const Text& thumbnail, int32_t size) {
  size = std::max(size, 10);
  q_DIB dib;
  // The same value for width and height, so the picture fits a square.
  const std::unique_ptr<BitmapData> bitmap = GetShellThumbnail(source, size, size);
  if (bitmap)
    dib = DibFromBitmap(bitmap.get());
  else
    dib = DibFromFileIcon(source, size);
  // A debug dump: the thumbnail is made whether or not it could be written.
  if (GetCommonInt(TX("Debug"), TX("dump_dib"), 0) != 0) (void)SaveBMP(dib, thumbnail + TX(".dib"));
  if (!dib.IsEmpty()) {
    Image image = ImageFromDib(dib);
    // The save result is not checked; the final FileExists decides what MakeThumbnail returns.
    image.SaveWithGdiPlus(thumbnail);
    // Icon thumbnails keep their own time, so they do not match the source at the next check.
    if (bitmap && FileExists(thumbnail, false)) {
      const int64_t sourceTime = F_Stat(source).MTime();
      if (F_Stat(thumbnail).MTime() != sourceTime) SetModifiedTime(thumbnail, sourceTime);
    }
  }
  return FileExists(thumbnail, false);
}

std::unique_ptr<BitmapData> GetShellThumbnail(const Text& path, int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return nullptr;
  Image image;
  if (!ReadPicture(path, image)) return nullptr;
  // Only shrinking: a picture already within the box keeps its size.
  if (image.GetWidth() > width || image.GetHeight() > height) image.ResizeFit(width, height);
  const int32_t w = image.GetWidth(), h = image.GetHeight();
  // The buffer must hold w x h pixels before the row copies read them.
  if (w <= 0 || h <= 0 || image.GetBufferCount() < image.GetPixelCount()) return nullptr;
  auto bitmap = std::make_unique<BitmapData>();
  bitmap->width = w;
  bitmap->height = h;
  bitmap->bitCount = 32;
  // An allocation failure gives null, and MakeThumbnail then falls back to the icon.
  try {
    bitmap->bits.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  const std::vector<uint32_t>& px = image.GetPixels();
  // Row y goes to row h - 1 - y: with h = 3, row 0 becomes row 2.
  for (int32_t y = 0; y < h; ++y)
    std::memcpy(&bitmap->bits[static_cast<size_t>(h - 1 - y) * w * 4], &px[static_cast<size_t>(y) * w],
                static_cast<size_t>(w) * 4);
  return bitmap;
}

q_DIB DibFromFileIcon(const Text& path, int32_t size) {
  const FileIcon icon = GetFileIcon(path);
  if (icon.IsEmpty()) return q_DIB();
  MemoryDC memory;
  if (!memory.Create(size, size, 32)) return q_DIB();
  memory.GetDC().FillSolidRect(plat::Rect{0, 0, size, size}, kIconBackground);
  // With size 100 the icon fills 10..90 on both axes.
  DrawIconFit(memory.GetDC(), kIconMargin, kIconMargin, size - kIconMargin, size - kIconMargin, icon, true, true);
  return DibFromMemoryDC(memory);
}

Image ImageFromDib(const q_DIB& dib) {
  Image image;
  if (dib.IsEmpty()) return image;
  image.SetBitCount(32);
  // A failed SetSize returns a fresh empty Image rather than the half-set one.
  if (!image.SetSize(dib.GetWidth(), dib.GetHeight())) return Image();
  const size_t n = static_cast<size_t>(image.GetPixelCount());
  // The copy stops at the shorter of the image's pixel count and the DIB's pixel vector.
  for (size_t i = 0; i < n && i < dib.Pixels().size(); ++i) image.SetPixel(static_cast<int64_t>(i), dib.Pixels()[i]);
  return image;
}

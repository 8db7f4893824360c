// ImageTGA: Truevision TGA files. Reads true-colour pictures of 16, 24 and
// 32 bits and colour-mapped pictures of 8 bits with a 24-bit colour map,
// plain or run-length encoded, bottom-up or top-down; writes the picture as
// an uncompressed 32-bit TGA file.
//
//   Image img;
//   img.SerializeFile(false, u"sprite.tga");
//   img.SerializeFile(true, u"copy.tga");
//
// The bytes are decoded by the TGA decoder both programs share
// (lib/pixels/tga_decode.h); this class reads the file, says what went wrong
// and holds the picture. The header's sizes are held to the pixel budget and
// to what the file's bytes could hold before the pixels are allocated.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "lib/pixels/tga_decode.h"
#include "pagelift/image/image_format.h"

class ImageTGA : public ImageFormat {
 public:
  ImageTGA() = default;
  ImageTGA(const ImageTGA& other) = default;
  ImageTGA& operator=(const ImageTGA& other);

  const ImageFormatTraits& Traits() const override;
  // The header (sizes, bit depth, info text); 1 for a pixel depth of 8, 16,
  // 24 or 32 and an image type of 1, 2, 9 or 10.
  int ReadHeader(ImageArchive& ar) override;
  // Loading: Clear and LoadData; storing: the 32-bit writer.
  int SerializeFormat(ImageArchive& ar) override;

 protected:
  void ClearFormat() override;
  virtual bool LoadData(ImageArchive& ar);
  // The 24-bit colour map at the start of data; 0 (after an alert) when the
  // map is not one this class reads or not all there.
  virtual int LoadPalette(std::span<const uint8_t> data, std::vector<uint32_t>& palette);
  int Store(ImageArchive& ar);

  TgaHeader m_TgaHeader;

 private:
  // The room for the shared decoder's pixels, with the progress of the load.
  class PixelSink;
};

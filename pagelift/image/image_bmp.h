// ImageBMP: Windows bitmap files. Reads uncompressed pixel arrays of 1, 4, 8,
// 16, 24 and 32 bits per pixel, bottom-up or top-down, into the 32-bit
// picture of ImageRoot; writes the picture as a 32-bit bitmap; builds a
// picture from a DIB in memory (FromDIB).
//
//   Image img;                                   // ImageBMP is one of its parts
//   img.SerializeFile(false, u"scan.bmp");       // load
//   img.SerializeFile(true, u"copy.bmp");        // store (32 bits per pixel)
//
// The fourth byte of 32-bit pixels (bit 15 of 16-bit ones) is alpha only where
// the info header declares an alpha mask (the 56, 108 and 124-byte headers);
// the plain 40-byte header leaves it as padding, so those pixels are opaque.
// A DIB in memory (FromDIB) keeps its alpha, as the 32-bit pictures of the
// library carry it.
//
// The file is checked before anything is allocated: the pixel data must lie
// inside the file at bfOffBits, the colour table is cut to what the bit depth
// allows and the file holds, and the size must fit the pixel budget.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "pagelift/image/image_format.h"

// The 14-byte file header in file order.
struct BitmapFileHeader {
  uint16_t bfType = 0;  // "BM"
  uint32_t bfSize = 0;
  uint16_t bfReserved1 = 0;
  uint16_t bfReserved2 = 0;
  uint32_t bfOffBits = 0;
};

class ImageBMP : public ImageFormat {
 public:
  ImageBMP() = default;
  ImageBMP(const ImageBMP& other) = default;
  ImageBMP& operator=(const ImageBMP& other);

  const ImageFormatTraits& Traits() const override;
  // The file and info headers (sizes, bit depth, info text); 1 when the file
  // is a bitmap this class reads.
  int ReadHeader(ImageArchive& ar) override;
  // Loading: Clear and LoadData; storing: the 32-bit writer.
  int SerializeFormat(ImageArchive& ar) override;
  // A picture from an info header and its pixel bytes (rows padded to 4
  // bytes); palette DIBs (8 bits or less) are refused. The loader's result.
  virtual int FromDIB(const BitmapInfoHeader& header, std::span<const uint8_t> bits);

  const std::vector<uint32_t>& GetPalette() const { return m_Palette; }

 protected:
  void ClearFormat() override;
  virtual int LoadData(ImageArchive& ar);
  // The colour table of the file; 0 when it holds no entry.
  virtual int LoadPalette(std::span<const uint8_t> file);
  int Store(ImageArchive& ar);

  BitmapFileHeader m_FileHeader;
  std::vector<uint32_t> m_Palette;
  // The pixels' spare bits are alpha (the header declares an alpha mask).
  bool m_HeaderAlpha = false;

 private:
  // The pixel rows of the bit depth in the working header into the picture;
  // 1 when every row was there.
  int LoadPixels(std::span<const uint8_t> rows, bool topDown);
  int Load_1(std::span<const uint8_t> rows, bool topDown);
  int Load_4(std::span<const uint8_t> rows, bool topDown);
  int Load_8(std::span<const uint8_t> rows, bool topDown);
  int Load_16(std::span<const uint8_t> rows, bool topDown);
  int Load_24(std::span<const uint8_t> rows, bool topDown);
  int Load_32(std::span<const uint8_t> rows, bool topDown);
  template <typename PixelOf>
  int LoadRows(std::span<const uint8_t> rows, bool topDown, PixelOf pixelOf);
  // Width, height (top-down rows made positive) and bit depth from the
  // working header; false for sizes no picture can have.
  bool TakeSizes(bool& topDown);
};

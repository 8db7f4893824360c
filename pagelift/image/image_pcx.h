// ImagePCX: run-length encoded PCX files of two kinds: 24-bit colour as three
// planes of 8 bits, and 8 bits in one plane with the 256-colour palette at
// the end of the file. No writer.
//
//   Image img;
//   img.SerializeFile(false, u"paint.pcx");
//
// Other depth and plane combinations are refused; runs stop at the end of
// their scan line; the 256-colour palette is taken only when its marker
// byte (12) stands right before the file's last 768 bytes.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "pagelift/image/image_format.h"

class ImagePCX : public ImageFormat {
 public:
  ImagePCX() = default;
  ImagePCX(const ImagePCX& other) = default;
  ImagePCX& operator=(const ImagePCX& other);

  const ImageFormatTraits& Traits() const override;
  // The 128-byte header (sizes, bit depth, info text); 1 when the
  // manufacturer byte is 10.
  int ReadHeader(ImageArchive& ar) override;
  // Loading: Clear and LoadData; storing: refused.
  int SerializeFormat(ImageArchive& ar) override;

 protected:
  void ClearFormat() override;
  virtual bool LoadData(ImageArchive& ar);
  // The 16 colours of the header, then for 8-bit files the 256 colours at the
  // end of data; 0 when those are not there.
  virtual int LoadPalette(std::span<const uint8_t> data);

  std::array<uint8_t, 128> m_PcxHeader{};
  std::vector<uint32_t> m_Palette;

 private:
  uint16_t Field16(size_t at) const;
  // The scan lines of the encoded data, top row first; the number of rows
  // read whole.
  template <typename PixelsOf>
  uint64_t LoadRows(std::span<const uint8_t> data, uint32_t lineBytes, PixelsOf pixelsOf);
};

// ImagePNM: the portable anymap forms P1 (bitmap, text), P2 (grey, text),
// P3 (colour, text), P4 (bitmap, binary), P5 (grey, binary) and P6 (colour,
// binary). No writer.
//
//   Image img;
//   img.SerializeFile(false, u"scan.pgm");
//
// The header is read as blank-separated numbers with comments ("#" to the
// end of the line) anywhere between them; the comments go into the info
// text. Samples are scaled from the maximum value (1 to 65535; binary samples
// above 255 take two bytes, most significant first) to 8 bits. P4 rows start
// on whole bytes.
#pragma once
#include <cstdint>
#include <span>

#include "pagelift/image/image_format.h"

class ImagePNM : public ImageFormat {
 public:
  ImagePNM() = default;
  ImagePNM(const ImagePNM& other) = default;
  ImagePNM& operator=(const ImagePNM& other);

  const ImageFormatTraits& Traits() const override;
  // The header (sizes, bit depth, info text) without pixels; 1 when it is
  // a PNM header.
  int ReadHeader(ImageArchive& ar) override;
  // Loading: Clear and LoadData with pixels; storing: refused.
  int SerializeFormat(ImageArchive& ar) override;

 protected:
  // The header and, withPixels, the picture; 1 when read.
  virtual int LoadData(ImageArchive& ar, bool withPixels);

  int32_t m_Length = 0;  // bytes read
  int32_t m_Pos = 0;     // the read position in them

 private:
  // The raster of the magic's form: binary samples from m_Pos, text ones from
  // the end of the header's last number; the number of pixels stored.
  uint64_t LoadRaster(std::span<const uint8_t> bytes, size_t headerEnd, char form, uint32_t maxValue);
};

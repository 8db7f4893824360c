// ImagePRW: the 80 x 80 preview picture, stored run-length encoded after a
// two-byte header: packets of a header byte h (count = h & 0x7F) followed
// by one red-green-blue triple stored count times (h above 128) or by count
// triples (h of 128 or less). Rows run top-down. No writer.
//
//   Image img;
//   img.SerializeFile(false, u"model.prw");
//
// The packets are counted before the picture is allocated: a file that does
// not hold all 6400 pixels is refused.
#pragma once
#include "pagelift/image/image_format.h"

class ImagePRW : public ImageFormat {
 public:
  ImagePRW() = default;
  ImagePRW(const ImagePRW& other) = default;
  ImagePRW& operator=(const ImagePRW& other);

  const ImageFormatTraits& Traits() const override;
  // The two header bytes; 0 (after an alert) when both are 211, else 1.
  int ReadHeader(ImageArchive& ar) override;
  // Loading: Clear and the 80 x 80 picture; storing: refused.
  int SerializeFormat(ImageArchive& ar) override;
};

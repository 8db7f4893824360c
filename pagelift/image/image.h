// Image: the image class to instantiate. It combines the format classes over
// one shared ImageRoot, picks the reader by extension, and bridges to the
// system's codecs (PNG, GIF, JPEG, TIFF) for what the library's own classes
// do not read or write.
//
//   Image img;
//   if (img.LoadWithGdiPlus(path)) {            // codecs, else the own readers
//     img.ResizeFit(256);
//     img.SaveWithGdiPlus(thumbPath);           // codecs by extension, else own writers
//   }
//
// The format slots: BMP, TGA, PRW, JPG, PCX, PNM, TIF and TXT, each answered
// by its format class once that class is plugged in (FormatPart); a slot
// without its class answers like an unsupported file.
#pragma once
#include <cstdint>
#include <string>

#include "pagelift/image/image_bmp.h"
#include "pagelift/image/image_format.h"
#include "pagelift/image/image_jpg.h"
#include "pagelift/image/image_pcx.h"
#include "pagelift/image/image_pnm.h"
#include "pagelift/image/image_prw.h"
#include "pagelift/image/image_root.h"
#include "pagelift/image/image_tga.h"
#include "pagelift/image/image_tif.h"
#include "pagelift/image/image_txt.h"
#include "platform/image_codecs.h"

// The picture of a file through the codecs (by content; at most 4 GiB of file
// are read, a longer one counts as too large).
plat::CodecStatus DecodeImageFile(const Text& path, plat::CodecPicture& picture, std::string& why);

enum class ImageFormatId { kBmp, kTga, kPrw, kJpg, kPcx, kPnm, kTif, kTxt };

class Image : public ImageBMP,
              public ImageJPG,
              public ImageTGA,
              public ImagePCX,
              public ImagePNM,
              public ImagePRW,
              public ImageTIF,
              public ImageTXT {
 public:
  Image();
  Image(const Image& other);
  ~Image() override;
  // Clear, then the ImageRoot part copied.
  Image& operator=(const Image& other);

  int Clear() override;
  // The header of the file through the format class its extension names.
  int LoadFile(const Text& path) override;
  // The format class of the archive's extension; an unknown extension is
  // probed when loading and written as TXT when storing.
  int Serialize(ImageArchive& ar) override;

  // The bridge. The picture of the codecs as a bottom-up DIB section.
  virtual int FromCImage(plat::CodecPicture& source);
  // Through the codecs; when they cannot read the file, the library's own
  // readers by extension. 1, or the own readers' result.
  virtual int LoadWithGdiPlus(const Text& path);
  // The picture as the codecs take it: 32 bits with alpha when the bit depth
  // is 32, else 24 (opaque).
  virtual int ToCImage(plat::CodecPicture& target);
  // Through the codecs by extension; when they cannot write it, the library's
  // own writer of that extension when there is one. 1 when a file was written.
  virtual int SaveWithGdiPlus(const Text& path);

  // The format class of a slot; null while its class is not built.
  ImageFormat* FormatPart(ImageFormatId id);
  // True when the library's own reader, or writer, takes files of this
  // lower-case extension.
  bool HasOwnReader(const Text& ext);
  bool HasOwnWriter(const Text& ext);
};

// ImageTXT: a picture as text, one pixel value per line. The lines ";Width",
// the width, ";Height", the height and ";Data" come first; then every pixel
// in the order ImageRoot holds them (bottom row first) as a signed decimal
// number right-aligned in ten characters, each followed by an empty line.
// The only format in which every 32-bit value survives unchanged.
//
//   Image img;
//   img.SerializeFile(true, u"dump.txt");     // or any extension no reader has
//   img.SerializeFile(false, u"dump.txt");
//
// Reading takes data lines as decimal numbers, or as hexadecimal ones where
// they read 0 in decimal; a file of data lines alone is one row. The sizes
// are held to the pixels the file really holds before the picture is made.
#pragma once
#include <cstdint>
#include <string_view>

#include "pagelift/image/image_format.h"

class ImageTXT : public ImageFormat {
 public:
  ImageTXT() = default;
  ImageTXT(const ImageTXT& other) = default;
  ImageTXT& operator=(const ImageTXT& other);

  const ImageFormatTraits& Traits() const override;
  // The first 10 lines (sizes, info text); 1 for a text file.
  int ReadHeader(ImageArchive& ar) override;
  // Loading: Clear and ReadText over every line; storing: WriteText.
  int SerializeFormat(ImageArchive& ar) override;

  // The file's bytes for the picture.
  virtual Bytes WriteText();
  // The lines of the content (at most maxLines of them) into the picture;
  // headerOnly takes the sizes and leaves the pixels alone, holding them to
  // what a file of fileLength bytes could hold (0: the content's size).
  // 1 when read.
  virtual int ReadText(const Bytes& content, size_t maxLines, bool headerOnly, uint64_t fileLength = 0);

 private:
  template <typename CharT>
  int ReadLines(std::basic_string_view<CharT> text, size_t maxLines, bool headerOnly, uint64_t fileLength);
};

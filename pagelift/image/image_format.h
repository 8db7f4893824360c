// The common frame of the format classes. A format class derives from
// ImageFormat (and so virtually from ImageRoot), says which extensions it
// takes (Traits) and implements two operations:
//
//   ReadHeader(ar)       on a loading archive: what the sizes and the info
//                        text need (0 when the file is not of the format);
//                        on a storing archive: 0, nothing else
//   SerializeFormat(ar)  loading: Clear and the full load; storing: the
//                        format's writer, or RefuseWriting(...)
//
// The frame gives it LoadFile (the header only, by extension), Serialize
// (by extension, else a content probe) and Clear (ImageRoot's and the class's
// own ClearFormat). To plug a class into the composite, Image derives from it
// and names it in its format slot (image.cpp).
//
//   class ImageXYZ : public ImageFormat {
//     const ImageFormatTraits& Traits() const override;   // "xyz"
//     int ReadHeader(ImageArchive& ar) override;
//     int SerializeFormat(ImageArchive& ar) override;
//   };
#pragma once
#include <cstdint>
#include <span>

#include "lib/pixels/pixel_codes.h"  // the pixel codes the decoders share
#include "pagelift/image/image_root.h"

class ImageArchive;
class Message;

struct ImageFormatTraits {
  // What Serialize does with a file whose extension is not the class's.
  enum class Foreign {
    kProbe,          // ReadHeader as a probe; the full load when it answers
    kRefuse,         // never probed ("未サポート")
    kProbeThenLoad,  // probed, then the full load whatever the probe said
  };
  std::span<const TextView> loadExtensions;       // LoadFile
  std::span<const TextView> serializeExtensions;  // Serialize
  // LoadFile starts with Clear (else only width, height and bit depth go to 0).
  bool loadClears = false;
  Foreign foreign = Foreign::kProbe;
};

class ImageFormat : public virtual ImageRoot {
 public:
  virtual const ImageFormatTraits& Traits() const = 0;
  virtual int ReadHeader(ImageArchive& ar) = 0;
  virtual int SerializeFormat(ImageArchive& ar) = 0;

  int Clear() override;
  int LoadFile(const Text& path) override;
  int Serialize(ImageArchive& ar) override;

  // True when the lower-case extension is in the list.
  static bool HasExtension(std::span<const TextView> list, const Text& ext);

 protected:
  // The class's own state back to its default (ImageRoot's part is cleared by Clear).
  virtual void ClearFormat() {}
  // A format without a writer: text + "ファイルサイズは０になります" through
  // ErrorBeep for 500 ms, nothing written; 0.
  int RefuseWriting(const Text& text);
  // "　　" + width + " Ｘ " + height + " 　 " + file length + " Byte".
  Text InfoLine(uint64_t fileLength) const;
  // The caption of a pixel loop: the info text, or the fallback when it is empty.
  Text ProgressCaption(const Text& fallback) const;
  // A file the reader cannot read (damaged, truncated, beyond the pixel
  // budget): "　未サポート" after the info text ("未サポート" alone when it
  // is empty), load result 0; the pixels read so far stay. 0.
  int CannotRead();
};

// The bytes of the archive from its position to the end; false (out empty)
// for a file beyond kMaxFormatFileBytes or when they cannot be held.
bool ReadFormatBytes(ImageArchive& ar, Bytes& out);
constexpr uint64_t kMaxFormatFileBytes = uint64_t{1} << 32;

// The low n bytes of value, least significant first, appended (the writers'
// headers); bytes beyond the eighth are 0.
inline void AppendLE(Bytes& out, uint64_t value, int n) {
  for (int i = 0; i < n; ++i) out.push_back(i < 8 ? static_cast<uint8_t>(value >> (8 * i)) : 0);
}
// The pixels 0 .. count - 1 of the picture written to the archive as four
// bytes each (blue, green, red, alpha), in blocks; false once a write failed.
bool WritePixelsBGRA(ImageArchive& ar, const ImageRoot& image, int64_t count, Message* progress);

// The lower-case extension of an archive's file; "itx" when it has none.
Text ArchiveExtension(const ImageArchive& ar);

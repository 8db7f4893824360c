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

#include "pagelift/image/image_root.h"

class ImageArchive;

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
};

// The lower-case extension of an archive's file; "itx" when it has none.
Text ArchiveExtension(const ImageArchive& ar);

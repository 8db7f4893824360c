/*
 * Routes an image file to the format classes Image inherits: a table maps extensions to format
 * ids, FormatPart turns an id into the matching base-class part, and LoadFile, Serialize and the
 * reader and writer checks all go through that pair. When loading, a file whose extension names no
 * slot is probed by content in kProbeOrder, and what no probe takes goes to the TXT class. The
 * codec bridge decodes a whole file into a CodecPicture; FromCImage and ToCImage flip rows between
 * it and the bottom-up pixel buffer. LoadWithGdiPlus and SaveWithGdiPlus fall back to the
 * library's own classes when the codecs fail.
 */
#include "pagelift/image/image.h"

#include <cstdio>
#include <utility>

#include "lib/files/file_io.h"
#include "lib/files/file_ops.h"
#include "lib/files/file_records.h"
#include "lib/files/paths.h"
#include "lib/window_messages/message.h"
#include "lib/text/encoding.h"
#include "lib/text/strings.h"
#include "pagelift/image/image_archive.h"

namespace {

constexpr TextView kBmpExt[] = {TX("bmp")};
constexpr TextView kTgaExt[] = {TX("tga")};
constexpr TextView kPrwExt[] = {TX("prw")};
constexpr TextView kJpgExt[] = {TX("jpg"), TX("jpe"), TX("jpeg"), TX("jif"), TX("jfi"), TX("jfif")};
constexpr TextView kPcxExt[] = {TX("pcx")};
constexpr TextView kPnmExt[] = {TX("ppm"), TX("pgm"), TX("pbm")};
constexpr TextView kTifExt[] = {TX("tif"), TX("tiff")};

// The readers by extension, in the order they are tested. TXT has no
// extension of its own here: it takes what nothing else recognises.
struct Slot {
  ImageFormatId id;
  std::span<const TextView> extensions;
  bool writes;  // the format class has a writer of its own
};
// SlotFor tries the slots in this order and the first match wins; only BMP and TGA set writes, so
// HasOwnWriter refuses the other extensions even when their class is built.
constexpr Slot kSlots[] = {
    {ImageFormatId::kBmp, kBmpExt, true},  {ImageFormatId::kTga, kTgaExt, true},
    {ImageFormatId::kPrw, kPrwExt, false}, {ImageFormatId::kJpg, kJpgExt, false},
    {ImageFormatId::kPcx, kPcxExt, false}, {ImageFormatId::kPnm, kPnmExt, false},
    {ImageFormatId::kTif, kTifExt, false},
};
// The content probes for a file whose extension names no reader.
constexpr ImageFormatId kProbeOrder[] = {ImageFormatId::kBmp, ImageFormatId::kTga, ImageFormatId::kTif,
                                         ImageFormatId::kJpg, ImageFormatId::kPcx, ImageFormatId::kPnm};

// Returns a pointer into the static table, or nullptr for an extension no slot lists, "txt"
// included.
const Slot* SlotFor(const Text& ext) {
  for (const Slot& s : kSlots)
    if (ImageFormat::HasExtension(s.extensions, ext)) return &s;
  return nullptr;
}

// The codecs' failure as the bridge shows it, while the program has a window
// (never for TGA and EPX files, which the codecs do not read and the own code covers).
void AlertCodecFailure(const char* format, const Text& ext, plat::CodecStatus status, const std::string& why) {
  // Nothing is shown without a main window, nor for the extensions tga and epx.
  if (!GetMainWnd() || ext == TX("tga") || ext == TX("epx")) return;
  char line[1024];
  // The format gets the status code for %x and the reason for %s; longer text is cut to fit 1023
  // characters.
  std::snprintf(line, sizeof line, format, static_cast<unsigned>(plat::CodecStatusCode(status)), why.c_str());
  Message message;
  message.ShowAlert(FromUtf8(line), 500);
}

// 2^32 bytes; a file of exactly this length still passes, since the check is greater-than.
constexpr uint64_t kMaxCodecFileBytes = uint64_t{1} << 32;

}  // namespace

plat::CodecStatus DecodeImageFile(const Text& path, plat::CodecPicture& picture, std::string& why) {
  Bytes bytes;
  {
    // The archive lives in this block, so the file is closed before decoding starts.
    ImageArchive ar;
    if (!ar.OpenLoad(path)) {
      why = "the file cannot be opened";
      return plat::CodecStatus::kBroken;
    }
    if (ar.GetLength() > kMaxCodecFileBytes) {
      why = "the file is too large";
      return plat::CodecStatus::kTooLarge;
    }
    // ReadRest may hand back fewer bytes, even none, when memory is short; DecodePicture gets what
    // was read.
    bytes = ar.ReadRest();
  }
  return plat::DecodePicture(bytes.data(), bytes.size(), kPixelBudget, picture, why);
}

Image::Image() = default;
Image::Image(const Image& other) = default;
// The qualified call runs Image's own Clear without virtual dispatch.
Image::~Image() { Image::Clear(); }

Image& Image::operator=(const Image& other) {
  // Only the shared ImageRoot part is copied; assigning an object to itself changes nothing.
  if (this != &other) ImageRoot::operator=(other);
  return *this;
}

int Image::Clear() { return ImageRoot::Clear(); }

// Each id becomes its base-class subobject; the final nullptr is reached only for a value outside
// the enum.
ImageFormat* Image::FormatPart(ImageFormatId id) {
  // Each slot returns its part once the format class is a base of Image,
  // e.g. `case ImageFormatId::kBmp: return static_cast<ImageBMP*>(this);`.
  switch (id) {
    case ImageFormatId::kBmp:
      return static_cast<ImageBMP*>(this);
    case ImageFormatId::kTga:
      return static_cast<ImageTGA*>(this);
    case ImageFormatId::kPrw:
      return static_cast<ImagePRW*>(this);
    case ImageFormatId::kJpg:
      return static_cast<ImageJPG*>(this);
    case ImageFormatId::kPcx:
      return static_cast<ImagePCX*>(this);
    case ImageFormatId::kPnm:
      return static_cast<ImagePNM*>(this);
    case ImageFormatId::kTif:
      return static_cast<ImageTIF*>(this);
    case ImageFormatId::kTxt:
      return static_cast<ImageTXT*>(this);
  }
  return nullptr;
}

bool Image::HasOwnReader(const Text& ext) {
  const Slot* slot = SlotFor(ext);
  // Needs both a slot for the extension and a built format part.
  return slot && FormatPart(slot->id) != nullptr;
}

bool Image::HasOwnWriter(const Text& ext) {
  if (const Slot* slot = SlotFor(ext)) return slot->writes && FormatPart(slot->id) != nullptr;
  // Any other extension is stored as TXT; only "txt" asks for that on purpose.
  return ext == TX("txt") && FormatPart(ImageFormatId::kTxt) != nullptr;
}

int Image::LoadFile(const Text& path) {
  // The size and depth are zeroed first, so a failed load leaves no earlier size behind.
  SetWidth(0);
  SetHeight(0);
  SetBitCount(0);
  // An empty path reloads the last file name; with none set the result is 0.
  if (path.empty()) return GetFileName().empty() ? 0 : LoadFile(GetFileName());
  F_Stat st(path);
  // Missing paths, folders and empty files return 0 and keep the old file name.
  if (st.HasError() || st.IsDir() || st.Size() == 0) return 0;
  ImageArchive ar;
  if (!ar.OpenLoad(path)) return 0;
  const Slot* slot = SlotFor(GetExtLower(path));
  ImageFormat* part = slot ? FormatPart(slot->id) : nullptr;
  if (part) {
    // Only the header is read here, not the pixels.
    m_LoadResult = part->ReadHeader(ar);
  } else {
    m_InfoText = kTextUnsupportedFile;
    m_LoadResult = 0;
  }
  ar.Close();
  // The name is taken whenever the file opened, even when its header was refused.
  SetFileName(path);
  return m_LoadResult;
}

int Image::Serialize(ImageArchive& ar) {
  // A known extension decides the format; when its class is not built, the file counts as
  // unsupported and is not probed.
  if (const Slot* slot = SlotFor(ArchiveExtension(ar))) {
    if (ImageFormat* part = FormatPart(slot->id)) return part->SerializeFormat(ar);
    m_InfoText = kTextUnsupportedFile;
    return 0;
  }
  if (ar.IsLoading()) {
    // Every probe reads a header from the same start; seeking back after each lets the next probe,
    // and the final SerializeFormat, begin there too. Flush does nothing on ImageArchive.
    const uint64_t position = ar.GetPosition();
    for (ImageFormatId id : kProbeOrder) {
      ImageFormat* part = FormatPart(id);
      if (!part) continue;
      const int probe = part->ReadHeader(ar);
      ar.Flush();
      ar.Seek(position);
      // The first format whose header reads wins, so BMP is tried before TGA.
      if (probe) return part->SerializeFormat(ar);
    }
  }
  // Storing under an unknown extension, or loading a file no probe took, goes to TXT.
  if (ImageFormat* text = FormatPart(ImageFormatId::kTxt)) return text->SerializeFormat(ar);
  m_InfoText = ar.IsLoading() ? kTextNotSupported : kTextUnsupportedFile;
  return 0;
}

int Image::FromCImage(plat::CodecPicture& source) {
  const uint64_t w = source.width, h = source.height;
  // Sizes beyond int32, over the pixel budget, or a buffer not exactly w × h pixels return 0 and
  // leave source and this image as they were.
  if (w > INT32_MAX || h > INT32_MAX || !WithinPixelBudget(w, h) || source.pixels.size() != w * h) return 0;
  const int32_t bits = source.bitCount;
  SetBitCount(bits);
  SetWidth(static_cast<int32_t>(w));
  SetHeight(static_cast<int32_t>(h));
  // Held as a bottom-up DIB section: the pitch is negative.
  const int64_t pitch = -static_cast<int64_t>((static_cast<uint64_t>(bits) * w + 31) / 32 * 4);
  m_InfoText = TX("　　") + ToText(static_cast<uint32_t>(w)) + TX(" Ｘ ") + ToText(static_cast<uint32_t>(h)) +
               TX("　　") + ToText(bits) + TX("　　Pitch　") + ToText(static_cast<int32_t>(pitch)) + TX(" Bytes") +
               TX("　　DIB Section　Yes") + TX("　　Indexed　") + (bits <= 8 ? TX("Yes") : TX("No"));
  // The pixels are moved out and source reset, so the caller's picture is empty afterwards.
  m_Pixels = std::move(source.pixels);
  source = plat::CodecPicture();
  Message message(kTextReading);
  message.SetTotal(static_cast<int32_t>(h), -1);
  // Rows turn bottom-up; only 32-bit pictures keep their alpha.
  const size_t width = static_cast<size_t>(w);
  // 32-bit pictures keep their top byte as alpha; others get it set to 0xFF.
  const uint32_t opaque = bits == 32 ? 0 : 0xFF000000u;
  // Row r swaps with row h - 1 - r only while r is the smaller, so each pair swaps once and an odd
  // height's middle row stays; the alpha OR still runs once on every row.
  for (uint64_t r = 0; r < h; ++r) {
    const uint64_t other = h - 1 - r;
    uint32_t* a = &m_Pixels[static_cast<size_t>(r) * width];
    if (r < other) {
      uint32_t* b = &m_Pixels[static_cast<size_t>(other) * width];
      for (size_t x = 0; x < width; ++x) std::swap(a[x], b[x]);
    }
    for (size_t x = 0; x < width; ++x) a[x] |= opaque;
    message.Show(static_cast<int32_t>(r));
  }
  m_LoadResult = 1;
  return 1;
}

int Image::LoadWithGdiPlus(const Text& path) {
  if (path.empty()) return GetFileName().empty() ? 0 : LoadWithGdiPlus(GetFileName());
  F_Stat st(path);
  if (st.HasError() || st.IsDir() || st.Size() == 0) return 0;
  plat::CodecPicture picture;
  std::string why;
  const plat::CodecStatus status = DecodeImageFile(path, picture, why);
  // On any codec failure the alert comes first, then the own readers by extension, whose result is
  // returned.
  if (status != plat::CodecStatus::kOk || !FromCImage(picture)) {
    AlertCodecFailure("GDI+ Load image failed : %x - %s", GetExtLower(path), status, why);
    return SerializeFile(false, path);
  }
  // The name is set here only on codec success; the fallback leaves it to SerializeFile.
  SetFileName(path);
  return 1;
}

int Image::ToCImage(plat::CodecPicture& target) {
  const int32_t w = GetWidth(), h = GetHeight();
  // The target is reset first, so every failure leaves it empty.
  target = plat::CodecPicture();
  // Needs a positive size and a buffer holding every pixel.
  if (w <= 0 || h <= 0 || GetBufferCount() < GetPixelCount()) return 0;
  const bool alpha = GetBitCount() == 32;
  target.width = static_cast<uint32_t>(w);
  target.height = static_cast<uint32_t>(h);
  // A depth of 32 or more is written as 32; anything lower as 24.
  target.bitCount = GetBitCount() >= 32 ? 32 : 24;
  try {
    // A very large picture can make resize throw; that returns 0 with the target empty.
    target.pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
  } catch (const std::bad_alloc&) {
    target = plat::CodecPicture();
    return 0;
  }
  Message message(kTextWriting);
  message.SetTotal(h, -1);
  for (int32_t y = 0; y < h; ++y) {
    const uint32_t* in = &m_Pixels[static_cast<size_t>(y) * static_cast<size_t>(w)];
    // Buffer row y goes to row h - 1 - y, so the codec gets the top row first; without alpha each
    // pixel is made opaque.
    uint32_t* out = &target.pixels[static_cast<size_t>(h - 1 - y) * static_cast<size_t>(w)];
    for (int32_t x = 0; x < w; ++x) out[x] = alpha ? in[x] : in[x] | 0xFF000000u;
    message.Show(y);
  }
  return 1;
}

int Image::SaveWithGdiPlus(const Text& path) {
  if (path.empty()) return GetFileName().empty() ? 0 : SaveWithGdiPlus(GetFileName());
  const Text ext = GetExtLower(path);
  plat::CodecStatus status = plat::CodecStatus::kBroken;
  std::string why = "empty picture";
  {
    plat::CodecPicture picture;
    Bytes bytes;
    // Encoding runs only when ToCImage succeeded; otherwise the status stays kBroken with the
    // reason "empty picture".
    if (ToCImage(picture)) status = plat::EncodePicture(picture, picture.bitCount == 32, Utf16ToUtf8(ext), bytes, why);
    if (status == plat::CodecStatus::kOk) {
      // 1 only once the bytes are on disk.
      if (WriteFileBytes(path, bytes)) return 1;
      status = plat::CodecStatus::kBroken;
      why = "the file cannot be written";
    }
  }
  // The alert comes before the fallback; for tga it is not shown.
  AlertCodecFailure("GDI+ Save image failed : %x - %s", ext, status, why);
  // Only a writer of this very format; never another format under its name.
  if (!HasOwnWriter(ext)) return 0;
  return SerializeFile(true, path);
}

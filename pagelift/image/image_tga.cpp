/*
 * Reads TGA files through the shared decoder and writes them as uncompressed 32-bit files.
 * ReadHeader parses the fixed header into m_TgaHeader and sets size, depth and info text. LoadData
 * then refuses kinds the decoder cannot handle, reads the colour map when there is one, and lets
 * DecodeTgaPixels write straight into the picture through PixelSink. Store writes an 18-byte
 * header followed by the pixels in their stored order. SerializeFormat picks the direction from
 * the archive and clears before every load.
 */
#include "pagelift/image/image_tga.h"

#include <optional>

#include "lib/log/dbg_dump.h"
#include "lib/text/strings.h"
#include "lib/window_messages/message.h"
#include "pagelift/image/image_archive.h"

namespace {

constexpr TextView kTgaExt[] = {TX("tga")};
constexpr ImageFormatTraits kTraits{kTgaExt, kTgaExt, false, ImageFormatTraits::Foreign::kProbe};

}  // namespace

ImageTGA& ImageTGA::operator=(const ImageTGA& other) {
  if (this != &other) {
    Clear();
    ImageRoot::operator=(other);
    m_TgaHeader = other.m_TgaHeader;
  }
  return *this;
}

const ImageFormatTraits& ImageTGA::Traits() const { return kTraits; }

void ImageTGA::ClearFormat() { m_TgaHeader = TgaHeader(); }

int ImageTGA::ReadHeader(ImageArchive& ar) {
  // A storing archive or an empty file has no header to read.
  if (ar.IsStoring() || ar.GetLength() == 0) return 0;
  uint8_t head[kTgaHeaderSize] = {};
  TgaHeader& h = m_TgaHeader;
  // Read may return fewer bytes than asked, and the span is cut to what arrived, so ReadTgaHeader
  // sees a short file as short.
  if (!ReadTgaHeader(std::span<const uint8_t>(head, ar.Read(head, sizeof head)), h)) {
    m_InfoText.clear();
    return CannotRead();
  }
  // The origin fields place the picture on a screen; they do not change its size.
  SetWidth(h.width);
  SetHeight(h.height);
  SetBitCount(h.pixelDepth);
  m_InfoText = InfoLine(ar.GetLength()) + TX("　　") + ToText(uint32_t{h.pixelDepth}) + TX("　　") +
               ToText(uint32_t{h.imageType});
  // For a kind outside the listed ones, the sizes, depth and info text are still set; only the
  // return value tells the caller.
  return IsTgaKind(h) ? 1 : 0;
}

int ImageTGA::LoadPalette(std::span<const uint8_t> data, std::vector<uint32_t>& palette) {
  // A map type other than 1 only beeps; ReadTgaPalette still decides whether the map is read.
  if (m_TgaHeader.colourMapType != 1) ErrorBeep(TX("ColormapType != 1"), 500);
  switch (ReadTgaPalette(m_TgaHeader, data, palette)) {
    case TgaPaletteStatus::kRead:
      return 1;
    case TgaPaletteStatus::kNotFromEntryZero:
      ErrorBeep(TX("Palette Position != 0"), 500);
      return 0;
    case TgaPaletteStatus::kNot24Bits:
      ErrorBeep(TX("Palette Bits != 24"), 500);
      return 0;
    case TgaPaletteStatus::kCut:
      // A cut map gives 0 with no alert of its own.
      break;
  }
  return 0;
}

// The picture's own pixels as the decoder's room; the progress message is
// made with them and shows every row (every packet).
class ImageTGA::PixelSink : public TgaPixelSink {
 public:
  explicit PixelSink(ImageTGA& image) : image_(image) {}
  uint32_t* Room(uint32_t, uint32_t) override {
    // The picture is allocated only when the decoder asks for room; a failed SetSize hands the
    // decoder a null pointer.
    if (!image_.SetSize(image_.GetWidth(), image_.GetHeight())) return nullptr;
    // Only Room creates the message, so Decoded relies on Room having run first.
    message_.emplace(image_.ProgressCaption(kTextReading));
    message_->SetTotal(static_cast<int32_t>(image_.GetPixelCount()), -1);
    return image_.m_Pixels.data();
  }
  void Decoded(uint64_t at) override { message_->Show(static_cast<int32_t>(at)); }

 private:
  ImageTGA& image_;
  std::optional<Message> message_;
};

bool ImageTGA::LoadData(ImageArchive& ar) {
  // The header result becomes the load result, so an early refusal leaves 0 there.
  m_LoadResult = ReadHeader(ar);
  if (!m_LoadResult) return false;
  const TgaHeader h = m_TgaHeader;
  if (!IsDecodableTgaKind(h)) {
    // The alert text depends on the depth: a 24-bit picture of an unread type gets one text, any
    // other depth the other.
    ErrorBeep((h.pixelDepth == 24 ? Text(TX("ＲＬＥ圧縮ＲＧＢ，ＲＧＢ以外はサポートしていません　"))
                                  : Text(TX("１６，２４，３２ビット以外はサポートしていません　"))) +
                  ar.GetFilePath(),
              500);
    m_LoadResult = 0;
    return false;
  }
  Bytes rest;
  if (!ReadFormatBytes(ar, rest) || rest.size() < h.idLength) return CannotRead();
  // The image ID field of idLength bytes follows the header and is skipped; the colour map and
  // pixels start after it.
  const std::span<const uint8_t> data = std::span<const uint8_t>(rest).subspan(h.idLength);
  std::vector<uint32_t> palette;
  if (IsColourMapped(h) && !LoadPalette(data, palette)) return CannotRead();
  PixelSink sink(*this);
  // Rows are asked for bottom-up to match ImageRoot's array order.
  const TgaPixelsStatus status = DecodeTgaPixels(h, data, palette, kPixelBudget, TgaRows::kBottomUp, sink);
  if (status != TgaPixelsStatus::kRead && status != TgaPixelsStatus::kShort) return CannotRead();
  SetBitCount(h.pixelDepth);
  // Cut short: the pixels read so far stay.
  if (status == TgaPixelsStatus::kShort) return CannotRead();
  return true;
}

int ImageTGA::SerializeFormat(ImageArchive& ar) {
  if (ar.IsStoring()) return Store(ar);
  Clear();
  return LoadData(ar) ? 1 : 0;
}

int ImageTGA::Store(ImageArchive& ar) {
  const int32_t w = GetWidth(), h = GetHeight();
  // The header holds 16-bit sizes: a larger picture cannot be written.
  if (w < 0 || h < 0 || w > 0xFFFF || h > 0xFFFF) return 0;
  Bytes head;
  // The fields below add up to 2 + 1 + 5 + 4 + 2 + 2 + 1 + 1 = 18 bytes.
  AppendLE(head, 0, 2);  // no ID, no colour map
  AppendLE(head, 2, 1);  // uncompressed true colour
  AppendLE(head, 0, 5);  // colour map fields
  AppendLE(head, 0, 4);  // the origin
  AppendLE(head, static_cast<uint32_t>(w), 2);
  AppendLE(head, static_cast<uint32_t>(h), 2);
  AppendLE(head, 32, 1);
  AppendLE(head, 0, 1);  // bottom-left origin
  const int64_t count = GetPixelCount();
  Message message(TX("データ保存中．．．"));
  message.SetTotal(static_cast<int32_t>(count), -1);
  // The header and pixels are written in turn, and a failure in either gives 0.
  if (!ar.Write(head.data(), head.size()) || !WritePixelsBGRA(ar, *this, count, &message)) return 0;
  return 1;
}

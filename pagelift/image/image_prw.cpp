/*
 * Reads PRW pictures of 80 by 80 pixels held as packets of 3-byte colours. SerializeFormat reads
 * two header bytes and the rest as packet data, walks the packets once only to count their pixels,
 * sizes the picture, walks again to store them, then flips it and sets 24 bits. Two header bytes
 * of 211 make ReadHeader return 0 but only raise an alert when loading.
 */
#include "pagelift/image/image_prw.h"

#include <span>

#include "lib/log/dbg_dump.h"
#include "lib/window_messages/message.h"
#include "pagelift/image/image_archive.h"

namespace {

constexpr TextView kPrwExt[] = {TX("prw")};
constexpr ImageFormatTraits kTraits{kPrwExt, kPrwExt, false, ImageFormatTraits::Foreign::kRefuse};
constexpr int32_t kSide = 80;
constexpr uint64_t kPixels = kSide * kSide;
constexpr uint8_t kOddHeader = 211;

// The packets in order, each pixel handed to put(index, value) while the
// index is below 6400; the number of pixels the packets hold (at most 6400).
template <typename Put>
uint64_t WalkPackets(std::span<const uint8_t> data, Put put, Message* message) {
  uint64_t i = 0;
  size_t p = 0;
  while (p < data.size() && i < kPixels) {
    const uint8_t h = data[p++];
    const uint64_t count = h & 0x7F;
    // A header above 128 is a run: its low 7 bits (1 to 127) repeat the one colour after it, so
    // 0x85 gives 5 pixels from 3 bytes; otherwise it is a literal of that many colours, 3 bytes
    // each, and 128 holds none.
    if (h > 128) {
      if (data.size() - p < 3) break;
      const uint32_t value = OpaqueRGB(data[p], data[p + 1], data[p + 2]);
      p += 3;
      // Pixels past 6400 are dropped, so extra data does not fail the load.
      for (uint64_t k = 0; k < count && i < kPixels; ++k) put(i++, value);
    } else {
      for (uint64_t k = 0; k < count && i < kPixels && data.size() - p >= 3; ++k, p += 3)
        put(i++, OpaqueRGB(data[p], data[p + 1], data[p + 2]));
    }
    if (message) message->Show(static_cast<int32_t>(i) - 1);
  }
  return i;
}

}  // namespace

ImagePRW& ImagePRW::operator=(const ImagePRW& other) {
  if (this != &other) {
    Clear();
    ImageRoot::operator=(other);
  }
  return *this;
}

const ImageFormatTraits& ImagePRW::Traits() const { return kTraits; }

int ImagePRW::ReadHeader(ImageArchive& ar) {
  if (ar.IsStoring()) return 0;
  uint8_t head[2] = {0, 0};
  if (ar.Read(head, 2) != 2) return 0;
  if (head[0] == kOddHeader && head[1] == kOddHeader) {
    ErrorBeep(TX("???? Header ... FileSize == 211,211......"), 500);
    return 0;
  }
  return 1;
}

int ImagePRW::SerializeFormat(ImageArchive& ar) {
  if (ar.IsStoring()) return RefuseWriting(TX("ＰＲＷ形式の出力はサポートしていません\n"));
  Clear();
  uint8_t head[2] = {0, 0};
  const size_t got = ar.Read(head, 2);
  if (got == 2 && head[0] == kOddHeader && head[1] == kOddHeader)
    ErrorBeep(TX("???? Header ... FileSize == 211,211......"), 500);
  Bytes data;
  if (got != 2 || !ReadFormatBytes(ar, data)) return CannotRead();
  // Counted first: the picture is made only for a file that holds all of it.
  if (WalkPackets(data, [](uint64_t, uint32_t) {}, nullptr) < kPixels) return CannotRead();
  Message message(kTextReading);
  message.SetTotal(static_cast<int32_t>(kPixels), -1);
  if (!SetSize(kSide, kSide)) return CannotRead();
  uint32_t* pixels = m_Pixels.data();
  WalkPackets(data, [pixels](uint64_t i, uint32_t value) { pixels[i] = value; }, &message);
  FlipVertical();
  SetBitCount(24);
  m_LoadResult = 1;
  return 1;
}

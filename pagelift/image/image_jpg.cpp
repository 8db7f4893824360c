/*
 * Reads baseline JPEG files (SOF0) into the 32-bit picture of ImageRoot; writing is refused.
 * LoadData reads the whole archive, finds the first FF D8 pair, and walks the markers from there.
 * Each Read handler reads its segment at m_Pos into the frame, scan, Huffman or quantisation
 * tables or the info text, and returns 0 to stop the walk. When decoding is asked for, each SOS is
 * followed by DecodeScan, which runs JpegScanDecoder over the entropy-coded data into m_Pixels.
 * ReadHeader walks without decoding; SerializeFormat decodes. Warnings go through ErrorBeep at
 * most once per kind per load, tracked in alertsShown_, which ResetTables clears with the rest of
 * the per-load state.
 */
#include "pagelift/image/image_jpg.h"

#include <algorithm>
#include <new>

#include "lib/bytes/byte_reader.h"
#include "lib/log/dbg_dump.h"  // ErrorBeep
#include "lib/text/strings.h"
#include "lib/window_messages/message.h"
#include "pagelift/image/image_archive.h"
#include "pagelift/image/jpeg_decode.h"

namespace {

constexpr TextView kJpgExt[] = {TX("jpg"), TX("jpe"), TX("jpeg"), TX("jif"), TX("jfi"), TX("jfif")};
// The same extensions serve loading and serializing. loadClears is false, so LoadFile only zeroes
// the sizes before ReadHeader, which clears anyway. Files with other extensions are probed.
const ImageFormatTraits kJpgTraits{kJpgExt, kJpgExt, false, ImageFormatTraits::Foreign::kProbe};

// The file's bytes as the walk reads them: a byte past the data reads as
// 0xFF, a two-byte number as 0.
uint8_t Byte(const ByteReader& file, uint64_t position) { return file.U8At(position, 0xFF); }
uint16_t Word(const ByteReader& file, uint64_t position) { return file.U16BEAt(position); }

// The bytes of a segment read in order from a position, as Byte and Word.
class SegmentReader {
 public:
  SegmentReader(const ByteReader& file, uint64_t position) : file_(file), at_(position) {}
  uint8_t U8() { return Byte(file_, at_++); }
  uint16_t U16() {
    const uint16_t v = Word(file_, at_);
    at_ += 2;
    return v;
  }

 private:
  ByteReader file_;
  uint64_t at_;
};

// At most count characters, one per byte, up to a zero byte; bytes past the
// data read as 0xFF and are taken.
Text ZText(const ByteReader& file, uint64_t position, uint64_t count) {
  Text out;
  for (uint64_t k = 0; k < count; ++k) {
    const uint8_t b = Byte(file, position + k);
    if (b == 0) break;
    out.push_back(static_cast<Char>(b));
  }
  return out;
}

// The two upper-case hex digits of the low byte; for example 0xC2 gives "C2".
Text Hex2(uint32_t v) {
  static const char kDigits[] = "0123456789ABCDEF";
  Text out;
  out.push_back(static_cast<Char>(kDigits[(v >> 4) & 15]));
  out.push_back(static_cast<Char>(kDigits[v & 15]));
  return out;
}

Text Number(uint64_t v) { return ToRadixDigits(v, 10); }

}  // namespace

// Each alert kind is one bit, so alertsShown_ can record every kind already shown in one load.
enum ImageJPG::Alert : uint32_t {
  kAlertApp0 = 1u << 0,
  kAlertDqtPrecision = 1u << 1,
  kAlertDqtTable = 1u << 2,
  kAlertSosTd = 1u << 3,
  kAlertSosTa = 1u << 4,
  kAlertRefusal = 1u << 5,
  kAlertOverrun = 1u << 6,
  kAlertNoCode = 1u << 7,
  kAlertRun = 1u << 8,
  kAlertDcSize = 1u << 9,
  kAlertWrongValue = 1u << 10,
};

const ImageFormatTraits& ImageJPG::Traits() const { return kJpgTraits; }

// Beeps only the first time a kind comes up after ResetTables; later calls with the same kind do
// nothing.
void ImageJPG::AlertOnce(Alert kind, const Text& text, uint32_t ms) {
  if (alertsShown_ & kind) return;
  alertsShown_ |= kind;
  ErrorBeep(text, ms);
}

// Always returns 0, so a handler can return its result and stop the walk.
int ImageJPG::Refuse(Alert kind, const Text& text) {
  AlertOnce(kind, text, 500);
  return 0;
}

void ImageJPG::ResetTables() {
  m_Frame = JpgArrays4();
  m_Scan = JpgArrays3();
  m_RestartInterval = 0;
  for (JpgArrays3b& t : m_Huffman) t = JpgArrays3b();
  for (auto& q : m_Quant) std::fill(std::begin(q), std::end(q), uint8_t{0});
  std::fill(std::begin(quantDefined_), std::end(quantDefined_), false);
  alertsShown_ = 0;
  pixelsDecoded_ = 0;
  pixelsReady_ = false;
  m_Pos = 0;
}

// The walk runs without decoding. The result is 1 when it ended at EOI or at the end of the data
// without a stop.
int ImageJPG::ReadHeader(ImageArchive& ar) {
  if (ar.IsStoring()) return 0;
  Clear();
  return LoadData(ar, false) ? 1 : 0;
}

int ImageJPG::SerializeFormat(ImageArchive& ar) {
  if (ar.IsStoring()) return RefuseWriting(TX("ＪＰＧ形式の出力はサポートしていません　"));
  Clear();
  const bool walked = LoadData(ar, true);
  // Without a decoded scan there is no picture. With one, the picture has
  // the sizes of the scan drawn last, whatever frame header came after it.
  if (!pixelsReady_) return 0;
  SetWidth(pixelsWidth_);
  SetHeight(pixelsHeight_);
  // Pixels from a decoded scan stay even when the walk stopped early, but the result is then 0.
  return walked ? 1 : 0;
}

// Searched only up to m_Length. When there is no FF D8, m_Length is returned, which puts the +2
// position past the end so LoadData returns false.
uint64_t ImageJPG::FindSOI(const Bytes& bytes) const {
  const uint64_t n = std::min<uint64_t>(bytes.size(), static_cast<uint64_t>(m_Length));
  for (uint64_t i = 0; i + 1 < n; ++i)
    if (bytes[static_cast<size_t>(i)] == 0xFF && bytes[static_cast<size_t>(i) + 1] == 0xD8) return i;
  return static_cast<uint64_t>(m_Length);
}

bool ImageJPG::LoadData(ImageArchive& ar, bool decode) {
  if (ar.IsStoring()) return false;
  ResetTables();
  // Reset before the empty-archive test so an empty file leaves no earlier length behind.
  m_Length = 0;
  if (ar.GetLength() == 0) return false;
  Bytes bytes;
  // Too large or short: CannotRead marks the info text and sets load result 0.
  if (!ReadFormatBytes(ar, bytes)) {
    CannotRead();
    return false;
  }
  m_Length = static_cast<int64_t>(bytes.size());
  if (m_Length == 0) return false;
  const ByteReader file(bytes);
  m_Pos = FindSOI(bytes) + 2;
  // The byte after the start-of-image marker must open the next marker.
  if (m_Pos >= static_cast<uint64_t>(m_Length) || Byte(file, m_Pos) != 0xFF) return false;
  const uint64_t end = static_cast<uint64_t>(m_Length);
  for (;;) {
    // Bytes that do not start a marker are skipped one at a time. Running off the end this way
    // counts as a finished walk (true) even without EOI.
    if (Byte(file, m_Pos) != 0xFF) {
      if (++m_Pos >= end) return true;
      continue;
    }
    const uint8_t marker = Byte(file, m_Pos + 1);
    int go = 1;
    switch (marker) {
      case 0xC0: go = ReadSOF0(bytes); break;
      case 0xC4: go = ReadDHT(bytes); break;
      case 0xDA: go = ReadSOS(bytes); break;
      case 0xDB: go = ReadDQT(bytes); break;
      case 0xDD: go = ReadDRI(bytes); break;
      case 0xE0: go = ReadAPP0(bytes); break;
      case 0xFE: go = ReadCOM(bytes); break;
      // The other start-of-frame markers and 0xCC, 0xDE and 0xDF stop the walk with a beep, since
      // only SOF0 frames are decoded.
      case 0xC1: case 0xC2: case 0xC3: case 0xC5: case 0xC6: case 0xC7: case 0xC9: case 0xCA:
      case 0xCB: case 0xCC: case 0xCD: case 0xCE: case 0xCF: case 0xDE: case 0xDF:
        go = StopMarker(marker);
        break;
      case 0xD8:
        return false;  // a second start of image
      case 0xD9:
        // Only EOI sets load result 1 here; a walk that runs off the end returns true without it.
        m_LoadResult = 1;
        return true;
      default:
        // Every marker not listed is noted in the info text and skipped by its length.
        go = SkipMarker(marker);
        break;
    }
    if (go == 0) return false;
    // Every marker is followed by a length, also those that have none.
    m_Pos += 2 + Word(file, m_Pos + 2);
    // DecodeScan returns 0 only for refusals. A decoding error inside the data returns 1, so the
    // walk goes on from the m_Pos that decoding reached.
    if (marker == 0xDA && decode && DecodeScan(bytes) == 0) return false;
    if (m_Pos >= end) return true;
  }
}

int ImageJPG::ReadSOF0(const Bytes& bytes) {
  const ByteReader file(bytes);
  // Segment fields start four bytes in, after the marker and the length.
  SegmentReader r(file, m_Pos + 4);
  JpgArrays4& f = m_Frame;
  f.m_Precision = r.U8();
  f.m_Lines = r.U16();
  f.m_SamplesPerLine = r.U16();
  f.m_Components = r.U8();
  const size_t nf = f.m_Components;
  f.m_CompId.assign(nf, 0);
  f.m_H.assign(nf, 0);
  f.m_V.assign(nf, 0);
  f.m_Tq.assign(nf, 0);
  f.m_MaxH = f.m_MaxV = 0;
  for (size_t i = 0; i < nf; ++i) {
    f.m_CompId[i] = r.U8();
    const uint8_t hv = r.U8();
    f.m_H[i] = hv >> 4;
    f.m_V[i] = hv & 15;
    f.m_Tq[i] = r.U8();
    f.m_MaxH = std::max<uint16_t>(f.m_MaxH, f.m_H[i]);
    f.m_MaxV = std::max<uint16_t>(f.m_MaxV, f.m_V[i]);
  }
  SetWidth(f.m_SamplesPerLine);
  SetHeight(f.m_Lines);
  // Bit depth is components × precision; for example, 3 components × 8 bits gives 24.
  SetBitCount(static_cast<int32_t>(nf) * f.m_Precision);
  // The info text is extended before the checks below, so a refused frame still reports its sizes.
  m_InfoText += InfoLine(static_cast<uint64_t>(m_Length)) + TX("　　") + ToText(GetBitCount());
  // The decoder holds three components; each has sampling factors of 1 to 4
  // and one of the four quantisation tables.
  if (nf > 3) return Refuse(kAlertRefusal, TX("SOF0 Nf > 3"));
  for (size_t i = 0; i < nf; ++i) {
    if (f.m_H[i] < 1 || f.m_H[i] > 4 || f.m_V[i] < 1 || f.m_V[i] > 4)
      return Refuse(kAlertRefusal, TX("SOF0 H,V not 1..4"));
    if (f.m_Tq[i] > 3) return Refuse(kAlertRefusal, TX("SOF0 Tq > 3"));
  }
  return 1;
}

int ImageJPG::ReadAPP0(const Bytes& bytes) {
  const ByteReader file(bytes);
  const Text id = ZText(file, m_Pos + 4, 4);
  if (id == TX("JFIF")) {
    const double version = Byte(file, m_Pos + 9) + Byte(file, m_Pos + 10) * 0.01;
    m_InfoText += TX(" ") + id + TX(" ") + DoubleToCString(version, 15);
  } else if (id == TX("JFXX")) {
    AlertOnce(kAlertApp0, TX("APP0 ID:") + id, 3000);
    Text kind;
    switch (Byte(file, m_Pos + 9)) {
      case 0x10: kind = TX("E:0x10 JPEG "); break;
      case 0x11: kind = TX("E:0x11 1byte"); break;
      case 0x13: kind = TX("E:0x13 3Byte"); break;
      default: kind = TX("E:0x????????"); break;
    }
    m_InfoText += TX(" ") + id + TX(" ") + kind;
  } else {
    AlertOnce(kAlertApp0, TX("APP0 ID:??") + id, 3000);
    m_InfoText += TX(" ") + id + TX(" ??????");
  }
  return 1;
}

int ImageJPG::ReadDQT(const Bytes& bytes) {
  const ByteReader file(bytes);
  // Each table takes 65 bytes: one precision/destination byte and 64 values. For example, length
  // 132 gives (132 − 2) / 65 = 2 tables; leftover bytes are not read.
  const int32_t tables = (static_cast<int32_t>(Word(file, m_Pos + 2)) - 2) / 65;
  for (int32_t t = 0; t < tables; ++t) {
    SegmentReader r(file, m_Pos + 4 + 65 * static_cast<uint64_t>(t));
    const uint8_t pt = r.U8();
    uint8_t tq = pt & 15;
    // A non-zero precision only warns; the table is still read as 64 single bytes.
    if ((pt >> 4) != 0) AlertOnce(kAlertDqtPrecision, TX("DQT p != 0 "), 3000);
    if (tq > 3) {
      AlertOnce(kAlertDqtTable, TX("DQT t >= 4 "), 3000);
      // A destination above 3 is folded into 0..3; for example, 5 becomes 1.
      tq &= 3;
    }
    // Values arrive in zigzag order and are stored at their natural positions through
    // kJpegNaturalOrder.
    for (int i = 0; i < 64; ++i) m_Quant[tq][kJpegNaturalOrder[i]] = r.U8();
    quantDefined_[tq] = true;
  }
  return 1;
}

int ImageJPG::ReadDHT(const Bytes& bytes) {
  const ByteReader file(bytes);
  const int32_t length = Word(file, m_Pos + 2);
  // A length of 2 holds no tables.
  if (length == 2) return 1;
  SegmentReader r(file, m_Pos + 4);
  int32_t consumed = 0;
  for (;;) {
    const uint8_t tcth = r.U8();
    const uint8_t tc = tcth >> 4, th = tcth & 15;
    if (tc >= 2) return Refuse(kAlertRefusal, TX("DHT TC > 1"));
    if (th > 3) return Refuse(kAlertRefusal, TX("DHT TH > 3"));
    uint8_t counts[16];
    int32_t total = 0;
    // total is the sum of the 16 counts, which is the number of symbol values that follow.
    for (uint8_t& c : counts) total += c = r.U8();
    std::vector<uint8_t> values(static_cast<size_t>(total));
    for (uint8_t& v : values) v = r.U8();
    // DC tables take slots 0..3 and AC tables slots 4..7; for example, tc = 1 and th = 2 goes to
    // slot 6.
    MakeHuffmanTable(counts, values, m_Huffman[tc * 4 + th]);
    consumed += 17 + total;
    // Each table uses 17 + total bytes of the payload. For example, length 31 holding one table
    // with 12 values consumes 29 = 31 − 2 and ends the loop.
    if (consumed >= length - 2) return 1;
  }
}

int ImageJPG::ReadSOS(const Bytes& bytes) {
  const ByteReader file(bytes);
  SegmentReader r(file, m_Pos + 4);
  JpgArrays3& s = m_Scan;
  s.m_ScanComponents = r.U8();
  const size_t ns = s.m_ScanComponents;
  s.m_ScanId.assign(ns, 0);
  s.m_Td.assign(ns, 0);
  s.m_Ta.assign(ns, 0);
  for (size_t i = 0; i < ns; ++i) {
    s.m_ScanId[i] = r.U8();
    const uint8_t t = r.U8();
    s.m_Td[i] = t >> 4;
    s.m_Ta[i] = t & 15;
  }
  // Ss, Se and the Ah/Al byte follow the component list.
  s.m_Ss = r.U8();
  s.m_Se = r.U8();
  const uint8_t a = r.U8();
  s.m_Ah = a >> 4;
  s.m_Al = a & 15;
  // A scan names one to four components of the frame, each with one of the
  // four tables of each class.
  if (ns < 1 || ns > 4) return Refuse(kAlertRefusal, TX("SOS Ns not 1..4"));
  for (size_t i = 0; i < ns; ++i) {
    if (s.m_Td[i] > 3) return Refuse(kAlertRefusal, TX("SOS Td > 3"));
    if (s.m_Ta[i] > 3) return Refuse(kAlertRefusal, TX("SOS Ta > 3"));
    // Table 3 is accepted but brings a one-time warning.
    if (s.m_Td[i] > 2) AlertOnce(kAlertSosTd, TX("SOS Td > 2"), 500);
    if (s.m_Ta[i] > 2) AlertOnce(kAlertSosTa, TX("SOS Ta > 2"), 500);
    const auto& ids = m_Frame.m_CompId;
    // Every component the scan names must appear in the last SOF0 read.
    if (std::find(ids.begin(), ids.end(), s.m_ScanId[i]) == ids.end())
      return Refuse(kAlertRefusal, TX("SOS Cs not in SOF0"));
  }
  return 1;
}

int ImageJPG::ReadCOM(const Bytes& bytes) {
  const ByteReader file(bytes);
  const int32_t length = Word(file, m_Pos + 2);
  // The length includes its own two bytes, so at most length − 2 characters are taken, stopping at
  // a zero byte.
  const Text comment = length > 2 ? ZText(file, m_Pos + 4, static_cast<uint64_t>(length - 2)) : Text();
  m_InfoText += TX(" \"") + comment + TX("\" ");
  return 1;
}

int ImageJPG::ReadDRI(const Bytes& bytes) {
  const ByteReader file(bytes);
  // The restart interval counts MCUs; 0 means the scan has no restart markers.
  m_RestartInterval = Word(file, m_Pos + 4);
  return 1;
}

int ImageJPG::SkipMarker(uint8_t marker) {
  m_InfoText += TX(" Skip ") + JpegMarkerName(marker) + TX("(0xFF") + Hex2(marker) + TX(")");
  return 1;
}

int ImageJPG::StopMarker(uint8_t marker) {
  const Text text = TX(" Stop ") + JpegMarkerName(marker) + TX("(0xFF") + Hex2(marker) + TX(")");
  m_InfoText += text;
  // Unlike the alerts, this beep is not limited to once per load.
  ErrorBeep(TX("この形式は未サポートです") + text, 500);
  return 0;
}

int ImageJPG::DecodeScan(const Bytes& bytes) {
  const ByteReader file(bytes);
  const JpgArrays4& f = m_Frame;
  // MaxH or MaxV of 0 means no SOF0 came before this SOS, since ResetTables clears the frame.
  if (f.m_MaxH == 0) return Refuse(kAlertRefusal, TX("Decode SOF0 MaxH==0"));
  if (f.m_MaxV == 0) return Refuse(kAlertRefusal, TX("Decode SOF0 MaxV==0"));
  // One interleaved scan of every component of the frame, with tables the
  // file defined.
  if (m_Scan.m_ScanComponents != f.m_Components) return Refuse(kAlertRefusal, TX("Decode SOS Ns != SOF0 Nf"));
  for (size_t i = 0; i < f.m_Components; ++i) {
    const uint8_t td = m_Scan.m_Td[i], ta = m_Scan.m_Ta[i];
    const Text where = ToText(static_cast<int32_t>(i)) + TX(" ");
    // DC tables are looked up at td and AC tables at 4 + ta, matching the slots ReadDHT fills.
    if (m_Huffman[td].m_Count == 0)
      return Refuse(kAlertRefusal, TX("theHT.Count == 0 TC=0 ") + where + ToText(static_cast<int32_t>(td)));
    if (m_Huffman[4 + ta].m_Count == 0)
      return Refuse(kAlertRefusal, TX("theHT.Count == 0 TC=1 ") + where + ToText(static_cast<int32_t>(ta)));
    if (!quantDefined_[f.m_Tq[i]])
      return Refuse(kAlertRefusal, TX("theQT undefined Tq=") + ToText(static_cast<int32_t>(f.m_Tq[i])));
  }
  // Each block takes at least two bits of the file, so its bytes hold no
  // more than 256 pixels each, over all scans.
  const uint64_t width = f.m_SamplesPerLine, height = f.m_Lines;
  // The file length × 256 caps the pixels of all scans together, and pixelsDecoded_ counts what
  // earlier scans used. For example, a 10,000-byte file allows 2,560,000 pixels in total, enough
  // for one 1600×1600 scan.
  const uint64_t held = static_cast<uint64_t>(m_Length) * 256;
  if (!FitsPixelBudget(width, height, held - std::min(held, pixelsDecoded_))) {
    Refuse(kAlertRefusal, TX("Decode SOF0 ") + Number(width) + TX(" Ｘ ") + Number(height) + TX(" too large"));
    return CannotRead();
  }
  pixelsDecoded_ += width * height;
  // Pixels no MCU reaches are black (opaque); a later scan of the same
  // frame draws over the earlier one.
  if (!pixelsReady_ || GetBufferCount() != static_cast<int64_t>(width * height)) {
    SetWidth(static_cast<int32_t>(width));
    SetHeight(static_cast<int32_t>(height));
    try {
      // 0xFF000000 is black with full alpha.
      m_Pixels.assign(static_cast<size_t>(width * height), 0xFF000000u);
    } catch (const std::bad_alloc&) {
      // Swapping with an empty vector releases the storage along with the contents.
      std::vector<uint32_t>().swap(m_Pixels);
      Refuse(kAlertRefusal, TX("Decode SOF0 ") + Number(width) + TX(" Ｘ ") + Number(height) + TX(" too large"));
      return CannotRead();
    }
    pixelsReady_ = true;
    pixelsWidth_ = static_cast<int32_t>(width);
    pixelsHeight_ = static_cast<int32_t>(height);
  }

  // The blocks of a scan of one component follow each other row by row,
  // one block an MCU, whatever sampling factors the frame gives it.
  JpgArrays4 layout = f;
  // A single-component scan is laid out as 1×1 sampling.
  if (layout.m_Components == 1) layout.m_H[0] = layout.m_V[0] = layout.m_MaxH = layout.m_MaxV = 1;
  JpegScanDecoder dec;
  dec.Prepare(layout, m_Scan, m_Huffman, m_Quant);
  Message message(ProgressCaption(kTextReading));
  // The progress total is the file length, capped at INT32_MAX.
  message.SetTotal(static_cast<int32_t>(std::min<int64_t>(m_Length, INT32_MAX)), -1);
  const uint64_t end = static_cast<uint64_t>(m_Length);
  Bytes copy;
  uint64_t copyCount = 0;
  // The scan data up to the next marker, unstuffed, in a copy of its own.
  auto takeCopy = [&] {
    copy.clear();
    copyCount = CopyByteRange(bytes, m_Pos, end, copy);
    m_Pos += copyCount;
    const size_t size = copy.size();
    // Ended by a marker: the copy's last byte is its 0xFF.
    const bool marker = Byte(file, m_Pos) == 0xFF && m_Pos + 1 < end && bytes[m_Pos + 1] != 0x00;
    // After the data, kJpegCopyPadding bytes of 0xFF are added, so decoder reads past the data's
    // end still fall inside the vector.
    copy.insert(copy.end(), kJpegCopyPadding, 0xFF);
    // When the copy ended at a marker, the last byte is left out of the data limit given to the
    // decoder.
    dec.SetData(copy.data(), size, marker && size > 0 ? size - 1 : size);
  };
  takeCopy();
  // The file position the decoder has reached: the copy began at m_Pos − copyCount, plus the whole
  // bytes the decoder has consumed.
  auto reached = [&] { return dec.BitPosition() / 8 + m_Pos - copyCount; };

  // MCUs per row: 8-pixel blocks rounded up, then divided by MaxH rounded up. For example, width
  // 100 with MaxH 2 gives 13 blocks and 7 MCUs; height 75 with MaxV 2 gives 10 blocks and 5 MCU
  // rows.
  const uint64_t across = ((width + 7) / 8 + layout.m_MaxH - 1) / layout.m_MaxH;
  const uint64_t down = ((height + 7) / 8 + layout.m_MaxV - 1) / layout.m_MaxV;
  uint32_t* pixels = m_Pixels.data();
  uint32_t counted = 0;
  for (uint64_t r = 0; r < down; ++r) {
    for (uint64_t c = 0; c < across; ++c) {
      // A decoding error ends this scan with result 1. The pixels stored so far stay, and pixels
      // not yet reached stay black.
      switch (dec.DecodeMCU()) {
        case JpegFault::kNone:
          break;
        case JpegFault::kNoCode:
          // This kind shows its text through the progress message instead of ErrorBeep, still only
          // once per load.
          if (!(alertsShown_ & kAlertNoCode)) {
            alertsShown_ |= kAlertNoCode;
            message.ShowInfo(TX("Decode1HuffmanCode:length over"), 10);
          }
          return 1;
        case JpegFault::kRunPast63:
          AlertOnce(kAlertRun, TX("DecodeHuffman:wrong Run length"), 100);
          return 1;
        case JpegFault::kDcSize:
          AlertOnce(kAlertDcSize, TX("DecodeHuffman:DC size > 11"), 100);
          return 1;
      }
      dec.StoreBlockRGB(pixels, static_cast<int32_t>(width), static_cast<int32_t>(height), c, r);
      // After each full restart interval of MCUs, m_Pos is examined. If it is not at 0xFF, m_Pos
      // moves one byte. If it is at a restart marker D0..D7, the DC predictors are reset, the
      // marker is skipped and the next stretch is copied. Any other 0xFF leaves m_Pos unchanged.
      if (m_RestartInterval != 0 && ++counted == m_RestartInterval) {
        counted = 0;
        if (Byte(file, m_Pos) != 0xFF) {
          ++m_Pos;
        } else if (const uint8_t m = Byte(file, m_Pos + 1); m >= 0xD0 && m <= 0xD7) {
          dec.ResetPredictors();
          m_Pos += 2;
          takeCopy();
        }
      }
      message.Show(static_cast<int32_t>(std::min<uint64_t>(reached(), INT32_MAX)));
    }
    // Checked after each MCU row. When the decoder has gone past the end of the file, a one-time
    // alert is shown and the remaining rows are dropped; the result is still 1.
    if (end < reached()) {
      AlertOnce(kAlertOverrun,
                TX("ImageIndex(") + Number(m_Pos) + TX(")-copyCount(") + Number(copyCount) +
                    TX(")+ImageBitPos/8(") + Number(dec.BitPosition() / 8) + TX(") > ImageLength(") + Number(end) +
                    TX(")"),
                500);
      break;
    }
  }
  // A one-time warning when the decoder reported a symbol value it did not accept during the scan;
  // the decoded pixels are kept.
  if (dec.WrongValueSeen()) AlertOnce(kAlertWrongValue, TX("DecodeHuffman:wrong Huffman value"), 100);
  // The progress is set to the full file length when the scan ends.
  message.Show(static_cast<int32_t>(std::min<int64_t>(m_Length, INT32_MAX)));
  return 1;
}

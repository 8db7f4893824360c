// JPEG files for the tests of the own JPEG reader: made by libjpeg-turbo at
// test time (tests/support/jpeg_reference.h) or put together segment by
// segment, and read through ImageJPG from memory.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "pagelift/image/image_archive.h"
#include "pagelift/image/image_jpg.h"
#include "tests/pagelift/image/image_test_util.h"
#include "tests/support/jpeg_reference.h"
#include "tests/support/recording_ui_host.h"

namespace jpegtest {

using Bytes8 = std::vector<uint8_t>;

// An ImageJPG that reads bytes as a file of the given name.
struct Reader {
  ImageJPG img;
  int Decode(const Bytes8& file, const char* name = "pic.jpg") {
    ImageArchive ar;
    ar.OpenMemory(imagetest::T(name), Bytes(file.begin(), file.end()));
    return img.Serialize(ar);
  }
  int Header(const Bytes8& file, const char* name = "pic.jpg") {
    ImageArchive ar;
    ar.OpenMemory(imagetest::T(name), Bytes(file.begin(), file.end()));
    return img.ReadHeader(ar);
  }
};

// How far the own decoding is from libjpeg-turbo's: the largest difference of
// any channel of any pixel, and their mean.
struct Difference {
  int largest = 256;
  double mean = 256;
};

inline Difference Compare(const ImageJPG& img, const jpegref::Decoded& ref) {
  Difference d;
  if (!ref.ok || img.GetWidth() != ref.width || img.GetHeight() != ref.height ||
      img.GetBufferCount() < int64_t{ref.width} * ref.height)
    return d;
  d.largest = 0;
  double sum = 0;
  for (int y = 0; y < ref.height; ++y)
    for (int x = 0; x < ref.width; ++x) {
      const uint32_t p = img.GetPixel(x, ref.height - 1 - y);  // bottom-up
      const uint8_t* q = &ref.rgb[(static_cast<size_t>(y) * ref.width + x) * 3];
      const int got[3] = {static_cast<int>(p >> 16 & 0xFF), static_cast<int>(p >> 8 & 0xFF),
                          static_cast<int>(p & 0xFF)};
      for (int c = 0; c < 3; ++c) {
        const int diff = std::abs(got[c] - q[c]);
        d.largest = std::max(d.largest, diff);
        sum += diff;
      }
      if ((p >> 24) != 0xFF) d.largest = 256;  // always opaque
    }
  d.mean = ref.width && ref.height ? sum / (3.0 * ref.width * ref.height) : 0;
  return d;
}

// Marker segments put together by hand.
inline void Put16(Bytes8& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}
inline void Segment(Bytes8& out, uint8_t marker, const Bytes8& body) {
  out.push_back(0xFF);
  out.push_back(marker);
  Put16(out, static_cast<uint32_t>(body.size() + 2));
  out.insert(out.end(), body.begin(), body.end());
}
inline Bytes8 Soi() { return {0xFF, 0xD8}; }
inline void Eoi(Bytes8& out) {
  out.push_back(0xFF);
  out.push_back(0xD9);
}

// Segments of the kinds the reader reads.
inline Bytes8 App0(const std::string& id, uint8_t b9, uint8_t b10) {
  Bytes8 body(id.begin(), id.end());
  body.push_back(0);
  body.push_back(b9);
  body.push_back(b10);
  body.insert(body.end(), {0, 0, 1, 0, 1, 0, 0});
  return body;
}
// A quantisation table of one value (pq: precision nibble).
inline Bytes8 DqtTable(uint8_t id, uint8_t value, uint8_t pq = 0) {
  Bytes8 body{static_cast<uint8_t>(pq << 4 | id)};
  body.insert(body.end(), 64, value);
  return body;
}
struct FrameComponent {
  uint8_t id, h, v, tq;
};
inline Bytes8 Sof0(uint16_t width, uint16_t height, const std::vector<FrameComponent>& comps, uint8_t precision = 8) {
  Bytes8 body{precision};
  Put16(body, height);
  Put16(body, width);
  body.push_back(static_cast<uint8_t>(comps.size()));
  for (const FrameComponent& c : comps) body.insert(body.end(), {c.id, static_cast<uint8_t>(c.h << 4 | c.v), c.tq});
  return body;
}
// One Huffman table: counts[j] codes of length j + 1.
inline Bytes8 DhtTable(uint8_t tc, uint8_t th, const std::vector<uint8_t>& counts16, const Bytes8& values) {
  Bytes8 body{static_cast<uint8_t>(tc << 4 | th)};
  for (size_t j = 0; j < 16; ++j) body.push_back(j < counts16.size() ? counts16[j] : 0);
  body.insert(body.end(), values.begin(), values.end());
  return body;
}
struct ScanComponent {
  uint8_t id, td, ta;
};
inline Bytes8 Sos(const std::vector<ScanComponent>& comps) {
  Bytes8 body{static_cast<uint8_t>(comps.size())};
  for (const ScanComponent& c : comps) {
    body.push_back(c.id);
    body.push_back(static_cast<uint8_t>(c.td << 4 | c.ta));
  }
  for (uint8_t b : {0, 63, 0}) body.push_back(b);
  return body;
}

// Entropy-coded bits: written most significant first, the last byte padded
// with 1 bits, 0xFF stuffed with 0x00.
class BitWriter {
 public:
  BitWriter& Put(uint32_t bits, int n) {
    for (int i = n - 1; i >= 0; --i) {
      cur_ = static_cast<uint8_t>(cur_ << 1 | (bits >> i & 1));
      if (++used_ == 8) Flush();
    }
    return *this;
  }
  // "0101..." as written.
  BitWriter& Put(const std::string& bits) {
    for (char c : bits) Put(c == '1' ? 1 : 0, 1);
    return *this;
  }
  Bytes8 Bytes() {
    if (used_ > 0) Put(0xFF, 8 - used_);
    return out_;
  }

 private:
  void Flush() {
    out_.push_back(cur_);
    if (cur_ == 0xFF) out_.push_back(0x00);
    cur_ = 0;
    used_ = 0;
  }
  Bytes8 out_;
  uint8_t cur_ = 0;
  int used_ = 0;
};

// A grey picture (one component, sampling 1 x 1, quantisation quant
// everywhere) with DC and AC tables of the given values, coded as Code(i, n)
// says, and the entropy-coded data of the test.
struct GreyFile {
  uint16_t width = 8, height = 8;
  uint8_t quant = 16;
  Bytes8 dcValues = {0};   // DC table: codes 0, 10, 110, ... for these sizes
  Bytes8 acValues = {0};   // AC table: codes 0, 10, 110, ... for these run/sizes
  uint16_t restart = 0;
  Bytes8 data;
  bool eoi = true;

  // The code of value i of a table of n: i ones and a 0; the last one n - 1 ones.
  static std::string Code(size_t i, size_t n) {
    return n == 1 ? "0" : std::string(i, '1') + (i + 1 < n ? "0" : "");
  }
  static Bytes8 Lengths(size_t n) {
    // n codes: one of each length 1 .. n - 1, and the last of length n - 1 too.
    Bytes8 counts(16, 0);
    for (size_t i = 0; i < n && i < 16; ++i) counts[i == n - 1 && n > 1 ? i - 1 : i] += 1;
    return counts;
  }
  Bytes8 Build() const {
    Bytes8 f = Soi();
    Segment(f, 0xDB, DqtTable(0, quant));
    Segment(f, 0xC0, Sof0(width, height, {{1, 1, 1, 0}}));
    Segment(f, 0xC4, DhtTable(0, 0, Lengths(dcValues.size()), dcValues));
    Segment(f, 0xC4, DhtTable(1, 0, Lengths(acValues.size()), acValues));
    if (restart) {
      Bytes8 dri;
      Put16(dri, restart);
      Segment(f, 0xDD, dri);
    }
    Segment(f, 0xDA, Sos({{1, 0, 0}}));
    f.insert(f.end(), data.begin(), data.end());
    if (eoi) Eoi(f);
    return f;
  }
};

// The segments of a file between two markers (first at or after from): the
// offset of the first byte of the marker, or npos.
inline size_t FindMarker(const Bytes8& file, uint8_t marker, size_t from = 0) {
  for (size_t i = from; i + 1 < file.size(); ++i)
    if (file[i] == 0xFF && file[i + 1] == marker) return i;
  return std::string::npos;
}

// The alerts shown (the status text before each question beep) and the notices.
inline std::vector<std::string> Alerts(const testsupport::RecordingUiHost& host, const char* beep = "beep 32") {
  std::vector<std::string> out;
  std::string last;
  for (const std::string& c : host.calls) {
    if (c.rfind("title ", 0) == 0) last = c.substr(6);
    if (c == beep) out.push_back(last);
  }
  return out;
}

}  // namespace jpegtest

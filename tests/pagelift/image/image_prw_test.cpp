#include "pagelift/image/image_prw.h"

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "tests/pagelift/image/format_fixtures.h"

namespace {

using fixtures::Picture;
using imagetest::T;

std::string Rgb(uint32_t c) { return {static_cast<char>(c >> 16), static_cast<char>(c >> 8), static_cast<char>(c)}; }

// An 80 x 80 picture: stripes of runs, a row of distinct colours, and runs
// that go on from one row into the next.
Picture Preview() {
  Picture p{80, 80, {}};
  for (uint32_t i = 0; i < 6400; ++i) {
    const uint32_t y = i / 80, x = i % 80;
    p.topDown.push_back(y == 10 ? 0xFF000000u | (x * 3) << 16 | x << 8 | (255 - x) : 0xFF000000u | (y / 7 * 20) << 8 | 0x40);
  }
  return p;
}

// Runs of equal pixels and literal packets, up to 127 pixels each.
std::string Prw(const Picture& p) {
  std::string out("\x01\x02", 2);
  const std::vector<uint32_t>& v = p.topDown;
  size_t i = 0;
  while (i < v.size()) {
    size_t run = 1;
    while (i + run < v.size() && run < 127 && v[i + run] == v[i]) ++run;
    if (run >= 2) {
      out += static_cast<char>(0x80 | run);
      out += Rgb(v[i]);
      i += run;
      continue;
    }
    size_t n = 1;
    while (i + n < v.size() && n < 127 && !(i + n + 1 < v.size() && v[i + n] == v[i + n + 1])) ++n;
    out += static_cast<char>(n);
    for (size_t k = 0; k < n; ++k) out += Rgb(v[i + k]);
    i += n;
  }
  return out;
}

TEST(ImagePRW, ReadsThePreview) {
  const Picture p = Preview();
  Image img;
  EXPECT_EQ(fixtures::Load(img, "pic.prw", Prw(p)), 1);
  EXPECT_EQ(img.GetWidth(), 80);
  EXPECT_EQ(img.GetHeight(), 80);
  EXPECT_EQ(img.GetBitCount(), 24);
  EXPECT_EQ(img.GetPixels(), p.BottomUp());
  EXPECT_EQ(img.GetLoadResult(), 1);
}

TEST(ImagePRW, Packets) {
  // 0x83 and red: three red pixels; 0x02 and six bytes: two pixels; 0x00 and
  // 0x80: nothing; then runs for the rest.
  std::string full("\0\0\x83\xFF\0\0\x02\x01\x02\x03\x04\x05\x06\0\x80", 15);
  for (int i = 0; i < 51; ++i) full += "\xFF\x10\x20\x30";  // 51 runs of 127: past 6400, not stored
  Image img;
  EXPECT_EQ(fixtures::Load(img, "runs.prw", full), 1);
  EXPECT_EQ(img.GetBufferCount(), 6400);
  EXPECT_EQ(img.GetPixel(0, 79), 0xFFFF0000u);  // the first row is the top row
  EXPECT_EQ(img.GetPixel(2, 79), 0xFFFF0000u);
  EXPECT_EQ(img.GetPixel(3, 79), 0xFF010203u);
  EXPECT_EQ(img.GetPixel(4, 79), 0xFF040506u);
  EXPECT_EQ(img.GetPixel(5, 79), 0xFF102030u);
  EXPECT_EQ(img.GetPixel(79, 0), 0xFF102030u);
}

TEST(ImagePRW, RefusalsAndShortFiles) {
  testsupport::RecordingUiHost host;
  host.main_window = true;
  plat::ScopedUiHost scoped(&host);
  plat::FakeClock clock;
  plat::ScopedClock fake(&clock);
  const std::string good = Prw(Preview());
  struct Case {
    const char* name;
    std::string file;
  };
  const Case cases[] = {
      {"cut", good.substr(0, good.size() / 2)},
      {"one byte", "\x01"},
      {"a literal packet cut", good.substr(0, 2) + std::string("\x7F\x01\x02\x03", 4)},
  };
  for (const Case& c : cases) {
    Image img;
    EXPECT_EQ(fixtures::Load(img, "bad.prw", c.file), 0) << c.name;
    EXPECT_EQ(img.GetBufferCount(), 0) << c.name;  // counted before the picture is made
    EXPECT_EQ(img.GetInfoText(), T("未サポート")) << c.name;
  }
  // 211, 211: an alert; the header read fails, the full load goes on.
  const std::string odd = "\xD3\xD3" + good.substr(2);
  Image img;
  EXPECT_EQ(fixtures::Load(img, "odd.prw", odd), 1);
  EXPECT_TRUE(fixtures::Shown(host, "???? Header ... FileSize == 211,211......"));
  ImagePRW prw;
  ImageArchive ar;
  ar.OpenMemory(T("odd.prw"), Bytes(odd.begin(), odd.end()));
  EXPECT_EQ(prw.ReadHeader(ar), 0);
  // Never probed under another name; no writer.
  ImageArchive named;
  named.OpenMemory(T("good.dat"), Bytes(good.begin(), good.end()));
  EXPECT_EQ(prw.Serialize(named), 0);
  EXPECT_EQ(prw.GetInfoText(), T("未サポート"));
  EXPECT_EQ(fixtures::Store(img, "out.prw"), "");
  EXPECT_TRUE(fixtures::Shown(host, "ＰＲＷ形式の出力はサポートしていません\nファイルサイズは０になります"));
}

}  // namespace

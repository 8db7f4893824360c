// Fixtures for the format readers' tests: small reference pictures, files
// of them built byte by byte, loading and storing through Image in memory,
// and the netpbm converters as an outside reader of what the writers write.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "pagelift/image/image.h"
#include "pagelift/image/image_archive.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "tests/pagelift/image/image_test_util.h"
#include "tests/support/recording_ui_host.h"
#include "tests/support/scratch.h"

namespace fixtures {

// A picture as a file holds it: pixels 0xAARRGGBB, top row first.
struct Picture {
  int32_t w = 0;
  int32_t h = 0;
  std::vector<uint32_t> topDown;
  uint32_t At(int32_t x, int32_t y) const { return topDown[static_cast<size_t>(y) * w + x]; }
  // The rows as ImageRoot holds them: bottom row first.
  std::vector<uint32_t> BottomUp() const {
    std::vector<uint32_t> v;
    for (int32_t y = h - 1; y >= 0; --y)
      for (int32_t x = 0; x < w; ++x) v.push_back(At(x, y));
    return v;
  }
};

// 5 x 3 (rows of odd length, so every depth pads), fifteen colours whose
// channels are multiples of 8 (16-bit pixels hold them exactly); opaque, or
// with alphas of every kind.
inline Picture Colours(bool alphas = false) {
  Picture p{5, 3, {}};
  for (uint32_t i = 0; i < 15; ++i) {
    const uint32_t r = (i * 40) & 0xF8, g = (255 - i * 16) & 0xF8, b = (i * 88 + 8) & 0xF8;
    const uint32_t a = alphas ? (i % 3 == 0 ? 0x00 : i % 3 == 1 ? 0xFF : 0x80 + i) : 0xFF;
    p.topDown.push_back(a << 24 | r << 16 | g << 8 | b);
  }
  return p;
}
// The same with alpha 0 or 0xFF only (a 1-5-5-5 pixel's alpha bit).
inline Picture Colours1555() {
  Picture p = Colours(false);
  for (size_t i = 0; i < p.topDown.size(); ++i)
    if (i % 2) p.topDown[i] &= 0x00FFFFFF;
  return p;
}
// Two colours, for one bit per pixel.
inline Picture TwoColours() {
  Picture p{5, 3, {}};
  for (uint32_t i = 0; i < 15; ++i) p.topDown.push_back(i % 3 == 0 || i == 7 ? 0xFF102030 : 0xFFF0E0D0);
  return p;
}

// The distinct colours of a picture, in order of appearance.
inline std::vector<uint32_t> PaletteOf(const Picture& p) {
  std::vector<uint32_t> v;
  for (uint32_t c : p.topDown) {
    bool seen = false;
    for (uint32_t k : v) seen = seen || k == c;
    if (!seen) v.push_back(c);
  }
  return v;
}
inline uint32_t IndexIn(const std::vector<uint32_t>& palette, uint32_t c) {
  for (size_t i = 0; i < palette.size(); ++i)
    if (palette[i] == c) return static_cast<uint32_t>(i);
  return 0;
}

inline void Put(std::string& s, uint64_t v, int n) {
  for (int i = 0; i < n; ++i) s += static_cast<char>(v >> (8 * i) & 0xFF);
}
inline std::string Bytes3(uint32_t c) {  // blue, green, red
  return {static_cast<char>(c), static_cast<char>(c >> 8), static_cast<char>(c >> 16)};
}
inline uint16_t To1555(uint32_t c) {
  return static_cast<uint16_t>((c >> 24 ? 0x8000 : 0) | ((c >> 19) & 31) << 10 | ((c >> 11) & 31) << 5 |
                               ((c >> 3) & 31));
}

// Loads the bytes as a file of that name through the composite; its result.
inline int Load(Image& img, const char* name, const std::string& bytes) {
  ImageArchive ar;
  ar.OpenMemory(imagetest::T(name), Bytes(bytes.begin(), bytes.end()));
  return img.Serialize(ar);
}
// What the composite stores under that name ("" when it refused).
inline std::string Store(Image& img, const char* name) {
  ImageArchive ar;
  ar.OpenMemoryStore(imagetest::T(name));
  if (!img.Serialize(ar)) return "";
  return std::string(ar.Stored().begin(), ar.Stored().end());
}

inline bool EndsWith(const Text& s, const Text& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// True when some title the host showed holds the text (an alert's line).
inline bool Shown(testsupport::RecordingUiHost& host, const std::string& text) {
  for (const std::string& t : host.Only("title"))
    if (t.find(text) != std::string::npos) return true;
  return false;
}

// A netpbm converter run on a file of the scratch folder; its output as the
// picture of a binary P6 file (top-down, opaque), or w = 0 when it failed.
inline bool HaveNetpbm() { return !plat::FindOnPath("pnmtopnm").empty(); }
inline Picture ThroughNetpbm(const testsupport::Scratch& dir, const std::string& tool, const std::string& file) {
  const std::string out = file + ".ppm";
  plat::SpawnAndWait(
      {"sh", "-c", tool + " '" + dir.Join(file) + "' 2>/dev/null | ppmtoppm | pamdepth 255 > '" + dir.Join(out) + "' 2>/dev/null"},
      20000);
  Picture p;
  if (!dir.Exists(out)) return p;
  const std::string b = dir.Read(out);
  int w = 0, h = 0, max = 0, n = 0;
  if (std::sscanf(b.c_str(), "P6 %d %d %d%n", &w, &h, &max, &n) != 3 || max != 255) return p;
  const size_t start = static_cast<size_t>(n) + 1;
  if (b.size() < start + 3u * w * h) return p;
  for (int i = 0; i < w * h; ++i) {
    const uint8_t* q = reinterpret_cast<const uint8_t*>(b.data()) + start + 3 * i;
    p.topDown.push_back(0xFF000000u | uint32_t{q[0]} << 16 | uint32_t{q[1]} << 8 | q[2]);
  }
  p.w = w;
  p.h = h;
  return p;
}
// The picture as a binary P6 file (alpha dropped) run through a netpbm
// writer such as "ppmtopcx -8bit"; the file the writer made in the scratch
// folder under the name out, empty when it made none.
inline std::string ThroughNetpbmWriter(const testsupport::Scratch& dir, const Picture& picture,
                                       const std::string& command, const std::string& out) {
  std::string ppm = "P6\n" + std::to_string(picture.w) + " " + std::to_string(picture.h) + "\n255\n";
  for (uint32_t c : picture.topDown) ppm += {static_cast<char>(c >> 16), static_cast<char>(c >> 8), static_cast<char>(c)};
  dir.Write("src.ppm", ppm);
  plat::SpawnAndWait(
      {"sh", "-c", command + " '" + dir.Join("src.ppm") + "' > '" + dir.Join(out) + "' 2>/dev/null"}, 20000);
  return dir.Exists(out) ? dir.Read(out) : std::string();
}
// Every pixel made opaque (what a P6 file can say of a picture).
inline std::vector<uint32_t> Opaque(std::vector<uint32_t> v) {
  for (uint32_t& c : v) c |= 0xFF000000u;
  return v;
}

}  // namespace fixtures

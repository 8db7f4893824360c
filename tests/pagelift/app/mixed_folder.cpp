/*
 * Builds an on-disk fixture for the index page tests. WriteMixedFolder writes fifteen files of
 * varied kinds and awkward names into a dated upload folder below base. It then writes three
 * current thumbnails and one stale one into the site's images tree, and returns the paths and
 * names in a MixedFolder. Every file goes through Write, which makes any missing parent folders
 * and sets a fixed modification time, so the same listing and dates come out on every run. TinyPng
 * and TinyBmp supply small picture bytes for the files that must be real pictures.
 */
#include "tests/pagelift/app/mixed_folder.h"

#include <filesystem>
#include <fstream>

#include "lib/files/file_ops.h"
#include "lib/text/encoding.h"

namespace testsupport {

namespace {

namespace fs = std::filesystem;

void Write(const fs::path& path, const std::string& bytes, int64_t mtime) {
  fs::create_directories(path.parent_path());
  // The stream is opened in binary mode, so no bytes are translated. It is a temporary, so it is
  // flushed and closed at the end of this statement, before the modification time is set. Closing
  // it after SetModifiedTime could change the time again.
  std::ofstream(path, std::ios::binary) << bytes;
  SetModifiedTime(FromUtf8(path.string()), mtime);
}

// Appends v as four bytes, lowest first, which is how BMP stores its fields. For example, 54
// (0x36) becomes 36 00 00 00.
void Put32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

}  // namespace

std::string TinyPng() {
  static const unsigned char kPng[] = {
      0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00,
      0x04, 0x00, 0x00, 0x00, 0x04, 0x08, 0x02, 0x00, 0x00, 0x00, 0x26, 0x93, 0x09, 0x29, 0x00, 0x00, 0x00, 0x10, 0x49,
      0x44, 0x41, 0x54, 0x78, 0xda, 0x63, 0x30, 0x4e, 0x3b, 0x03, 0x47, 0x0c, 0xc4, 0x71, 0x00, 0x3a, 0xe2, 0x16, 0x51,
      0xef, 0xca, 0xed, 0x00, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
  return std::string(reinterpret_cast<const char*>(kPng), sizeof kPng);
}

std::string TinyBmp() {
  // 24 bits, 2 x 2, rows padded to 8 bytes.
  std::string s = "BM";
  // File size: a 14-byte file header, a 40-byte info header and 16 pixel bytes (two rows of 8), 70
  // in all.
  Put32(s, 14 + 40 + 16);
  Put32(s, 0);
  // Offset of the pixel data, directly after both headers.
  Put32(s, 14 + 40);
  Put32(s, 40);
  Put32(s, 2);
  Put32(s, 2);
  // Planes (1) go in the low 16 bits and bits per pixel (24) in the high 16, written as one
  // little-endian word.
  Put32(s, 1 | (24u << 16));
  Put32(s, 0);
  // Size of the pixel data, matching the two 8-byte rows written below.
  Put32(s, 16);
  Put32(s, 2835);
  Put32(s, 2835);
  Put32(s, 0);
  Put32(s, 0);
  // Each row is two 3-byte pixels (6 bytes) plus two zero bytes of padding. The explicit length 8
  // keeps the embedded zeros, which the C-string constructor would otherwise cut off.
  for (int row = 0; row < 2; ++row) s += std::string("\xcc\x66\x33\x33\x66\xcc\0\0", 8);
  return s;
}

MixedFolder WriteMixedFolder(const std::string& base) {
  MixedFolder m;
  m.site = base + "/Tarnwell.tmp/pagelift";
  m.folder = m.site + "/20231205/094107";
  const std::string png = TinyPng();
  const struct {
    const char* name;
    std::string bytes;
  } files[] = {
      {"photo 1.png", png},
      {"写真.jpg", png},
      {"<img src=x onerror=alert(1)>.png", png},
      {"a&b \"q\" 'x'.bmp", TinyBmp()},
      {"diagram.svg",
       "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"8\"><rect width=\"8\" height=\"8\" "
       "fill=\"#36c\"/></svg>\n"},
      {"Old Page.HTML", "<!DOCTYPE html>\n<p>old page</p>\n"},
      {"notes &lt;b&gt;.htm", "<!DOCTYPE html>\n<p>notes</p>\n"},
      {"javascript:alert(2).htm", "<!DOCTYPE html>\n<p>not a script</p>\n"},
      {"model.qmo", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"},
      {"cube.stl", "solid t\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\n"
                   "endloop\nendfacet\nendsolid t\n"},
      {"photo.jpeg", png},
      {"100% sure #1?.txt", "percent, hash and question mark\n"},
      {"日本語 ファイル.txt", "テキスト\n"},
      {"readme.txt", "read me\n"},
      {"\"><svg onload=alert(3)>.txt", "quote and markup\n"},
  };
  for (const auto& f : files) {
    Write(fs::path(m.folder) / f.name, f.bytes, kMixedFileTime);
    // Names are recorded in the order the files are written, which is the order of the table.
    m.names.push_back(f.name);
  }
  // Thumbnails put there by other means, named as the page looks for them.
  m.thumbnails = {
      "images/20231205/094107/photo_1.png.jpg",
      "images/20231205/094107/(img_src=x_onerror=alert(1)).png.jpg",
      "images/20231205/094107/100-_sure_-1_.txt.jpg",
  };
  // Only three of the files get thumbnails. They are written under the site root rather than the
  // upload folder, two seconds newer than the files.
  for (const std::string& t : m.thumbnails) Write(fs::path(m.site) / t, png, kMixedFileTime + 2);
  m.staleThumbnail = "images/20231205/094107/readme.txt.jpg";
  // This one is for readme.txt and is given a time a hundred seconds after the files, set apart
  // from the current thumbnails.
  Write(fs::path(m.site) / m.staleThumbnail, png, kMixedFileTime + 100);
  return m;
}

}  // namespace testsupport

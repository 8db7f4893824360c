// A folder of mixed files as an upload leaves it, for the index page tests
// and the browser check: pictures, pages, models and other files, with names
// holding blanks, non-ASCII characters and characters that mean something in
// HTML and in addresses, plus thumbnails placed in the site's "images" tree
// (one of them stale).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// Modification time of every fixture file (2023-12-05 09:00:00 UTC).
constexpr int64_t kMixedFileTime = 1701766800;

struct MixedFolder {
  std::string site;    // <base>/Tarnwell.tmp/pagelift: the site root
  std::string folder;  // <site>/20231205/094107: the upload folder
  std::vector<std::string> names;       // the files of the folder (UTF-8)
  std::vector<std::string> thumbnails;  // current thumbnails, relative to the site root
  std::string staleThumbnail;           // relative to the site root; removed when the page is built
};

// Writes the folder below base (UTF-8 path, made when missing).
MixedFolder WriteMixedFolder(const std::string& base);

// A 4 x 4 PNG picture, and a 2 x 2 BMP picture.
std::string TinyPng();
std::string TinyBmp();

}  // namespace testsupport

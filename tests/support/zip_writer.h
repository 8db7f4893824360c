// Small ZIP archives written byte by byte for tests, with every field a test
// may want to get wrong on purpose: names as raw bytes, the UTF-8 mark, the
// system and Unix mode (links, devices), declared sizes that lie, the
// encryption bit. Stored or deflated (zlib).
//
//   std::string zip = testsupport::MakeZip({testsupport::ZipFile("a.obj", "v 0 0 0\n")});
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

struct ZipItem {
  std::string name;            // as stored
  std::string data;
  bool deflate = false;
  bool utf8Mark = false;       // general purpose flag bit 11
  bool encrypted = false;      // flag bit 0 (the data is not really encrypted)
  uint8_t system = 3;          // 3 Unix, 0 DOS
  uint32_t unixMode = 0100644; // high half of the external attributes
  uint32_t dosAttributes = 0;  // low byte of the external attributes
  int64_t declaredSize = -1;   // the unpacked size both headers give; -1: the real one
  std::string deflated;        // when set, stored as the member's deflated bytes (data then gives the check only)
};

ZipItem ZipFile(const std::string& name, const std::string& data, bool deflate = false);
ZipItem ZipFolder(const std::string& name);          // name should end in '/'
ZipItem ZipLink(const std::string& name, const std::string& target);
ZipItem ZipSpecial(const std::string& name, uint32_t unixType);  // 0010000 FIFO, 0020000 char device, ...

// The whole archive.
std::string MakeZip(const std::vector<ZipItem>& items);

}  // namespace testsupport

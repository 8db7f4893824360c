// A ZIP archive read in process (libzip): its directory, checked entry by
// entry before anything is unpacked, and the unpacked bytes of one entry.
//
// Every entry name is turned into a relative path that stays inside the
// folder it is unpacked to, or marked unusable with the reason: absolute
// names, drive letters and ".." parts, links, devices, FIFOs and sockets and
// encrypted entries are never unpacked. Names without the UTF-8 mark are read
// as UTF-8 when they are valid UTF-8, else as code page 932 (what a Japanese
// Windows makes), else as code page 437. A file or folder name that code page
// 932 cannot hold gets one it can: each character it cannot hold becomes "_",
// and a name some other entry uses gets a number (".000" to ".999" before the
// extension); every entry below a renamed folder goes to the new folder.
//
//   ZipArchive zip(path);
//   if (!zip.IsOpen() || !zip.Refusal().empty()) ...     // unreadable, or a bomb
//   for (size_t i = 0; i < zip.Entries().size(); ++i) zip.Unpack(i, sink);
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "lib/text/text.h"

// What one extraction may unpack. Tests lower them.
struct ZipLimits {
  uint64_t minTotalBytes = uint64_t{4} << 30;  // the total may always reach this
  uint64_t sizeRatio = 100;                    // ... or this many times the archive's size
  uint64_t maxEntries = 100000;
  uint32_t toolSeconds = 120;                  // an extraction tool is ended after this
};
const ZipLimits& GetZipLimits();
// Returns the limits in force before.
ZipLimits SetZipLimits(const ZipLimits& limits);
// The most an archive of this size may unpack to: the larger of the two limits.
uint64_t UnpackedSizeLimit(uint64_t archiveSize, const ZipLimits& limits);

enum class ZipEntryKind { kFile, kFolder, kLink, kSpecial };

struct ZipEntry {
  Text path;            // relative, '/' between parts, code page 932; empty when unusable
  std::string shown;    // the name as stored, as UTF-8, for messages
  const char* refusal = nullptr;  // why it is unusable
  ZipEntryKind kind = ZipEntryKind::kFile;
  uint64_t size = 0;    // declared unpacked size
  bool plainName = false;  // ASCII or marked UTF-8, no backslash: every tool names it as we do
  bool renamed = false;    // path is not the stored name: code page 932 cannot hold that
};

// A file or folder name that code page 932 cannot hold and the one it is
// unpacked under, both with '/' between parts and after a folder.
struct ZipRename {
  std::string shown;  // as stored, as UTF-8
  Text path;          // code page 932
};

class ZipArchive {
 public:
  // Reads the directory; IsOpen() is false when it cannot be read.
  explicit ZipArchive(const Text& path, const ZipLimits& limits = GetZipLimits());
  ~ZipArchive();
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;

  bool IsOpen() const { return zip_ != nullptr; }
  // Why the archive as a whole may not be unpacked (too many entries, a
  // declared total above the limit); empty when it may.
  const Text& Refusal() const { return refusal_; }
  const std::vector<ZipEntry>& Entries() const { return entries_; }
  // Each name given in place of one code page 932 cannot hold, once, in
  // directory order (a folder before what lies in it).
  const std::vector<ZipRename>& Renamed() const { return renamed_; }
  uint64_t ArchiveSize() const { return archiveSize_; }
  uint64_t DeclaredBytes() const { return declaredBytes_; }
  // Every entry usable, plainly named and under its own name, none
  // encrypted: an outside tool unpacks exactly what this reader would.
  bool SafeForTools() const;

  enum class UnpackResult { kDone, kBroken, kStopped };
  // Hands the entry's unpacked bytes to sink in pieces; kBroken when the data
  // cannot be read or fails its check, kStopped when sink returned false.
  UnpackResult Unpack(size_t index, const std::function<bool(const char* data, size_t size)>& sink);

 private:
  void ReadDirectory(const ZipLimits& limits);
  // Paths for the entries whose (relative, UTF-8) names code page 932 cannot hold.
  void GiveHoldableNames(const std::vector<std::pair<size_t, std::string>>& unholdable);

  struct zip* zip_ = nullptr;
  std::vector<ZipEntry> entries_;
  std::vector<ZipRename> renamed_;
  Text refusal_;
  uint64_t archiveSize_ = 0;
  uint64_t declaredBytes_ = 0;
  bool encrypted_ = false;
};

// The relative path an entry name (UTF-8) may be unpacked to, '/' between
// parts, "." and empty parts dropped; false (with the reason) for an empty,
// absolute, drive-letter or ".." name.
bool SafeEntryPath(const std::string& utf8Name, std::string& path, const char*& refusal);
// The name as UTF-8: the stored bytes when libzip's strict reading agrees with
// them (ASCII, marked UTF-8, a UTF-8 extra field), else valid UTF-8 as it is,
// else code page 932, else the strict code page 437 reading.
std::string EntryNameUtf8(const std::string& raw, const std::string& strict);

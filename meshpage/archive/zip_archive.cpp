/*
 * Reads a ZIP directory through libzip and decides, before any byte is unpacked, where each entry
 * may go. The constructor opens the file, and ReadDirectory classifies and names every entry and
 * checks the entry count and declared total against the limits. GiveHoldableNames then finds code
 * page 932 names for safe paths that code page cannot hold. Unpack streams one entry's bytes to a
 * caller's sink. The limits in force live in one static, changed only through SetZipLimits.
 */
#include "meshpage/archive/zip_archive.h"

#include <zip.h>

#include <cstdio>
#include <map>
#include <set>

#include "meshpage/archive/convert_folder.h"
#include "platform/fs.h"
#include "platform/text_codec.h"

namespace {

ZipLimits& Limits() {
  static ZipLimits limits;
  return limits;
}

// Unix file types in the high half of a ZIP entry's external attributes.
constexpr uint32_t kUnixTypeMask = 0170000;
constexpr uint32_t kUnixFolder = 0040000;
constexpr uint32_t kUnixFile = 0100000;
constexpr uint32_t kUnixLink = 0120000;
// The DOS folder attribute in the low byte.
constexpr uint32_t kDosFolder = 0x10;

bool IsAscii(const std::string& s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

// A name libzip gives as a C string; empty for none.
std::string NameOf(zip_t* zip, zip_uint64_t index, zip_flags_t flags) {
  const char* name = zip_get_name(zip, index, flags);
  return name ? std::string(name) : std::string();
}

ZipEntryKind KindOf(zip_t* zip, zip_uint64_t index, const std::string& name) {
  const bool folderName = !name.empty() && (name.back() == '/' || name.back() == '\\');
  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  // Unix type bits are the high 16 bits; when all of them are zero, or a failed call leaves
  // attributes at 0, the name and the DOS bit below decide.
  if (zip_file_get_external_attributes(zip, index, 0, &system, &attributes) == 0 && system == ZIP_OPSYS_UNIX &&
      (attributes >> 16) != 0) {
    switch ((attributes >> 16) & kUnixTypeMask) {
      case kUnixFolder:
        return ZipEntryKind::kFolder;
      case kUnixFile:
      // Type 0 means no type was stored, so a trailing separator still makes a folder.
      case 0:
        return folderName ? ZipEntryKind::kFolder : ZipEntryKind::kFile;
      case kUnixLink:
        return ZipEntryKind::kLink;
      default:
        return ZipEntryKind::kSpecial;
    }
  }
  return folderName || (attributes & kDosFolder) ? ZipEntryKind::kFolder : ZipEntryKind::kFile;
}

}  // namespace

const ZipLimits& GetZipLimits() { return Limits(); }

ZipLimits SetZipLimits(const ZipLimits& limits) {
  const ZipLimits previous = Limits();
  Limits() = limits;
  return previous;
}

uint64_t UnpackedSizeLimit(uint64_t archiveSize, const ZipLimits& limits) {
  // Saturates instead of wrapping when archiveSize times sizeRatio would overflow. Example: a 10
  // MiB archive at ratio 100 allows 1000 MiB, which is below the 4 GiB default minimum, so 4 GiB
  // is returned; ratio 0 leaves minTotalBytes alone.
  const uint64_t byRatio =
      limits.sizeRatio != 0 && archiveSize > UINT64_MAX / limits.sizeRatio ? UINT64_MAX : archiveSize * limits.sizeRatio;
  return byRatio > limits.minTotalBytes ? byRatio : limits.minTotalBytes;
}

bool SafeEntryPath(const std::string& utf8Name, std::string& path, const char*& refusal) {
  path.clear();
  refusal = nullptr;
  std::string name = utf8Name;
  // Backslashes become slashes first, so "..\x" and "C:\x" are refused like their slash forms.
  for (char& c : name)
    if (c == '\\') c = '/';
  if (name.empty()) {
    refusal = "empty name";
  } else if (name[0] == '/') {
    refusal = "absolute path";
  } else if (name.size() >= 2 && name[1] == ':') {
    refusal = "drive letter";
  }
  if (refusal) return false;
  size_t start = 0;
  // The <= reads the part after the last slash; empty and "." parts are dropped, so "a/./b//c/"
  // gives "a/b/c".
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    const std::string part = name.substr(start, end - start);
    // Any ".." part refuses the whole name, even "a/../b", which would stay inside.
    if (part == "..") {
      refusal = "\"..\" in the path";
      path.clear();
      return false;
    }
    if (!part.empty() && part != ".") path += (path.empty() ? "" : "/") + part;
    start = end + 1;
  }
  // A name like "./" or "././" cleans to nothing and is refused here.
  if (path.empty()) {
    refusal = "empty name";
    return false;
  }
  return true;
}

std::string EntryNameUtf8(const std::string& raw, const std::string& strict) {
  // Equal readings mean libzip already decoded the name plainly; otherwise UTF-8, exact code page
  // 932 and lastly libzip's strict reading are tried in turn.
  if (raw == strict || IsAscii(raw)) return raw;
  if (plat::IsValidUtf8(raw)) return raw;
  std::string utf8;
  if (plat::Cp932ToUtf8Exact(raw, utf8)) return utf8;
  return strict;
}

ZipArchive::ZipArchive(const Text& path, const ZipLimits& limits) {
  std::FILE* file = plat::OpenFile(plat::OsPath(path), "rb");
  if (!file) return;
  int64_t size = 0;
  if (plat::OpenFileSize(file, size) != 0) {
    std::fclose(file);
    return;
  }
  archiveSize_ = size > 0 ? static_cast<uint64_t>(size) : 0;
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_filep_create(file, 0, -1, &error);
  if (!source) {
    std::fclose(file);
  } else {
    // On success the archive owns the source, and with it the file, both freed by zip_discard in
    // the destructor.
    zip_ = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!zip_) zip_source_free(source);  // closes the file
  }
  zip_error_fini(&error);
  if (zip_) ReadDirectory(limits);
}

ZipArchive::~ZipArchive() {
  if (zip_) zip_discard(zip_);
}

void ZipArchive::ReadDirectory(const ZipLimits& limits) {
  const zip_int64_t count = zip_get_num_entries(zip_, 0);
  if (count < 0) {
    zip_discard(zip_);
    zip_ = nullptr;
    return;
  }
  // This is checked before entries_ is filled, so an archive with too many entries has a refusal
  // and no entries.
  if (static_cast<uint64_t>(count) > limits.maxEntries) {
    refusal_ = "more than " + std::to_string(limits.maxEntries) + " entries (" + std::to_string(count) + ")";
    return;
  }
  entries_.resize(static_cast<size_t>(count));
  std::vector<std::pair<size_t, std::string>> unholdable;
  for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
    ZipEntry& e = entries_[i];
    // Raw keeps the stored bytes and strict keeps libzip's decoded form; their equality marks a
    // plain name.
    const std::string raw = NameOf(zip_, i, ZIP_FL_ENC_RAW);
    const std::string strict = NameOf(zip_, i, ZIP_FL_ENC_STRICT);
    e.shown = EntryNameUtf8(raw, strict);
    // A backslash is a separator here, but part of the name for a tool reading a Unix archive.
    e.plainName = raw == strict && raw.find('\\') == std::string::npos;
    e.kind = KindOf(zip_, i, raw);
    zip_stat_t st;
    zip_stat_init(&st);
    // An entry whose stat fails keeps its name and kind but gets no path, no size and no share of
    // the declared total.
    if (zip_stat_index(zip_, i, 0, &st) != 0) {
      e.refusal = "unreadable entry";
      continue;
    }
    if (st.valid & ZIP_STAT_SIZE) e.size = st.size;
    const bool encrypted = (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE;
    encrypted_ = encrypted_ || encrypted;
    // Folders are left out; the sum saturates at UINT64_MAX, so an overflowing total is still
    // refused below.
    if (e.kind != ZipEntryKind::kFolder)
      declaredBytes_ = e.size > UINT64_MAX - declaredBytes_ ? UINT64_MAX : declaredBytes_ + e.size;

    std::string relative;
    std::string cp932;
    if (e.kind == ZipEntryKind::kLink) {
      e.refusal = "link";
    } else if (e.kind == ZipEntryKind::kSpecial) {
      e.refusal = "device, FIFO or socket";
    } else if (encrypted) {
      e.refusal = "encrypted";
    } else if (!SafeEntryPath(e.shown, relative, e.refusal)) {
      // refusal set
    } else if (!plat::Utf8ToCp932Exact(relative, cp932)) {
      // These are set aside and named after the loop, once every holdable path is known.
      unholdable.emplace_back(static_cast<size_t>(i), relative);
    } else {
      e.path = cp932;
    }
  }
  if (!unholdable.empty()) GiveHoldableNames(unholdable);
  const uint64_t limit = UnpackedSizeLimit(archiveSize_, limits);
  if (declaredBytes_ > limit)
    refusal_ = "declares " + std::to_string(declaredBytes_) + " unpacked bytes, more than " + std::to_string(limit);
}

void ZipArchive::GiveHoldableNames(const std::vector<std::pair<size_t, std::string>>& unholdable) {
  // Every path the other entries use, and each folder on the way to it.
  std::set<Text> taken;
  // Each path and every folder prefix of it is taken: "a/b/c.obj" takes "a", "a/b" and
  // "a/b/c.obj".
  for (const ZipEntry& e : entries_) {
    if (e.path.empty()) continue;
    // '/' is never a trail byte of code page 932.
    for (size_t k = e.path.find('/'); k != Text::npos; k = e.path.find('/', k + 1)) taken.insert(e.path.substr(0, k));
    taken.insert(e.path);
  }
  // What each stored name (a folder or the whole path) became; empty when no free name was left.
  std::map<std::string, Text> given;
  // Where the numbering of a wanted name goes on.
  std::map<Text, int> next;
  // Entries are handled in directory order, so a folder's new name, kept in given, is reused for
  // every later entry stored under that folder.
  for (const auto& [index, relative] : unholdable) {
    ZipEntry& e = entries_[index];
    e.renamed = true;
    std::string stored;
    Text path;
    for (size_t start = 0; start <= relative.size();) {
      size_t end = relative.find('/', start);
      if (end == std::string::npos) end = relative.size();
      const std::string part = relative.substr(start, end - start);
      const bool folder = end < relative.size() || e.kind == ZipEntryKind::kFolder;
      stored += (stored.empty() ? "" : "/") + part;
      start = end + 1;
      auto it = given.find(stored);
      if (it == given.end()) {
        std::string exact;
        Text name;
        if (plat::Utf8ToCp932Exact(stored, exact)) {
          name = exact;  // a folder under its own name, shared with the other entries in it
        } else {
          // Unholdable characters become '_', the part goes under its parent's given path, and
          // numbering resumes at next[wanted] to skip numbers already tried.
          const Text held = plat::Utf16ToCp932(plat::Utf8ToUtf16(part), '_');
          const Text wanted = path.empty() ? held : path + "/" + held;
          name = MakeUniqueName(wanted, [&](const Text& p) { return taken.count(p) > 0; }, &next[wanted]);
          // A name of its own that only lies in a renamed folder is said with the folder.
          if (!name.empty() && (name != wanted || !plat::Utf8ToCp932Exact(part, exact)))
            renamed_.push_back({stored + (folder ? "/" : ""), name + (folder ? "/" : "")});
        }
        if (!name.empty()) taken.insert(name);
        // An empty name is still recorded in given, so later entries under that folder are refused
        // without searching again.
        it = given.emplace(stored, name).first;
      }
      path = it->second;
      if (path.empty()) break;
    }
    if (path.empty())
      e.refusal = "no free name that code page 932 can hold";
    else
      e.path = path;
  }
}

bool ZipArchive::SafeForTools() const {
  if (!IsOpen() || !refusal_.empty() || encrypted_) return false;
  for (const ZipEntry& e : entries_)
    if (e.path.empty() || !e.plainName || e.renamed) return false;
  return true;
}

ZipArchive::UnpackResult ZipArchive::Unpack(size_t index, const std::function<bool(const char*, size_t)>& sink) {
  if (!zip_ || index >= entries_.size()) return UnpackResult::kBroken;
  zip_file_t* file = zip_fopen_index(zip_, index, 0);
  if (!file) return UnpackResult::kBroken;
  std::vector<char> buffer(64 * 1024);
  UnpackResult result = UnpackResult::kDone;
  for (;;) {
    const zip_int64_t n = zip_fread(file, buffer.data(), buffer.size());
    if (n < 0) {
      result = UnpackResult::kBroken;
      break;
    }
    if (n == 0) break;
    if (!sink(buffer.data(), static_cast<size_t>(n))) {
      result = UnpackResult::kStopped;
      break;
    }
  }
  // A failing zip_fclose turns only kDone into kBroken; kStopped is kept.
  if (zip_fclose(file) != 0 && result == UnpackResult::kDone) result = UnpackResult::kBroken;
  return result;
}

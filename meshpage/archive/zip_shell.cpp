#include "meshpage/archive/zip_shell.h"

#include <cstdio>
#include <memory>

#include "lib/files/file_ops.h"
#include "lib/files/file_records.h"
#include "lib/files/paths.h"
#include "lib/folders/fresh_names.h"
#include "lib/log/tell_user.h"
#include "lib/messages/message_base.h"
#include "lib/text/encoding.h"
#include "meshpage/archive/archive_report.h"
#include "meshpage/archive/unpack_budget.h"
#include "meshpage/archive/zip_archive.h"
#include "platform/file_tree.h"
#include "platform/fs.h"
#include "platform/signal_cleanup.h"
#include "platform/text_codec.h"

namespace {

// "<archive>: \"<entry as stored>\" " in front of what the user is told about
// an entry; bytes of a marked name that are no UTF-8 become U+FFFD.
std::string EntryLine(const Text& archive, const std::string& shown) {
  return TextToUtf8(archive) + ": \"" + plat::Utf16ToUtf8(plat::Utf8ToUtf16(shown)) + "\" ";
}

// An archive that may be unpacked: open, and within the unpacking budget.
bool Unpackable(const Text& archive, const ZipArchive& zip) {
  if (!zip.IsOpen()) {
    ReportZip("not a readable ZIP archive", archive);
    return false;
  }
  if (!zip.Refusal().empty()) {
    StopUnpacking(archive, zip.Refusal());
    return false;
  }
  return true;
}

// A member being written, held for the signal handlers (signal_cleanup.h)
// for the life of the object.
class HeldMember {
 public:
  explicit HeldMember(const std::string& path) : slot_(plat::HoldTemporaryPath(path)) {}
  ~HeldMember() { plat::ReleaseTemporaryPath(slot_); }
  HeldMember(const HeldMember&) = delete;
  HeldMember& operator=(const HeldMember&) = delete;

 private:
  int slot_;
};

// Unpacks the entries into target, a folder this run made.
bool UnpackEntries(const Text& archive, ZipArchive& zip, const ZipLimits& room, const Text& target) {
  const std::string osTarget = plat::OsPath(target);
  for (const ZipRename& r : zip.Renamed())
    TellUserUtf8("meshpage", EntryLine(archive, r.shown) + "unpacked as \"" + TextToUtf8(r.path) +
                 "\" (code page 932 cannot hold the name)");

  const uint64_t limit = UnpackedSizeLimit(zip.ArchiveSize(), room);
  uint64_t total = 0;
  const std::vector<ZipEntry>& entries = zip.Entries();
  std::unique_ptr<MessageBase> meter = MakeMeter("ExtractZip ...", static_cast<uint32_t>(entries.size()));
  Text madeFolder = target;  // the folder made last, not made again for its next file
  for (size_t i = 0; i < entries.size(); ++i) {
    meter->Step();
    const ZipEntry& e = entries[i];
    if (e.path.empty()) {
      ReportZip(Text("entry left out (") + e.refusal + ")", FromUtf8(e.shown));
      TellUserUtf8("meshpage", EntryLine(archive, e.shown) + "left out (" + e.refusal + ")");
      continue;
    }
    const Text path = target + kPathSep + e.path;
    if (e.kind == ZipEntryKind::kFolder) {
      // Not checked: CreateFolder logs the level it cannot make, and the
      // files of the folder are left out on their own folder below.
      (void)CreateFolder(path);
      continue;
    }
    const Text folder = GetFolder(path);
    if (folder != madeFolder && !CreateFolder(folder)) {
      TellUserUtf8("meshpage", EntryLine(archive, e.shown) + "left out (no folder for it)");
      continue;
    }
    madeFolder = folder;
    // Held from before it exists until it is whole or removed: a signal
    // meanwhile removes the half-written member.
    const std::string osPath = plat::OsPath(path);
    const HeldMember held(osPath);
    // "x": a name that exists already (the same entry twice) is not written over.
    std::FILE* out = plat::OpenFile(osPath, "wbx");
    if (!out) {
      ReportZip("cannot write", path);
      TellUserUtf8("meshpage", EntryLine(archive, e.shown) + "left out (cannot be written)");
      continue;
    }
    bool tooBig = false;
    bool writeFailed = false;
    const ZipArchive::UnpackResult r = zip.Unpack(i, [&](const char* data, size_t size) {
      total += size;
      if (total > limit) return !(tooBig = true);
      if (std::fwrite(data, 1, size, out) != size) return !(writeFailed = true);
      return true;
    });
    if (std::fclose(out) != 0) writeFailed = true;
    if (tooBig) {
      plat::RemoveTree(osTarget);
      StopUnpacking(archive, "unpacks to more than " + std::to_string(limit) + " bytes");
      return false;
    }
    if (r != ZipArchive::UnpackResult::kDone || writeFailed) {
      RemoveFile(path);
      ReportZip(writeFailed ? "cannot write" : "damaged entry left out", path);
      TellUserUtf8("meshpage",
                   EntryLine(archive, e.shown) + (writeFailed ? "left out (cannot be written)" : "left out (damaged)"));
    }
  }
  // Folders the names imply count as entries too, as they do for a tool.
  const plat::TreeCount count = plat::CountTree(osTarget);
  if (ExceedsRoom(count, room)) {
    plat::RemoveTree(osTarget);
    StopUnpacking(archive, "unpacks to more than " + std::to_string(limit) + " bytes or " +
                               std::to_string(room.maxEntries) + " entries");
    return false;
  }
  ChargeUnpacked(count);
  return true;
}

}  // namespace

bool ExtractZipInto(const Text& archive, const Text& folder) {
  if (!F_Stat(archive).IsFile()) return false;
  const ZipLimits room = UnpackRoom(archive);
  ZipArchive zip(archive, room);
  return Unpackable(archive, zip) && UnpackEntries(archive, zip, room, folder);
}

bool ExtractZipByShell(const Text& archive, const Text& target) {
  // Taken here, failing when it exists: nothing below it was put there by anyone else.
  if (!CreateFolder(GetFolder(target)) || TakeName(target, FreshKind::kFolder) != 0) {
    ReportZip("cannot make a new folder", target);
    return false;
  }
  if (ExtractZipInto(archive, target)) return true;
  // Only when nothing is in it: what was unpacked is removed where unpacking stopped.
  (void)plat::RemoveFolder(plat::OsPath(target));
  return false;
}

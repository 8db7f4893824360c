#include "meshpage/archive/zip_shell.h"

#include <cstdio>
#include <memory>

#include "lib/files/file_ops.h"
#include "lib/files/file_records.h"
#include "lib/files/paths.h"
#include "lib/log_sink/log_sink.h"
#include "lib/messages/message_base.h"
#include "lib/text/encoding.h"
#include "meshpage/archive/zip_archive.h"
#include "platform/file_tree.h"
#include "platform/fs.h"

namespace {

void Report(const Text& what, const Text& name) { DumpLine("ExtractZip   " + what + "   " + name); }

}  // namespace

bool ExtractZipByShell(const Text& archive, const Text& target) {
  if (!F_Stat(archive).IsFile()) return false;
  ZipArchive zip(archive);
  if (!zip.IsOpen()) {
    Report("not a readable ZIP archive", archive);
    return false;
  }
  if (!zip.Refusal().empty()) {
    Report(zip.Refusal(), archive);
    return false;
  }
  const std::string osTarget = plat::OsPath(target);
  if (!CreateFolder(GetFolder(target)) || plat::MakeFolder(osTarget) != 0) {
    Report("cannot make a new folder", target);
    return false;
  }

  const uint64_t limit = UnpackedSizeLimit(zip.ArchiveSize(), GetZipLimits());
  uint64_t total = 0;
  const std::vector<ZipEntry>& entries = zip.Entries();
  std::unique_ptr<MessageBase> meter = MakeMeter("ExtractZip ...", static_cast<uint32_t>(entries.size()));
  Text madeFolder = target;  // the folder made last, not made again for its next file
  for (size_t i = 0; i < entries.size(); ++i) {
    meter->Step();
    const ZipEntry& e = entries[i];
    if (e.path.empty()) {
      Report(Text("entry left out (") + e.refusal + ")", FromUtf8(e.shown));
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
    if (folder != madeFolder && !CreateFolder(folder)) continue;
    madeFolder = folder;
    // "x": a name that exists already (the same entry twice) is not written over.
    std::FILE* out = plat::OpenFile(plat::OsPath(path), "wbx");
    if (!out) {
      Report("cannot write", path);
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
      Report("unpacks to more than " + std::to_string(limit) + " bytes", archive);
      return false;
    }
    if (r != ZipArchive::UnpackResult::kDone || writeFailed) {
      RemoveFile(path);
      Report(writeFailed ? "cannot write" : "damaged entry left out", path);
    }
  }
  return true;
}

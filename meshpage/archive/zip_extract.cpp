#include "meshpage/archive/zip_extract.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string_view>

#include "lib/files/file_ops.h"
#include "lib/files/file_records.h"
#include "lib/files/paths.h"
#include "lib/folders/folders.h"
#include "lib/log/tell_user.h"
#include "lib/log_sink/log_sink.h"
#include "lib/messages/message_base.h"
#include "lib/text/encoding.h"
#include "lib/text/strings.h"
#include "meshpage/archive/archive_report.h"
#include "meshpage/archive/convert_folder.h"
#include "meshpage/archive/unpack_budget.h"
#include "meshpage/archive/zip_archive.h"
#include "meshpage/archive/zip_shell.h"
#include "meshpage/io/content_tests.h"
#include "meshpage/io/no_model_notes.h"
#include "meshpage/io/referenced_files.h"
#include "platform/file_tree.h"
#include "platform/folder_holds.h"
#include "platform/fs.h"
#include "platform/process.h"

namespace {

// How often a running tool's output is measured.
constexpr uint32_t kWatchMs = 200;

// The archive's file name, or the time when the path has none.
Text ArchiveName(const Text& archive) {
  const Text name = GetFileName(archive);
  return name.empty() ? FormatNow("%H%M%S") : name;
}

// An OS path a tool cannot take for an option.
std::string ToolPath(const Text& path) {
  const std::string os = plat::OsPath(path);
  return !os.empty() && os[0] != '/' ? "./" + os : os;
}

// The marker of a staging folder: "." + its name + kUnpackMarker, beside it.
constexpr std::string_view kUnpackMarker = ".unpacking";

std::string UnpackMarker(const std::string& staging) {
  return plat::DirName(staging) + "/." + plat::BaseName(staging) + std::string(kUnpackMarker);
}

// The staging folder with what a tool left in it, then its marker.
void RemoveStaging(const Text& staging) {
  const std::string os = plat::OsPath(staging);
  plat::RemoveTree(os);
  (void)plat::RemoveFile(UnpackMarker(os));
}

}  // namespace

Text ExtractZip(const Text& archive) {
  ModelSource source(archive);
  return ExtractZip(source);
}

Text ExtractZip(ModelSource& source) {
  if (!IsZipFile(source)) return Text();
  const Text& archive = source.Path();
  if (UnpackingStopped()) {
    ReportZip("not unpacked: unpacking stopped for this model file", archive);
    return Text();
  }
  bool toolsMay = false;
  {
    const ZipArchive zip(archive, UnpackRoom(archive));
    if (!zip.IsOpen()) {
      ReportZip("not a readable ZIP archive", archive);
      return Text();
    }
    if (!zip.Refusal().empty()) {
      StopUnpacking(archive, zip.Refusal());
      return Text();
    }
    toolsMay = zip.SafeForTools() && ToolsTakeName(archive);
  }
  // Taken now, before either way unpacks: the folder is this run's alone.
  const FreshName target =
      TakeFreshFolder(AddSeparator(GetWorkFolder()) + "zip_func/" + ArchiveName(archive), archive + " not unpacked");
  if (target.path.empty()) {
    ReportZip("no free folder name", archive);
    NoteWhyNoModel(target.error == EEXIST ? "every folder name to unpack it into is in use"
                                          : "no folder to unpack it into can be made");
    return Text();
  }
  if (!toolsMay) ReportZip("unpacked in process (entries or name not for the tools)", archive);
  ToolResult r = ToolResult::kFailed;
  if (toolsMay) r = ExtractZipByTools(archive, target.path);
  if (r == ToolResult::kDone) return target.path;
  if (r == ToolResult::kFailed && ExtractZipInto(archive, target.path)) return target.path;
  // Only when nothing is in it: it is given up, not emptied.
  (void)plat::RemoveFolder(plat::OsPath(target.path));
  return Text();
}

ToolResult ExtractZipByTools(const Text& archive, const Text& target) {
  // The lines name the folder the files end up in, not the staging folder.
  for (const Text& line : UnzipCommandLines(archive, target)) PrintUtf8(stderr, UserText(line) + "\n");
  Text staging;
  const ToolResult r = ExtractToTemp(archive, staging);
  if (r != ToolResult::kDone) return r;
  CopyFolderFiles(staging, target);
  // Only emptied folders (and names the program cannot hold) are left there.
  RemoveStaging(staging);
  ChargeUnpacked(plat::CountTree(plat::OsPath(target)));
  return ToolResult::kDone;
}

ToolResult ExtractToTemp(const Text& archive, Text& staging) {
  staging.clear();
  if (!IsZipFile(archive)) return ToolResult::kFailed;
  // A folder taken here and now: nothing in it was put there by anyone else.
  const Text folder =
      TakeFreshFolder(AddSeparator(GetWorkFolder()) + ArchiveName(archive), archive + " unpacked without a tool").path;
  if (folder.empty()) {
    ReportZip("no new staging folder", archive);
    return ToolResult::kFailed;
  }
  // Marked while the tool unpacks, so that what an interrupted run leaves is
  // removed by the next (SweepUnpackLeftovers); only a folder this run holds,
  // which no sweep takes while the run lives.
  const std::string osFolder = plat::OsPath(folder);
  if (plat::HoldsFolder(osFolder)) {
    int error = 0;
    std::FILE* marker = plat::OpenFile(UnpackMarker(osFolder), "wb", &error);
    if (!marker || std::fclose(marker) != 0) DumpLine("unpack marker not made: " + folder);
  }
  const ToolResult r = RunUnzipTools(archive, folder);
  if (r == ToolResult::kDone)
    staging = folder;
  else
    RemoveStaging(folder);
  return r;
}

ToolResult RunUnzipTools(const Text& archive, const Text& folder) {
  const Text tool = IsCommandAvailable("unzip") ? Text("unzip") : IsCommandAvailable("7z") ? Text("7z") : Text();
  if (tool.empty()) return ToolResult::kFailed;

  const ZipLimits room = UnpackRoom(archive);
  const std::string osFolder = plat::OsPath(folder);
  const plat::ToolOutcome o =
      plat::RunTool(ToolArguments(tool, archive, folder), room.toolSeconds * 1000,
                    [&] { return !ExceedsRoom(plat::CountTree(osFolder), room); }, kWatchMs);
  if (o.startError != 0) {
    ReportZip(tool + " could not be started", archive);
    return ToolResult::kFailed;
  }
  // Links, devices and FIFOs a tool made are never used; the rest may be read and moved.
  plat::KeepFilesAndFolders(osFolder);
  if (o.stopped || ExceedsRoom(plat::CountTree(osFolder), room)) {
    StopUnpacking(archive, "unpacks to more than " + std::to_string(UnpackedSizeLimit(0, room)) + " bytes or " +
                               std::to_string(room.maxEntries) + " entries");
    return ToolResult::kStopped;
  }
  // A tool ended at its time limit failed like any other: the in-process way, with its own size check, tries.
  if (o.timedOut) {
    ReportZip(tool + " ran past " + std::to_string(room.toolSeconds) + " seconds", archive);
    return ToolResult::kFailed;
  }
  if (!o.exited || o.exitCode != 0) {
    const Text how = o.exited    ? " ended with exit code " + std::to_string(o.exitCode)
                     : o.unknown ? Text(" ended, how is not known (its status was lost)")
                                 : Text(" was killed");
    ReportZip(tool + how, archive);
    return ToolResult::kFailed;
  }
  return ToolResult::kDone;
}

bool IsCommandAvailable(const Text& tool) { return !FindOnPath(tool).empty(); }

TextList UnzipCommandLines(const Text& archive, const Text& folder) {
  const Text qa = Quote(archive, '"');
  const Text qf = Quote(folder, '"');
  return {"unzip   " + qa + "   -d " + qf, "7z x " + qa + " -y -o" + qf};
}

std::vector<std::string> ToolArguments(const Text& tool, const Text& archive, const Text& folder) {
  const std::string a = ToolPath(archive);
  const std::string f = ToolPath(folder);
  // Never a question: overwrite, quiet; 7z's output and progress lines off ("--" ends its options).
  if (tool == "unzip") return {"unzip", "-o", "-qq", a, "-d", f};
  return {"7z", "x", "-y", "-bso0", "-bsp0", "-o" + f, "--", a};
}

bool ToolsTakeName(const Text& archive) { return plat::OsPath(archive).find_first_of("*?[]") == std::string::npos; }

void SweepUnpackLeftovers() {
  std::string work = plat::OsPath(GetWorkFolderPath());
  while (work.size() > 1 && work.back() == '/') work.pop_back();
  std::vector<plat::DirEntry> entries;
  if (work.empty() || plat::ListFolder(work, entries) != 0) return;
  for (const plat::DirEntry& e : entries) {
    const std::string& name = e.name;
    if (e.isFolder || name.size() <= 1 + kUnpackMarker.size() || name[0] != '.' ||
        name.compare(name.size() - kUnpackMarker.size(), kUnpackMarker.size(), kUnpackMarker) != 0)
      continue;
    const std::string staging = name.substr(1, name.size() - 1 - kUnpackMarker.size());
    // Never the work folder or the folder above it.
    if (staging == "." || staging == "..") continue;
    if (plat::RemoveTreeUnlessHeld(work + "/" + staging, work + "/" + name) == 0)
      DumpLine("left by an interrupted unpacking, removed: " + FromUtf8(work + "/" + staging));
  }
}

bool CopyFolderFiles(const Text& source, const Text& target) {
  if (source.empty() || target.empty()) return false;
  Text base = RemoveSeparator(source);
  // Every file: Windows' "*.*" also matches names without a dot.
  Text pattern = "*";
  const Text to = RemoveSeparator(target);
  if (!FolderExists(base)) {
    pattern = GetFileName(base);
    base = GetFolder(base);
  }
  if (base == to || !FileExists(base, false)) return false;
  const TextList files = EnumerateFiles(base, pattern);
  std::unique_ptr<MessageBase> meter = MakeMeter("Move files ...", static_cast<uint32_t>(files.size()));
  for (const Text& file : files) {
    meter->Step();
    if (file.compare(0, base.size(), base) != 0) continue;
    const Text destination = to + file.substr(base.size());
    // Not checked: the move and the copy below fail and say so.
    (void)CreateFolder(GetFolder(destination));
    if (plat::MoveFile(plat::OsPath(file), plat::OsPath(destination)) == 0) continue;
    if (CopyFileTo(file, destination, false))
      RemoveFile(file);
    else
      ReportZip("cannot move", file);
  }
  return true;
}

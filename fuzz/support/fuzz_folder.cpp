/*
 * Gives a fuzz target a private folder tree made with mkdtemp under $TMPDIR (or /tmp) and points
 * the environment's home, temp, document and registry variables into it. Clear rebuilds the four
 * subfolders empty and drops the registry file, so Fresh lets each input start from nothing before
 * Write and WriteAt add files. Folder holds one instance per process, whose destructor removes the
 * whole tree at exit.
 */
#include "fuzz/support/fuzz_folder.h"

#include "fuzz/support/fuzz_input.h"
#include "platform/clock.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace fuzzsupport {

namespace {

// Every file-system failure aborts, so libFuzzer reports it as a finding instead of going on with
// a half-made folder.
[[noreturn]] void Fail(const char* what, const std::string& path) {
  std::fprintf(stderr, "fuzz folder: cannot %s %s\n", what, path.c_str());
  std::abort();
}

void MakeFolder(const std::string& path) {
  if (mkdir(path.c_str(), 0700) != 0) Fail("create", path);
}

void SetEnv(const char* name, const std::string& value) {
  if (setenv(name, value.c_str(), 1) != 0) Fail("set the variable for", value);
}

}  // namespace

FuzzFolder::FuzzFolder() {
  const char* base = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset; mkdtemp fills in the XXXXXX in place, hence the writable
  // buffer.
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/tw-fuzz-XXXXXX";
  if (!mkdtemp(pattern.data())) Fail("create", pattern);
  root_ = pattern;
  work_ = root_ + "/work";
  tmp_ = root_ + "/tmp";
  home_ = root_ + "/home";
  docs_ = root_ + "/docs";
  registry_ = root_ + "/registry.reg";
  SetEnv("TMPDIR", tmp_);
  SetEnv("HOME", home_);
  SetEnv("XDG_CONFIG_HOME", home_ + "/.config");
  SetEnv("XDG_DATA_HOME", home_ + "/.local/share");
  SetEnv("TARNWELL_COMMON_DOCUMENTS", docs_);
  SetEnv("TARNWELL_REGISTRY_FILE", registry_);
  // On the first call none of the subfolders exist yet, so Clear is what creates them.
  Clear();
  // Retries and throttles wait on a clock that only moves when slept on: a
  // bounded wait costs no time, an endless one still ends in a timeout.
  plat::SetClock(new plat::FakeClock(1700000000));  // kept to the end, as exit lists may ask it
}

FuzzFolder::~FuzzFolder() {
  std::error_code ec;
  std::filesystem::remove_all(root_, ec);
}

void FuzzFolder::Clear() {
  namespace fs = std::filesystem;
  std::error_code ec;
  for (const std::string* folder : {&work_, &tmp_, &home_, &docs_}) {
    if (!fs::is_directory(*folder, ec)) MakeFolder(*folder);
    std::vector<fs::path> entries;
    // Entries are listed first and removed afterwards, so the iteration never runs over a folder
    // it is changing.
    for (fs::directory_iterator it(*folder, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(it->path());
    for (const fs::path& entry : entries)
      if (!ec) fs::remove_all(entry, ec);
    if (ec) Fail("empty", *folder);
  }
  // A missing registry file is not an error here, and the result is not checked.
  fs::remove(registry_, ec);
}

std::string FuzzFolder::Fresh(const std::string& name, const uint8_t* data, size_t size) {
  return Fresh(name, AsText(data, size));
}

std::string FuzzFolder::Fresh(const std::string& name, std::string_view bytes) {
  Clear();
  return Write(name, bytes);
}

std::string FuzzFolder::Write(const std::string& name, std::string_view bytes) {
  const std::string path = work_ + "/" + name;
  WriteAt(path, bytes);
  return path;
}

void FuzzFolder::WriteAt(const std::string& path, std::string_view bytes) {
  std::error_code ec;
  // A failure to make the folders is left to fopen below, which aborts.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) Fail("open", path);
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (std::fclose(f) != 0 || !ok) Fail("write", path);
}

FuzzFolder& Folder() {
  // Destroyed at exit, which removes the folder.
  static FuzzFolder folder;
  return folder;
}

}  // namespace fuzzsupport

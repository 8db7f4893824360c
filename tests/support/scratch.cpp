/*
 * Builds a fresh folder per Scratch object under the system temp directory, grouped in one folder
 * per process, with empty tmp and docs subfolders. The EnvVar members are built after path_ exists
 * and point the three variables into it; the destructor removes the folder and then the
 * per-process folder if it is now empty. Write, Read and Exists resolve names relative to the
 * folder.
 */
#include "tests/support/scratch.h"

#include "tests/support/whole_file.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace testsupport {

namespace {

// Numbers the folders within a process (s0, s1, ...). It is atomic so scratch folders made on
// several threads get distinct names.
std::atomic<int> g_counter{0};

// A new empty folder with "tmp" and "docs" in it.
std::string NewFolder() {
  namespace fs = std::filesystem;
  fs::path base = fs::temp_directory_path() / ("tw-test-" + std::to_string(getpid()));
  fs::create_directories(base);
  fs::path p = base / ("s" + std::to_string(g_counter++));
  // Clears anything left under the same name, for instance by an earlier process that had the same
  // pid.
  fs::remove_all(p);
  fs::create_directories(p / "tmp");
  fs::create_directories(p / "docs");
  // replace sets tmp's permissions to exactly owner read, write and execute.
  fs::permissions(p / "tmp", fs::perms::owner_all, fs::perm_options::replace);
  return p.string();
}

}  // namespace

// Members are initialised in declaration order, path_ first, so Join already sees the new folder.
Scratch::Scratch()
    : path_(NewFolder()),
      tmp_("TMPDIR", Join("tmp").c_str()),
      docs_("TARNWELL_COMMON_DOCUMENTS", Join("docs").c_str()),
      registry_("TARNWELL_REGISTRY_FILE", Join("registry.reg").c_str()) {}

Scratch::~Scratch() {
  std::error_code ec;
  // The error_code overloads keep the destructor from throwing.
  std::filesystem::remove_all(path_, ec);
  // The per-process folder goes with its last scratch folder.
  std::filesystem::remove(std::filesystem::path(path_).parent_path(), ec);
}

void Scratch::Write(const std::string& name, const std::string& bytes) const {
  std::filesystem::path p = std::filesystem::path(path_) / name;
  // Missing parent folders are made, so nested names such as "home/.config/x" work.
  std::filesystem::create_directories(p.parent_path());
  std::ofstream f(p, std::ios::binary);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // The stream is checked after the write, so a failure to open or to write throws.
  if (!f) throw std::runtime_error("cannot write " + p.string());
}

std::string Scratch::Read(const std::string& name) const {
  return ReadWholeFile(std::filesystem::path(path_) / name);
}

bool Scratch::Exists(const std::string& name) const {
  return std::filesystem::exists(std::filesystem::path(path_) / name);
}

}  // namespace testsupport

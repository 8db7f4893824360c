// Shared by the archive tests: archives written into the scratch folder,
// folder listings, the debug lines and error stream of a test, and lowered
// extraction limits.
#pragma once
#include <unistd.h>

#include <cstdio>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "lib/files/paths.h"
#include "lib/log_sink/log_sink.h"
#include "meshpage/archive/zip_archive.h"
#include "platform/text_codec.h"
#include "tests/support/env_var.h"
#include "tests/support/scratch.h"
#include "tests/support/tool_path.h"
#include "tests/support/zip_writer.h"

namespace archive_test {

using testsupport::MakeZip;
using testsupport::ZipFile;
using testsupport::ZipFolder;
using testsupport::ZipItem;
using testsupport::ZipLink;
using testsupport::ZipSpecial;
using testsupport::ToolPath;

// Entries below a folder, relative and sorted, folders ending in '/'; with
// allFolders clear only empty folders are listed.
inline std::vector<std::string> ListTree(const std::string& root, bool allFolders) {
  namespace fs = std::filesystem;
  std::vector<std::string> out;
  if (!fs::exists(root)) return out;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (!e.is_directory() || allFolders || fs::is_empty(e.path()))
      out.push_back(fs::relative(e.path(), root).string() + (e.is_directory() ? "/" : ""));
  std::sort(out.begin(), out.end());
  return out;
}

// Library paths are code page 932; the file system and the tools see UTF-8.
inline Text Cp932(const std::string& utf8) {
  std::string out;
  plat::Utf8ToCp932Exact(utf8, out);
  return out;
}

inline std::string WriteZip(const testsupport::Scratch& s, const std::string& name, const std::vector<ZipItem>& items) {
  s.Write(name, MakeZip(items));
  return s.Join(name);
}

// Every debug line written while it lives.
class DebugLines {
 public:
  const std::vector<std::string>& lines() const { return lines_; }
  bool Has(const std::string& part) const {
    for (const std::string& l : lines_)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }

 private:
  std::vector<std::string> lines_;
  ScopedLogSink sink_{[this](const Text& record) {
    lines_.push_back(record);
    return true;
  }};
};

// What the program writes on its error stream while it lives.
class CapturedErrors {
 public:
  explicit CapturedErrors(const testsupport::Scratch& s) : path_(s.Join("stderr.txt")) {
    std::fflush(stderr);
    saved_ = dup(2);
    file_ = std::fopen(path_.c_str(), "w");
    dup2(fileno(file_), 2);
  }
  ~CapturedErrors() { Restore(); }
  std::string Text() {
    Restore();
    std::ifstream in(path_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  void Restore() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    dup2(saved_, 2);
    close(saved_);
    std::fclose(file_);
    saved_ = -1;
  }
  std::string path_;
  int saved_ = -1;
  std::FILE* file_ = nullptr;
};

class ScopedZipLimits {
 public:
  explicit ScopedZipLimits(const ZipLimits& limits) : previous_(SetZipLimits(limits)) {}
  ~ScopedZipLimits() { SetZipLimits(previous_); }

 private:
  ZipLimits previous_;
};

inline ZipLimits SmallLimits() {
  ZipLimits l;
  l.minTotalBytes = 1 << 20;
  l.sizeRatio = 100;
  l.maxEntries = 20;
  return l;
}

}  // namespace archive_test

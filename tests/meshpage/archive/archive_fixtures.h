// Shared by the archive tests: archives written into the scratch folder,
// the debug lines of a test, lowered extraction limits, and a private PATH
// that offers only the extraction tools a test wants (each wrapped so that
// its runs are recorded).
#pragma once
#include <sys/stat.h>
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
#include "tests/support/zip_writer.h"

namespace archive_test {

using testsupport::MakeZip;
using testsupport::ZipFile;
using testsupport::ZipFolder;
using testsupport::ZipItem;
using testsupport::ZipLink;
using testsupport::ZipSpecial;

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

// A PATH of one folder holding only the named tools. A real tool is wrapped
// in a script that appends its arguments, one per line, to "<name>.log" in
// the scratch folder and runs it; a tool with a script of its own runs that.
class ToolPath {
 public:
  struct Tool {
    std::string name;
    std::string script;  // body after "#!/bin/sh"; empty: the real tool
  };
  ToolPath(const testsupport::Scratch& s, const std::vector<Tool>& tools) : scratch_(s) {
    const std::string bin = s.Join("bin");
    std::filesystem::remove_all(bin);
    std::filesystem::create_directories(bin);
    for (const Tool& t : tools) {
      std::string body = t.script;
      if (body.empty()) {
        const std::string real = RealTool(t.name);
        body = "printf '%s\\n' \"$@\" >> '" + Log(t.name) + "'\nexec '" + real + "' \"$@\"\n";
      }
      s.Write("bin/" + t.name, "#!/bin/sh\n" + body);
      chmod((bin + "/" + t.name).c_str(), 0755);
    }
    path_ = std::make_unique<testsupport::EnvVar>("PATH", bin.c_str());
  }
  std::string Log(const std::string& tool) const { return scratch_.Join(tool + ".log"); }
  // The arguments of the tool's runs, one per line; "" when it never ran.
  std::string Runs(const std::string& tool) const { return scratch_.Read(tool + ".log"); }

  // The real tool, looked up on the PATH the tests started with.
  static std::string RealTool(const std::string& name) {
    static const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    size_t start = 0;
    while (start <= path.size()) {
      size_t end = path.find(':', start);
      if (end == std::string::npos) end = path.size();
      const std::string candidate = path.substr(start, end - start) + "/" + name;
      if (end > start && access(candidate.c_str(), X_OK) == 0) return candidate;
      start = end + 1;
    }
    return "/usr/bin/" + name;
  }

 private:
  const testsupport::Scratch& scratch_;
  std::unique_ptr<testsupport::EnvVar> path_;
};

}  // namespace archive_test

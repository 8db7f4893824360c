// A PATH of one private folder holding only the tools a test wants, so code
// that looks tools up on PATH finds exactly those. A real tool is wrapped in a
// script that appends its arguments, one per line, to "<name>.log" in the
// scratch folder and then runs it; a tool given a script of its own runs that.
//
//   testsupport::ToolPath path(scratch, {{"unzip", ""}, {"7z", "exit 2\n"}});
//   ... EXPECT_EQ(path.Runs("unzip"), "-o\n...");
#pragma once
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/env_var.h"
#include "tests/support/scratch.h"

namespace testsupport {

class ToolPath {
 public:
  struct Tool {
    std::string name;
    std::string script;  // body after "#!/bin/sh"; empty: the real tool
  };
  ToolPath(const Scratch& s, const std::vector<Tool>& tools) : scratch_(s) {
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
    path_ = std::make_unique<EnvVar>("PATH", bin.c_str());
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
  const Scratch& scratch_;
  std::unique_ptr<EnvVar> path_;
};

}  // namespace testsupport

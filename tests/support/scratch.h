// A fresh scratch folder per test, with the environment overrides pointing
// into it so that no test touches the user's real folders.
#pragma once
#include <string>

#include "tests/support/env_var.h"

namespace testsupport {

class Scratch {
 public:
  // Creates a new folder under the build's temp area and sets TMPDIR,
  // TARNWELL_COMMON_DOCUMENTS and TARNWELL_REGISTRY_FILE into it.
  Scratch();
  ~Scratch();
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  // UTF-8 path of the folder, without trailing slash.
  const std::string& path() const { return path_; }
  std::string Join(const std::string& name) const { return path_ + "/" + name; }

  // Writes or reads a whole file (UTF-8 path relative to the folder).
  void Write(const std::string& name, const std::string& bytes) const;
  std::string Read(const std::string& name) const;
  bool Exists(const std::string& name) const;

 private:
  std::string path_;
  EnvVar tmp_;
  EnvVar docs_;
  EnvVar registry_;
};

}  // namespace testsupport

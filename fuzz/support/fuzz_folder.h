// The private folder a fuzz target works in.
//
// The folder is made once per process under $TMPDIR (or /tmp) and removed at
// exit. Before anything else runs, TMPDIR, HOME, XDG_CONFIG_HOME,
// XDG_DATA_HOME, TARNWELL_COMMON_DOCUMENTS and TARNWELL_REGISTRY_FILE point
// into it, so code under test never reads or writes the user's folders, and
// the program's clock becomes a fake one that moves only when slept on (a
// retry loop costs no time). The current folder stays: libFuzzer reads and
// writes its corpus by the paths it was given.
//
//   const std::string path = fuzzsupport::Folder().Fresh("model.stl", data, size);
//   STL_FileToGonsA(path);
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace fuzzsupport {

class FuzzFolder {
 public:
  FuzzFolder();
  ~FuzzFolder();
  FuzzFolder(const FuzzFolder&) = delete;
  FuzzFolder& operator=(const FuzzFolder&) = delete;

  // Empties the work, temp, home and settings folders and removes the
  // registry file, so that nothing of the last input is left.
  void Clear();
  // Clear, then one file in the work folder; its path.
  std::string Fresh(const std::string& name, const uint8_t* data, size_t size);
  std::string Fresh(const std::string& name, std::string_view bytes);
  // One more file in the work folder; its path.
  std::string Write(const std::string& name, std::string_view bytes);
  // A file at a path of its own (the registry file, a settings file); its
  // folders are made when missing.
  static void WriteAt(const std::string& path, std::string_view bytes);

  const std::string& Work() const { return work_; }
  const std::string& Documents() const { return docs_; }
  const std::string& RegistryFile() const { return registry_; }

 private:
  std::string root_;
  std::string work_;
  std::string tmp_;
  std::string home_;
  std::string docs_;
  std::string registry_;
};

// The process's folder, made (and the environment set) at the first call.
FuzzFolder& Folder();

}  // namespace fuzzsupport

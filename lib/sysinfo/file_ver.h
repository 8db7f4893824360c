// FileVer: the version block of a file, and the identification texts of the
// running program and the system (pagelift only).
//
//   FileVer v(GetModulePath());
//   Text about = v.GetFileDescription() + u"   Version " + v.GetFileVersion();
//
// Linux programs carry no version resources: the running program's own file
// answers with the block generated at build time; any other file has none.
#pragma once
#include "lib/text/text.h"

#if !TW_NARROW
#include <cstdint>
#include <vector>

class FileVer {
 public:
  explicit FileVer(const Text& fileName);
  virtual ~FileVer() = default;

  virtual int SetFile(const Text& fileName);
  virtual Text GetFile();
  // 1 when the block was read; 0 with or without a message.
  virtual int Load();
  // The value, or the message text when the block has none.
  virtual Text QueryValue(const Text& name);
  virtual Text GetComments();
  virtual Text GetCompanyName();
  virtual Text GetFileDescription();
  virtual Text GetFileVersion();
  virtual Text GetInternalName();
  virtual Text GetLegalCopyright();
  virtual Text GetLegalTrademarks();
  virtual Text GetOriginalFilename();
  virtual Text GetPrivateBuild();
  virtual Text GetProductName();
  virtual Text GetProductVersion();
  virtual Text GetSpecialBuild();
  // An empty text stores 21 underscores and clears the error flag.
  virtual int SetMessage(const Text& text);
  virtual Text GetMessage();
  virtual int IsError();

  const Text& Prefix() const { return prefix_; }

 private:
  Text file_name_;
  std::vector<std::pair<Text, Text>> block_;  // value name -> value (in the table prefix_ names)
  int error_ = 0;
  Text message_;
  Text prefix_;
};

// "\StringFileInfo\" + the first translation (language, code page) + "\";
// empty for an empty table.
Text TranslationPrefix(const std::vector<uint16_t>& table);

// Identification of the running program: " (name) " when the file's name
// differs from the block's OriginalFilename, " Ver." + the file version as a
// number + " ", the build flags, the compiler and the user's name.
Text GetProgramInfo();
Text GetBuildFlags();
Text GetMfcVersion();
// The system: "<kernel release> (<distribution>)".
Text GetWindowsVersion();
// The leading number of GetWindowsVersion (6.1 for "6.1.0-18-amd64 (...)").
double GetWindowsVersionNumber();
// "<major>.<minor> <patch>  Linux"; "0.0 0" when the system does not say.
Text WindowsVersionName();
uint32_t ProbeWindowsVersion();
bool IsWindowsVersionOrGreater(uint32_t major, uint32_t minor, uint32_t servicePack);

#endif

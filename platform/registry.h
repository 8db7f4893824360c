// The current user's registry, kept in one UTF-8 text file.
//
// The file is $TARNWELL_REGISTRY_FILE when set, else
// ${XDG_CONFIG_HOME:-$HOME/.config}/Tarnwell/registry.reg. Key paths are
// backslash-separated ("Software\Tarnwell"), relative to the current user's
// root ("" is the root itself); key paths and value names compare without
// regard to case and keep the case they were created with. The empty value
// name is a key's default value.
//
// Every call reads the file afresh. Writes lock the file's folder, re-read
// the file, write a temporary file and rename it; a write that changes
// nothing leaves the file alone. A file that cannot be parsed gives kBadFile
// to every call, and is never overwritten.
//
// File form:
//   Tarnwell Registry 1
//   [Software\Tarnwell]
//   @="default value"
//   "text"="a \"quoted\" \\ text"      escapes: \\ \" \n \r \t \xHH
//   "count"=dword:0000000a
//   "big"=qword:0000000100000005
//   "raw"=hex:01,ff
//   "list"=multi:"one","two"
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

enum RegType : uint32_t {
  kRegNone = 0,
  kRegSz = 1,
  kRegBinary = 3,
  kRegDword = 4,
  kRegMultiSz = 7,
  kRegQword = 11,
};

struct RegValue {
  uint32_t type = kRegNone;
  std::string text;               // kRegSz (UTF-8)
  std::vector<std::string> list;  // kRegMultiSz
  uint64_t number = 0;            // kRegDword (32 bits), kRegQword
  std::vector<uint8_t> bytes;     // kRegBinary

  static RegValue String(const std::string& s);
  static RegValue Dword(uint32_t v);
  static RegValue Qword(uint64_t v);
  static RegValue Binary(const std::vector<uint8_t>& b);
  static RegValue MultiString(const std::vector<std::string>& l);
  bool operator==(const RegValue& o) const = default;
};

enum class RegStatus {
  kOk,
  kNoKey,        // the key does not exist
  kNoValue,      // the key exists, the value does not
  kHasSubkeys,   // a key to delete still has subkeys
  kBadName,      // an empty part, a control character, an unusable type
  kBadFile,      // the registry file cannot be parsed
  kIoError,      // the registry file cannot be read or written
};

// The registry file in use (UTF-8 path); empty when no home folder is known.
std::string RegistryFilePath();

RegStatus RegKeyExists(const std::string& key);
// Creates the key and its missing parents.
RegStatus RegCreateKey(const std::string& key);
RegStatus RegQueryValue(const std::string& key, const std::string& name, RegValue& out);
// Creates the key when missing.
RegStatus RegSetValue(const std::string& key, const std::string& name, const RegValue& value);
RegStatus RegDeleteValue(const std::string& key, const std::string& name);
// Deletes key\subkey, which must have no subkeys of its own.
RegStatus RegDeleteKey(const std::string& key, const std::string& subkey);
// Names of the direct subkeys / of the values, in the order they were created.
RegStatus RegEnumKeys(const std::string& key, std::vector<std::string>& names);
RegStatus RegEnumValues(const std::string& key, std::vector<std::string>& names);

}  // namespace plat

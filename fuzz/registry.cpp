// The registry file: parsed by every call, read back in typed forms, and
// rewritten by the write calls.
//
// Input: one header line "op|key|name|value", then the file. Every key and
// value the file holds is listed and read; the typed getters read the named
// value; op 'w' sets a text value, 'c' creates the key, 'x' deletes the
// value, 'k' deletes the subkey `name`. Promises kept: a listed key exists
// and a listed value reads; a written value reads back and no other value
// changes; a file that cannot be parsed is never rewritten.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/support/fuzz_folder.h"
#include "fuzz/support/fuzz_input.h"
#include "lib/registry/reg_access.h"
#include "lib/text/encoding.h"
#include "platform/registry.h"

namespace {

using fuzzsupport::Check;
using plat::RegStatus;

constexpr size_t kMaxKeys = 64;

using Snapshot = std::map<std::pair<std::string, std::string>, plat::RegValue>;

// Every value of every key below the root (up to kMaxKeys keys).
Snapshot ReadAll() {
  Snapshot all;
  std::vector<std::string> keys{""};
  for (size_t i = 0; i < keys.size() && keys.size() < kMaxKeys; ++i) {
    const std::string key = keys[i];
    std::vector<std::string> names;
    if (plat::RegEnumKeys(key, names) != RegStatus::kOk) continue;
    for (const std::string& child : names) {
      const std::string path = key.empty() ? child : key + "\\" + child;
      Check(plat::RegKeyExists(path) == RegStatus::kOk, "a listed key exists");
      keys.push_back(path);
    }
    if (plat::RegEnumValues(key, names) != RegStatus::kOk) continue;
    for (const std::string& name : names) {
      plat::RegValue v;
      Check(plat::RegQueryValue(key, name, v) == RegStatus::kOk, "a listed value reads");
      all.emplace(std::make_pair(key, name), v);
    }
  }
  return all;
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::FuzzFolder& folder = fuzzsupport::Folder();
  const fuzzsupport::Command c = fuzzsupport::ReadCommand(data, size, 3);
  const std::string key(c.field[0]), name(c.field[1]), value(c.field[2]);
  folder.Clear();
  folder.WriteAt(folder.RegistryFile(), c.file);

  const bool parses = plat::RegKeyExists("") != RegStatus::kBadFile;
  const Snapshot before = ReadAll();

  RegAccess reg;
  const Text k = FromUtf8(key), n = FromUtf8(name);
  reg.GetString(kHkeyCurrentUser, k, n, TX("-"));
  reg.GetDword(kHkeyCurrentUser, k, n, 1);
  reg.GetI64(kHkeyCurrentUser, k, n, 2);
  reg.GetFlt(kHkeyCurrentUser, k, n, 3.0);
  reg.GetRect(kHkeyCurrentUser, k, n, plat::WinRect{1, 2, 3, 4});
  reg.GetPoint(kHkeyCurrentUser, k, n, plat::WinPoint{5, 6});
  reg.GetHL(kHkeyCurrentUser, k, n, 7);

  const plat::RegValue written = plat::RegValue::String(value);
  RegStatus status = RegStatus::kOk;
  if (c.op == 'w') {
    status = plat::RegSetValue(key, name, written);
    if (status == RegStatus::kOk) {
      plat::RegValue back;
      Check(plat::RegQueryValue(key, name, back) == RegStatus::kOk && back == written, "a written value reads back");
      for (const auto& [where, old] : before) {
        plat::RegValue now;
        plat::RegQueryValue(where.first, where.second, now);
        Check(now == old || now == written, "a write changes no other value");
      }
    }
  } else if (c.op == 'c') {
    status = plat::RegCreateKey(key);
  } else if (c.op == 'x') {
    status = plat::RegDeleteValue(key, name);
  } else if (c.op == 'k') {
    status = plat::RegDeleteKey(key, name);
  }
  if (!parses) Check(FileBytes(folder.RegistryFile()) == c.file, "a file that cannot be parsed is never rewritten");
  if (status == RegStatus::kOk) ReadAll();
  return 0;
}

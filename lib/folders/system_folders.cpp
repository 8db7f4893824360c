// The temp folder, special folders, user name and the program's path.
#include <cstdio>
#include <string>
#include <vector>

#include "lib/files/file_ops.h"
#include "lib/files/paths.h"
#include "lib/folders/folder_notes.h"
#include "lib/folders/folders.h"
#include "lib/text/encoding.h"
#include "lib/text/strings.h"
#include "platform/fs.h"
#include "platform/text_codec.h"

namespace {

// Both an empty OS name and one that cannot be held give empty text, so callers see one kind of
// failure. Unlike files_detail::FromOs, nothing is logged.
Text FromOs(const std::string& utf8) {
  Text out;
  if (utf8.empty() || !plat::FromOsName(utf8, out)) return Text();
  return out;
}

// Case-insensitive, at character boundaries (a trail byte is never the start).
bool ContainsNoCase(const Text& text, const Text& lowerWord) {
  const Text lower = ToLower(text);
  // The text is lowered once and compared at each character start. In the narrow build a lead byte
  // advances two, so no match starts at a trail byte.
  for (size_t i = 0; i + lowerWord.size() <= lower.size();) {
    if (lower.compare(i, lowerWord.size(), lowerWord) == 0) return true;
#if TW_NARROW
    if (plat::IsCp932Lead(static_cast<unsigned char>(lower[i]))) {
      i += 2;
      continue;
    }
#endif
    ++i;
  }
  return false;
}

// Returns the first variable with a non-empty value; a variable that is set but empty counts as
// unset.
Text FirstEnv(std::initializer_list<const Char*> names) {
  for (const Char* name : names) {
    Text value = GetEnv(name);
    if (!value.empty()) return value;
  }
  return Text();
}

void WriteError(const Text& line) {
  std::string utf8 = TextToUtf8(line) + "\n";
  std::fwrite(utf8.data(), 1, utf8.size(), stderr);
}

// The same program file: equal texts, or the argument resolved as the shell
// would have found it and the module path name one file.
bool SameProgramFile(const Text& module, const Text& argument) {
  if (module == argument) return true;
  // This is reached only when the texts differ. An empty canonical path never matches, even when
  // the resolved argument is empty too.
  std::string canonical = plat::CanonicalPath(plat::OsPath(module));
  return !canonical.empty() && canonical == plat::ResolveProgramPath(plat::OsPath(argument));
}

TextList& SavedArguments() {
  static TextList& arguments = *new TextList;  // outlives the lists run at exit
  return arguments;
}

// Cleared after the first report, so get_arv reports an empty list at most once a run.
bool g_reportEmptyArguments = true;

}  // namespace

Text GetTempFolderFrom(const Text& systemTemp, const Text& sharedTemp, const std::string& systemRefused) {
  std::vector<std::string> refused;
  if (!systemRefused.empty()) refused.push_back(systemRefused);
  Text temp = systemTemp.empty() ? Text() : GetLongPath(systemTemp);
  // For example, a system temp of "C:\WINDOWS\Temp" contains "windows" once lowered and becomes
  // <common documents>/Temp/Temp.
  if (ContainsNoCase(temp, TX("windows")))
    temp = RemoveSeparator(GetSpecialFolder(plat::kCsidlCommonDocuments)) + kPathSep + TX("Temp") + kPathSep + TX("Temp");
  // The replacement above is never empty, so the variables are read only when no system temp path
  // was given.
  if (temp.empty()) temp = FirstEnv({TX("TMP"), TX("TMPDIR"), TX("TEMP")});
  if (temp.empty()) {
    Text user = FirstEnv({TX("USER"), TX("USERNAME")});
    if (user.empty()) user = TX("___");
    // A predictable name in a shared folder: only a private folder of ours will do.
    if (!sharedTemp.empty() && FolderExists(sharedTemp)) {
      Text shared = AddSeparator(sharedTemp) + user;
      plat::FolderRefusal why;
      if (plat::MakePrivateFolder(plat::OsPath(shared), &why))
        temp = shared;
      else
        refused.push_back(RefusalPhrase(why));
    }
    // Also reached when the shared root is missing or its private folder was refused.
    if (temp.empty()) {
      temp = AddSeparator(GetCurrentFolder()) + user;
      // The last resort: writes into it report their own failure.
      (void)CreateFolder(temp);
    }
  }
  // Says nothing when no phrase was collected, so a system temp used as given stays silent.
  SayFolderReplaced("the temp folder cannot be used", refused, temp);
  return temp;
}

Text GetTempFolder() {
  plat::FolderRefusal refused;
  const std::string system = plat::TempPath(&refused);
  const Text temp = FromOs(system);
  std::string why;
  if (refused.kind != plat::FolderRefusal::kNone) why = RefusalPhrase(refused);
#if TW_NARROW
  // A non-empty OS name that FromOs turned into empty text could not be converted; this reason
  // replaces any platform refusal phrase.
  if (!system.empty() && temp.empty()) why = "the name cannot be held in code page 932: " + system;
#else
  if (!system.empty() && temp.empty()) why = "the name is not UTF-8 text: " + system;
#endif
  return GetTempFolderFrom(temp, TX("/tmp"), why);
}

Text GetUserNameText() { return FromOs(plat::UserName()); }

Text GetSpecialFolder(int csidl) { return RemoveSeparator(FromOs(plat::SpecialFolderPath(csidl))); }

TextList GetSavedArguments() { return SavedArguments(); }

void SetSavedArguments(const TextList& arguments) { SavedArguments() = arguments; }

Text get_arv() {
  const Text module = GetModulePath();
  const TextList saved = GetSavedArguments();
  Text result = module;
  if (!saved.empty()) {
    // Without a module path, the first saved argument is used instead. A mismatch is only written
    // to stderr, and the module path is still returned.
    if (module.empty()) {
      result = saved[0];
    } else if (!SameProgramFile(module, saved[0])) {
      WriteError(module);
      WriteError(saved[0]);
    }
  } else if (g_reportEmptyArguments) {
    WriteError(TX("::get_arv() ... empty"));
    g_reportEmptyArguments = false;
  }
  // Cut at the first NUL character; when there is none, find gives npos and substr keeps the whole
  // text.
  return result.substr(0, result.find(Char(0)));
}

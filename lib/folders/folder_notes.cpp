/*
 * Builds the user's note about a folder that was refused and the one used instead.
 * CreateFolderOrRefusal retries through plat::MakeFolders to learn which level failed and why, and
 * SayFolderReplaced joins those phrases into one note.
 */
#include "lib/folders/folder_notes.h"

#include "lib/files/file_ops.h"
#include "lib/log_sink/log_sink.h"
#include "platform/fs.h"

std::string RefusalPhrase(const plat::FolderRefusal& refusal) {
  return plat::RefusalWords(refusal) + ": " + refusal.path;
}

bool CreateFolderOrRefusal(const Text& folder, std::string& refusedPhrase) {
  if (CreateFolder(folder)) return true;
  plat::FolderRefusal why;
  // Made after all: another process was making the same levels.
  if (plat::MakeFolders(plat::OsPath(folder), &why)) return true;
  refusedPhrase = RefusalPhrase(why);
  return false;
}

void SayFolderReplaced(const std::string& lead, const std::vector<std::string>& refused, const Text& used) {
  if (refused.empty()) return;
  std::string phrases;
  // Phrases are joined with "; ", with none before the first.
  for (const std::string& phrase : refused) phrases += (phrases.empty() ? "" : "; ") + phrase;
  NoteToUser(lead + " (" + phrases + "); using " + plat::OsPath(used) + " instead");
}

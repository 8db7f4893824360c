// Telling the user of a folder the library could not use and the one it took
// instead: the temp folder, the work folder and its dated subfolder fall back
// by themselves, and the user must learn where the output went and why. Each
// note goes to the program's note sink (lib/log_sink) once a run.
//
//   std::string why;
//   if (!CreateFolderOrRefusal(folder, why))
//     SayFolderReplaced("the work folder cannot be made", {why}, fallback);
#pragma once
#include <string>
#include <vector>

#include "lib/text/text.h"
#include "platform/folders.h"

// "<a few words>: <the level refused>", as a note names it.
std::string RefusalPhrase(const plat::FolderRefusal& refusal);

// CreateFolder; when that fails, the levels are tried once more where the
// platform makes them, which tells the level refused and what is wrong with
// it (the phrase). True when the folder is there.
bool CreateFolderOrRefusal(const Text& folder, std::string& refusedPhrase);

// "<lead> (<phrases>); using <used> instead", once a run (the paths as the
// OS names them). Nothing without phrases.
void SayFolderReplaced(const std::string& lead, const std::vector<std::string>& refused, const Text& used);

// Posting the files of an upload folder to the receiving script: one HTTP
// POST of a multipart/form-data body per file (see multipart.h), in list
// order, with fallbacks when a post fails.
//
// Each attempt prints "host TAB port TAB script TAB file name" on the standard
// output; a failure prints its reason on the standard error (the program has
// no other place for them). Only a 2xx answer counts as a file delivered. An
// attempt over https never falls back to plain http: its retries stay secure.
//
//   if (!UploadFiles(ListFiles(folder, true), u"", u"", u"")) ...   // from the settings
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "lib/text/text.h"
#include "platform/http.h"

// Posts every existing path in order; an empty server or script path comes
// from the settings, an empty scheme from "open_http". False at the first
// file that every attempt failed (later files are not tried).
bool UploadFiles(const TextList& paths, const Text& scheme, const Text& server, const Text& scriptPath);

// One attempt for one file: false, without output, when the file is missing,
// a folder, not below 4 GiB or above GetMaxUploadSize(); else the outcome of SendFile.
bool PostFile(const Text& scheme, const Text& server, const Text& scriptPath, const Text& path);
// The same over a client whose open connections serve the next post.
bool PostFile(plat::HttpClient& client, const Text& scheme, const Text& server, const Text& scriptPath,
              const Text& path);
// The request for a file of that size, without the size rules: true only
// for a 2xx answer. A file that holds the boundary is sent again with
// another; one that cannot be opened gives false without output, one that
// fails while it is read "cannot read <path>" on the error stream.
bool SendFile(plat::HttpClient& client, const Text& scheme, const Text& server, const Text& scriptPath,
              const Text& path, uint64_t size);

// ---- The pieces, each a pure function of its inputs ----
// "https" in any letter case.
bool IsHttpsScheme(const Text& scheme);

struct UploadTarget {
  bool secure = false;  // https, or port 443 whatever the scheme
  Text host;            // the server text before its ":"
  uint16_t port = 0;    // the number after it (low 16 bits); 443 for https without one; 0: 80
};
// scheme must be settled (not empty).
UploadTarget ResolveUploadTarget(const Text& scheme, const Text& server);

struct UploadAttempt {
  Text scheme;
  Text server;
};
// The attempts for one file: (scheme, server), then plain "http" with the
// server and with the host alone; when the first attempt is secure the two
// fallbacks are "https" instead. scheme empty means GetOpenHttp().
std::vector<UploadAttempt> UploadAttempts(const Text& scheme, const Text& server);

// The script path as a request target: UTF-8, starting with "/", every byte
// outside the characters a path and query may hold percent-encoded ("%" is
// kept, so an encoded path stays as it is).
std::string EncodeRequestTarget(const Text& scriptPath);

// The User-Agent: OriginalFilename + " Windows NT " + the system's version
// number + " " + the text in its version's brackets + GetProgramInfo(),
// control characters made blanks.
std::string MakeAgentText();
// The text between the first "(" and its partner ")"; empty when none.
Text TextInBrackets(const Text& text);

// Writes the bytes to the stream at once (the report lines of an upload).
void PrintUtf8(std::FILE* stream, const std::string& utf8);

// Time limits of every request (tests and benchmarks shorten or lengthen them).
void SetUploadLimits(const plat::HttpLimits& limits);
plat::HttpLimits GetUploadLimits();

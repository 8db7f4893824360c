// Posting the files of an upload folder to the receiving script: one HTTP
// POST of a multipart/form-data body per file (see multipart.h), in list
// order, with fallbacks when a post fails.
//
// Each attempt prints the line "host TAB port TAB script TAB file name" on
// the standard output, and one that got no answer the line "host TAB port
// TAB" after it; a failure prints its reason on the standard error (a file
// over the size limit, the status line of an answer other than 2xx, a
// redirect not followed with its target, why no answer came). Only a 2xx
// answer to the POST itself counts as a file delivered. An attempt over https
// never falls back to plain http: its retries stay secure. The last attempt
// goes to the server without its port: a file delivered there is on another
// server than the result address names, which the standard error says. The
// result says what failed and where files went, for the window to show.
//
//   UploadResult r = UploadFiles(ListFiles(folder, true), u"", u"", u"");   // from the settings
//   if (!r.ok) ... r.notDelivered, r.unreachable, r.why ...
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "lib/text/text.h"
#include "platform/http.h"

// What an upload delivered.
struct UploadResult {
  bool ok = false;        // every file was delivered
  TextList notDelivered;  // else the names of the files that were not, in order
  Text unreachable;       // the server text when no attempt got an answer from it
  Text why;               // the first failure of the posts, else pageNotWritten; as on the error stream
  TextList receivedThere; // files delivered to another address than the first attempt's
  Text receivedBy;        // that address ("http://host", AttemptOrigin)
  TextList notes;         // files not under their own names or not the index page (the driver's)
  TextList foldersLeftOut; // "folders are not uploaded: <name>", a line per listed folder (the driver's)
  Text pageNotWritten;    // the line saying the index page was not written, else empty (the driver's)
  TextList sent;          // then the files delivered all the same, in the order posted
};

// How one post of a file ended.
enum class PostOutcome {
  kDelivered,    // the POST itself got a 2xx answer
  kRefused,      // the server answered otherwise (a status, a redirect not followed)
  kUnreachable,  // no answer came: name, connection, TLS, time limit
  kFileFailed,   // the file is missing, not a file, too large or cannot be read
};
struct PostResult {
  PostOutcome outcome = PostOutcome::kFileFailed;
  std::string why;  // UTF-8, as on the error stream; empty when delivered
  bool delivered() const { return outcome == PostOutcome::kDelivered; }
};

// Posts every existing path in order; an empty server or script path comes
// from the settings, an empty scheme from "open_http". Stops at the first
// file that every attempt failed (a file that fails for itself is not tried
// again): it and the later files are not delivered.
UploadResult UploadFiles(const TextList& paths, const Text& scheme, const Text& server, const Text& scriptPath);

// One attempt for one file: kFileFailed, without output, when the file is
// missing or not a file; with a line on the error stream when it is too large
// (SizeRefusal); else the outcome of SendFile.
PostResult PostFile(const Text& scheme, const Text& server, const Text& scriptPath, const Text& path);
// The same over a client whose open connections serve the next post.
PostResult PostFile(plat::HttpClient& client, const Text& scheme, const Text& server, const Text& scriptPath,
                    const Text& path);
// The request for a file of that size, without the size rules. A file that
// holds the boundary is sent again with another; one that cannot be opened
// or read gives kFileFailed ("cannot open <path>", "cannot read <path>" on
// the error stream).
PostResult SendFile(plat::HttpClient& client, const Text& scheme, const Text& server, const Text& scriptPath,
                    const Text& path, uint64_t size);
// Why a file of this size is not posted: 4 GiB or more, or above
// GetMaxUploadSize() ("up_max_file_size"; a file of exactly the limit goes).
// Empty when it may go.
std::string SizeRefusal(const Text& path, uint64_t size);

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
// Where an attempt posts to: "http://" or "https://", the host, and ":" and
// the port unless it is the scheme's own (80, 443). scheme must be settled.
Text AttemptOrigin(const Text& scheme, const Text& server);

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

// Time limits of every request (tests and benchmarks shorten or lengthen them).
void SetUploadLimits(const plat::HttpLimits& limits);
plat::HttpLimits GetUploadLimits();

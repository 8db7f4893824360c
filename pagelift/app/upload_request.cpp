/*
 * Turns the files of an upload folder into HTTP POSTs. UploadFiles reads the server, script and
 * scheme from the settings and builds the three attempts per file with UploadAttempts. It runs
 * PostFile for each attempt; PostFile checks the file and its size before SendFile builds the
 * request and streams a multipart body. A delivery or a kFileFailed outcome ends the attempts for
 * that file, and the other failures are weighed so that a server's answer is reported over no
 * answer. One HttpClient serves every file of an upload, and one static set of time limits,
 * changed by SetUploadLimits, goes into every request.
 */
#include "pagelift/app/upload_request.h"

#include <cstdio>

#include "lib/files/file_ops.h"
#include "lib/files/file_records.h"
#include "lib/files/paths.h"
#include "lib/log/tell_user.h"
#include "lib/sysinfo/file_ver.h"
#include "lib/text/encoding.h"
#include "lib/text/strings.h"
#include "pagelift/app/multipart.h"
#include "pagelift/app/upload_settings.h"
#include "platform/fs.h"

namespace {

// SizeRefusal refuses a size of 2^32 bytes or more before it compares the configured limit.
constexpr uint64_t k4GiB = 0x100000000ull;
// Boundaries tried for one file; a second is needed only when the file holds
// the first, which random characters make all but impossible.
constexpr int kBoundaryTries = 8;

// A function-local static is built on first use, so SetUploadLimits and GetUploadLimits share one
// set of limits for the whole program.
plat::HttpLimits& Limits() {
  static plat::HttpLimits limits;
  return limits;
}

// Host and port text of a server text "host[:port]".
void SplitServer(const Text& server, Text& host, Text& port) {
  // Only the first two tokens count: "x.org:8080" gives host "x.org" and port "8080". Without a
  // second token the whole server text stays the host and the port is empty.
  const TextList tokens = Tokenize(server, false, u":");
  host = server;
  port.clear();
  if (tokens.size() > 1) {
    host = tokens[0];
    port = tokens[1];
  }
}

// UTF-8 bytes other than letters, digits, "-._~" and those in keep as %XX.
std::string PercentEncode(std::string_view utf8, std::string_view keep) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(utf8.size());
  for (char ch : utf8) {
    const unsigned char c = static_cast<unsigned char>(ch);
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                            c == '-' || c == '.' || c == '_' || c == '~';
    // The c != 0 test means a NUL byte is always encoded, never kept.
    if (unreserved || (c != 0 && keep.find(ch) != std::string_view::npos)) {
      out += ch;
    } else {
      // Each byte that is not kept becomes two upper-case hex digits: "é" in UTF-8 is C3 A9 and
      // gives "%C3%A9", and a space gives "%20".
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

}  // namespace

bool IsHttpsScheme(const Text& scheme) { return EqualsNoCase(scheme, u"https"); }

UploadTarget ResolveUploadTarget(const Text& scheme, const Text& server) {
  UploadTarget target;
  Text port;
  SplitServer(server, target.host, port);
  // An empty or non-numeric port reads as 0, meaning the scheme's own port. Only the low 16 bits
  // are kept, so "65537" gives port 1.
  target.port = static_cast<uint16_t>(ReadUnsigned32(port) & 0xFFFFu);
  const bool https = IsHttpsScheme(scheme);
  if (https && target.port == 0) target.port = 443;
  // An explicit 443 makes the target secure even with the scheme "http".
  target.secure = https || target.port == 443;
  return target;
}

std::vector<UploadAttempt> UploadAttempts(const Text& scheme, const Text& server) {
  Text host, port;
  SplitServer(server, host, port);
  // The fallback schemes follow the first attempt's security, so a secure start never drops to
  // plain http. With https, "x.org:8080" gives (https, x.org:8080) twice, then (https, x.org).
  const bool secure = ResolveUploadTarget(scheme.empty() ? GetOpenHttp() : scheme, server).secure;
  const Text fallback = secure ? u"https" : u"http";
  return {{scheme, server}, {fallback, server}, {fallback, host}};
}

Text AttemptOrigin(const Text& scheme, const Text& server) {
  const UploadTarget target = ResolveUploadTarget(scheme, server);
  const uint16_t own = target.secure ? 443 : 80;
  const bool portShown = target.port != 0 && target.port != own;
  return (target.secure ? Text(u"https://") : Text(u"http://")) + target.host +
         (portShown ? u":" + ToRadixStringSigned(target.port, 10) : Text());
}

std::string EncodeRequestTarget(const Text& scriptPath) {
  const std::string utf8 = TextToUtf8(scriptPath);
  // Sub-delims, ":", "@", "/" and "?" have their meaning in a path and query.
  const std::string encoded = PercentEncode(utf8, "!$&'()*+,;=:@/?%");
  // A target without a leading "/" gets one: "up.php?a=1" becomes "/up.php?a=1", and an empty path
  // becomes "/".
  return utf8.empty() || utf8[0] != '/' ? "/" + encoded : encoded;
}

Text TextInBrackets(const Text& text) {
  const size_t open = text.find(u'(');
  if (open == Text::npos) return Text();
  // Depth counting pairs nested brackets, so "a (b (c) d) e" gives "b (c) d", and an unclosed "("
  // gives empty text.
  int depth = 0;
  for (size_t i = open; i < text.size(); ++i) {
    if (text[i] == u'(') ++depth;
    else if (text[i] == u')' && --depth == 0) return text.substr(open + 1, i - open - 1);
  }
  return Text();
}

std::string MakeAgentText() {
  FileVer version(GetModulePath());
  const Text agent = version.GetOriginalFilename() + u" Windows NT " +
                     DoubleToTextTrim(GetWindowsVersionNumber(), 0, 6) + u" " +
                     TextInBrackets(GetWindowsVersion()) + GetProgramInfo();
  std::string out = TextToUtf8(agent);
  // A header line must stay one line.
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  return out;
}

void SetUploadLimits(const plat::HttpLimits& limits) { Limits() = limits; }
plat::HttpLimits GetUploadLimits() { return Limits(); }

namespace {

// The error line of an answer that is not a success: its status line, and
// the target of a redirect that was not followed.
std::string AnswerFailure(const plat::HttpResponse& response) {
  // Without a status line only the number is reported, for example "HTTP status 404".
  std::string line =
      response.statusLine.empty() ? "HTTP status " + std::to_string(response.status) : response.statusLine;
  if (!response.location.empty()) {
    line += ": redirect to " + response.location + " not followed";
    if (!response.notFollowed.empty()) line += " (" + response.notFollowed + ")";
  }
  return line;
}

PostResult Failed(PostOutcome outcome, const std::string& why) {
  PrintUtf8(stderr, why + "\n");
  return PostResult{outcome, why};
}

// Which failure of the attempts for one file tells most: an answer of the
// server before no answer at all.
int Weight(PostOutcome outcome) { return outcome == PostOutcome::kRefused ? 1 : 0; }

}  // namespace

PostResult SendFile(plat::HttpClient& client, const Text& scheme, const Text& server, const Text& scriptPath,
                    const Text& path, uint64_t size) {
  // The request fields stay fixed over the boundary tries; only the headers change per try,
  // because Content-Type carries the boundary.
  const UploadTarget target = ResolveUploadTarget(scheme, server);
  const std::string host = TextToUtf8(target.host);
  const std::string port = std::to_string(target.port);
  plat::HttpRequest request;
  request.secure = target.secure;
  request.host = host;
  request.port = target.port;
  request.target = EncodeRequestTarget(scriptPath);
  request.userAgent = MakeAgentText();
  request.limits = GetUploadLimits();

  // A file that holds the boundary is sent again with another one.
  for (int tries = 0; tries < kBoundaryTries; ++tries) {
    const std::string boundary = NewBoundary();
    if (!GetUploadDebug().empty()) MakeUploadBody(path, boundary);  // writes the debug copy
    // A new body is opened on each try, so a retried file streams again from its start.
    UploadBody body;
    if (!body.Open(path, boundary, size))
      return Failed(PostOutcome::kFileFailed, "cannot open " + plat::OsNameText(path));
    // This line is printed only after the body opened, so a file that cannot be opened prints no
    // attempt line.
    PrintUtf8(stdout, host + "\t" + port + "\t" + TextToUtf8(scriptPath) + "\t" + plat::OsNameText(GetFileName(path)) +
                          "\n");
    request.headers = {MakeContentTypeHeader(boundary)};

    const plat::HttpResponse response = client.Post(request, body);
    // An incomplete post whose body met the boundary inside the file is tried again with a new
    // boundary. After kBoundaryTries such tries the file fails.
    if (!response.completed && body.BoundaryFound()) continue;
    if (!response.completed) {
      // A body that failed to read blames the file, and kFileFailed stops the fallbacks. Any other
      // incomplete post is kUnreachable, with the client's error cut to 1024 bytes.
      const bool unread = body.Failed();
      const std::string why = unread ? "cannot read " + plat::OsNameText(path) : response.error.substr(0, 1024);
      PrintUtf8(stderr, why + "\n");
      PrintUtf8(stdout, host + "\t" + port + "\t\n");
      return PostResult{unread ? PostOutcome::kFileFailed : PostOutcome::kUnreachable, why};
    }
    // Any status outside 200..299 is kRefused, including a redirect that was not followed.
    if (response.status / 100 != 2) return Failed(PostOutcome::kRefused, AnswerFailure(response));
    return PostResult{PostOutcome::kDelivered, std::string()};
  }
  return Failed(PostOutcome::kFileFailed, "no boundary found that " + plat::OsNameText(path) + " does not hold");
}

std::string SizeRefusal(const Text& path, uint64_t size) {
  const uint64_t limit = GetMaxUploadSize();
  // With the default 10 MiB the limit is 10485760 bytes, so a file of 10485761 bytes is refused.
  if (size < k4GiB && size <= limit) return std::string();
  return plat::OsNameText(path) + ": not uploaded, " + std::to_string(size) + " bytes is larger than the " +
         std::to_string(limit) + " bytes up_max_file_size allows";
}

PostResult PostFile(plat::HttpClient& client, const Text& scheme, const Text& server, const Text& scriptPath,
                    const Text& path) {
  // An empty scheme is settled here because ResolveUploadTarget, called inside SendFile, needs
  // one.
  const Text settled = scheme.empty() ? GetOpenHttp() : scheme;
  const std::string notAFile = "not a file: " + plat::OsNameText(path);
  if (!FileExists(path, false)) return PostResult{PostOutcome::kFileFailed, notAFile};
  const F_Stat status(path);
  if (status.HasError() || !status.IsFile()) return PostResult{PostOutcome::kFileFailed, notAFile};
  // The size comes from the same stat that confirmed a regular file.
  const uint64_t size = static_cast<uint64_t>(status.Size());
  const std::string tooLarge = SizeRefusal(path, size);
  if (!tooLarge.empty()) return Failed(PostOutcome::kFileFailed, tooLarge);
  return SendFile(client, settled, server, scriptPath, path, size);
}

PostResult PostFile(const Text& scheme, const Text& server, const Text& scriptPath, const Text& path) {
  plat::HttpClient client;
  return PostFile(client, scheme, server, scriptPath, path);
}

UploadResult UploadFiles(const TextList& paths, const Text& scheme, const Text& server, const Text& scriptPath) {
  // The settings are read once per call, so every file and attempt of this upload uses the same
  // values.
  const Text serverText = server.empty() ? GetServer() : server;
  const Text script = scriptPath.empty() ? GetScriptPath() : scriptPath;
  const std::vector<UploadAttempt> attempts = UploadAttempts(scheme.empty() ? GetOpenHttp() : scheme, serverText);
  // The address of the first attempt; a delivery at any other attempt's address is reported
  // against it.
  const Text meant = AttemptOrigin(attempts[0].scheme, attempts[0].server);
  plat::HttpClient client;
  UploadResult result;
  for (size_t i = 0; i < paths.size(); ++i) {
    // A path that does not exist is skipped: it is neither posted nor listed as not delivered.
    if (!FileExists(paths[i], false)) continue;
    PostResult best;
    size_t a = 0;
    for (; a < attempts.size(); ++a) {
      const PostResult post = PostFile(client, attempts[a].scheme, attempts[a].server, script, paths[i]);
      // The first attempt's result is always taken, so best never keeps its default; a delivery
      // always replaces it.
      if (a == 0 || post.delivered() || Weight(post.outcome) > Weight(best.outcome)) best = post;
      // The fallbacks change the way, not the file.
      if (post.delivered() || post.outcome == PostOutcome::kFileFailed) break;
    }
    if (best.delivered()) {
      // a is the attempt that delivered, because the loop breaks on a delivery.
      const Text there = AttemptOrigin(attempts[a].scheme, attempts[a].server);
      if (there != meant) {
        // The address shown and copied names the server asked for.
        PrintUtf8(stderr, plat::OsNameText(GetFileName(paths[i])) + ": received by " + TextToUtf8(there) +
                              ", the server without its port, not by " + TextToUtf8(meant) + "\n");
        // Only the last differing address is kept, while every file delivered elsewhere is listed.
        result.receivedBy = there;
        result.receivedThere.push_back(GetFileName(paths[i]));
      }
      continue;
    }
    // This file and each later existing one are listed as not delivered. unreachable is set only
    // when the kept failure is kUnreachable.
    result.why = FromUtf8(best.why);
    if (best.outcome == PostOutcome::kUnreachable) result.unreachable = serverText;
    for (size_t j = i; j < paths.size(); ++j)
      if (FileExists(paths[j], false)) result.notDelivered.push_back(GetFileName(paths[j]));
    return result;
  }
  // An empty list, or one whose paths all do not exist, also counts as ok.
  result.ok = true;
  return result;
}

#include "platform/http.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <utility>

namespace plat {

namespace {

// Big enough for fast local uploads, small enough to keep memory low.
constexpr long kUploadBufferBytes = 512 * 1024;
constexpr int kMaxRedirects = 5;

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

CURL* Handle(void* h) { return static_cast<CURL*>(h); }

// A host that would change what the address means (a path, a user, another
// port) is refused rather than sent.
bool IsPlainHost(const std::string& host) {
  if (host.empty()) return false;
  for (unsigned char c : host) {
    if (c <= 0x20 || c == 0x7F) return false;
    if (std::strchr("/\\?#@:[]%", c)) return false;
  }
  return true;
}

struct Transfer {
  HttpBody* body = nullptr;
  bool bodyFailed = false;
  std::string statusLine;
  // Progress watch: the bytes moved so far at moments of the last window, the
  // first of them at least a window old once the transfer is that old.
  std::chrono::steady_clock::duration window{};
  curl_off_t need = 1;  // bytes that must move in a window
  std::deque<std::pair<std::chrono::steady_clock::time_point, curl_off_t>> marks;
  bool stalled = false;
  curl_off_t movedInWindow = 0;  // when stalled
};

size_t ReadBody(char* out, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const long n = t->body->Read(out, size * count);
  if (n < 0) {
    t->bodyFailed = true;
    return CURL_READFUNC_ABORT;
  }
  return static_cast<size_t>(n);
}

int SeekBody(void* user, curl_off_t offset, int origin) {
  auto* t = static_cast<Transfer*>(user);
  if (origin != SEEK_SET || offset < 0) return CURL_SEEKFUNC_CANTSEEK;
  return t->body->Seek(static_cast<uint64_t>(offset)) ? CURL_SEEKFUNC_OK : CURL_SEEKFUNC_FAIL;
}

// Keeps the last status line (an interim "100 Continue" comes first).
size_t ReadHeader(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  if (n >= 5 && std::memcmp(data, "HTTP/", 5) == 0) {
    size_t end = n;
    while (end > 0 && (data[end - 1] == '\r' || data[end - 1] == '\n')) --end;
    t->statusLine.assign(data, end);
  }
  return n;
}

// Gives up once fewer than the needed bytes went either way in the last
// window (libcurl's own low-speed check averages the speed over a few seconds
// before, so it would wait longer and less exactly). A mark is kept at most
// every window / 16, so the window measured is at most that much longer.
int WatchProgress(void* user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t sent) {
  auto* t = static_cast<Transfer*>(user);
  const auto now = std::chrono::steady_clock::now();
  const curl_off_t moved = sent + received;
  if (now - t->marks.back().first >= t->window / 16) t->marks.emplace_back(now, moved);
  while (t->marks.size() > 1 && now - t->marks[1].first >= t->window) t->marks.pop_front();
  const auto& [since, then] = t->marks.front();
  if (now - since < t->window || moved - then >= t->need) return 0;
  t->stalled = true;
  t->movedInWindow = moved - then;
  return 1;
}

size_t DropResponseBody(char*, size_t size, size_t count, void*) { return size * count; }

bool SameHostName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// Why a 307 or 308 to target is not followed; empty when it may be. The body
// goes again only to the host it was meant for, and a secure one only over
// https.
std::string RedirectRefusal(const std::string& target, const HttpRequest& request) {
  CURLU* url = curl_url();
  char* scheme = nullptr;
  char* host = nullptr;
  std::string why;
  if (!url || curl_url_set(url, CURLUPART_URL, target.c_str(), 0) != CURLUE_OK ||
      curl_url_get(url, CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK ||
      curl_url_get(url, CURLUPART_HOST, &host, 0) != CURLUE_OK) {
    why = "not an address";
  } else if (!SameHostName(scheme, "https") && (request.secure || !SameHostName(scheme, "http"))) {
    why = request.secure ? "not https" : "not http or https";
  } else if (!SameHostName(host, request.host)) {
    why = "another host";
  }
  curl_free(scheme);
  curl_free(host);
  curl_url_cleanup(url);
  return why;
}

// One POST of the body to url, redirects not followed.
HttpResponse SendOnce(CURL* curl, const std::string& url, const HttpRequest& request, curl_slist* headers,
                      HttpBody& body) {
  // Every option is set again for each request; the handle keeps only its
  // connections between requests.
  curl_easy_reset(curl);
  Transfer transfer;
  transfer.body = &body;
  const HttpLimits& limits = request.limits;
  transfer.window = std::chrono::seconds(limits.stallSeconds);
  transfer.need = std::max<curl_off_t>(1, curl_off_t{limits.minBytesPerSecond} * limits.stallSeconds);
  transfer.marks.emplace_back(std::chrono::steady_clock::now(), 0);
  char errorText[CURL_ERROR_SIZE] = {0};

  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, request.userAgent.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_POST, 1L);
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.Size()));
  curl_easy_setopt(curl, CURLOPT_READFUNCTION, ReadBody);
  curl_easy_setopt(curl, CURLOPT_READDATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_SEEKFUNCTION, SeekBody);
  curl_easy_setopt(curl, CURLOPT_SEEKDATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_UPLOAD_BUFFERSIZE, kUploadBufferBytes);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, ReadHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, DropResponseBody);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  const std::string ca = HttpCaFile();
  if (!ca.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, ca.c_str());
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(request.limits.connectSeconds));
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, WatchProgress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);

  HttpResponse response;
  const CURLcode code = curl_easy_perform(curl);
  if (code != CURLE_OK) {
    response.error = errorText[0] ? errorText : curl_easy_strerror(code);
    if (transfer.bodyFailed) response.error = "the file could not be read to its end";
    if (transfer.stalled) {
      const std::string window = std::to_string(limits.stallSeconds) + " seconds";
      response.error = transfer.movedInWindow == 0
                           ? "timed out: nothing moved for " + window
                           : "timed out: " + std::to_string(transfer.movedInWindow) + " bytes moved in " + window +
                                 ", fewer than " + std::to_string(transfer.need);
    }
    return response;
  }
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
  response.completed = true;
  response.statusLine = transfer.statusLine;
  return response;
}

}  // namespace

std::string HttpCaFile() {
  const char* v = std::getenv("TARNWELL_CA_FILE");
  return v ? std::string(v) : std::string();
}

HttpClient::HttpClient() {
  GlobalInit();
  handle_ = curl_easy_init();
}

HttpClient::~HttpClient() {
  if (handle_) curl_easy_cleanup(Handle(handle_));
}

HttpResponse HttpClient::Post(const HttpRequest& request, HttpBody& body) {
  HttpResponse response;
  CURL* curl = Handle(handle_);
  if (!curl) {
    response.error = "the HTTP library could not be started";
    return response;
  }
  if (!IsPlainHost(request.host)) {
    response.error = "invalid host name: " + request.host;
    return response;
  }
  std::string url = request.secure ? "https://" : "http://";
  url += request.host;
  if (request.port != 0) url += ":" + std::to_string(request.port);
  url += request.target;

  curl_slist* headers = nullptr;
  for (const std::string& h : request.headers) headers = curl_slist_append(headers, h.c_str());
  // The body goes out at once; no waiting for "100 Continue".
  headers = curl_slist_append(headers, "Expect:");
  for (int redirects = 0;; ++redirects) {
    response = SendOnce(curl, url, request, headers, body);
    response.redirects = redirects;
    if (!response.completed || response.status / 100 != 3) break;
    char* target = nullptr;
    curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &target);
    if (!target) break;  // no place to go: the answer stands as it is
    response.location = target;
    if (response.status != 307 && response.status != 308) break;
    response.notFollowed = RedirectRefusal(response.location, request);
    if (response.notFollowed.empty() && redirects >= kMaxRedirects)
      response.notFollowed = "more than " + std::to_string(kMaxRedirects) + " redirects";
    if (response.notFollowed.empty() && !body.Seek(0)) response.notFollowed = "the body cannot be sent again";
    if (!response.notFollowed.empty()) break;
    url = response.location;
  }
  curl_slist_free_all(headers);
  return response;
}

}  // namespace plat

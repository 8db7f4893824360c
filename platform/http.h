// HTTP POST with a streamed body: the one place that talks to the network
// (over libcurl).
//
// The caller builds the body's bytes itself and hands them over as an
// HttpBody that is pulled piece by piece, so a large file goes out with a
// small buffer. Certificates and host names are always checked: against the
// CA file named by $TARNWELL_CA_FILE when that is set, else the system's
// store. Requests speak HTTP/1.1 and keep their connection open for the next
// request of the same HttpClient.
//
// Redirects: only 307 and 308 repeat the POST with its body, so only they are
// followed (up to five in a row), and only to the same host (any port; a
// secure request only to https). Any other redirect (301, 302, 303 would turn
// the POST into a GET of another page, whose answer says nothing of the body)
// and a 307 or 308 that is not followed end the request with that answer and
// its target in location.
//
//   plat::HttpClient client;
//   plat::HttpResponse r = client.Post(request, body);
//   if (r.completed && r.status / 100 == 2) ...
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

// A transfer that moves fewer than minBytesPerSecond * stallSeconds bytes
// (both ways together) in any stallSeconds gives up: a stalled one, and an
// answer that trickles in a byte every few seconds. A slow link goes on.
struct HttpLimits {
  uint32_t connectSeconds = 30;  // to reach the server (TCP and TLS)
  uint32_t stallSeconds = 60;    // the window over which progress is measured
  uint32_t minBytesPerSecond = 1;
};

// The bytes of a request body, pulled in order.
class HttpBody {
 public:
  virtual ~HttpBody() = default;
  // The whole length (sent as Content-Length).
  virtual uint64_t Size() const = 0;
  // Up to size bytes into out: their count, 0 at the end, -1 when the body
  // cannot be read (the request is then abandoned).
  virtual long Read(char* out, size_t size) = 0;
  // Starts again at offset, for a request that must be sent again; false when
  // that cannot be done.
  virtual bool Seek(uint64_t offset) = 0;
};

struct HttpRequest {
  bool secure = false;  // https
  std::string host;     // name or address, without port
  uint16_t port = 0;    // 0: 443 for https, 80 for http
  std::string target;   // path and query, percent-encoded, starting with "/"
  std::string userAgent;
  std::vector<std::string> headers;  // "Name: value", without line end
  HttpLimits limits;
};

struct HttpResponse {
  bool completed = false;  // a response came back
  long status = 0;         // the status code of the last answer
  std::string statusLine;  // its status line: "HTTP/1.1 500 Internal Server Error"
  std::string location;    // a redirect not followed: its target, absolute
  std::string notFollowed; // and why, when it was a 307 or 308: "another host", ...
  int redirects = 0;       // 307 and 308 answers followed
  std::string error;       // why no response came (when not completed)
};

// One connection cache; not for use from two threads at once.
class HttpClient {
 public:
  HttpClient();
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  HttpResponse Post(const HttpRequest& request, HttpBody& body);

 private:
  void* handle_ = nullptr;
};

// The CA file requests are checked against; empty for the system's store.
std::string HttpCaFile();

}  // namespace plat

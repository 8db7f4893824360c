// The multipart/form-data body of one upload: a single part, field
// "file_img", carrying a file's bytes.
//
//   part head  "--" B CRLF
//              "Content-Disposition: form-data; name="file_img"; filename="N"" CRLF
//              "Content-Type: application/octet-stream" CRLF CRLF
//   file data  every byte of the file
//   tail       CRLF "--" B "--" CRLF
//
// N is the file name in UTF-8 as the OS has it (a '\' in it as it is), with
// '"', CR and LF percent-encoded (%22, %0D, %0A), as browsers send form file
// names. The boundary B is
// "-----Sendrel__" + the time "%H%M%S" + "_" + 16 random letters and digits.
// Head and tail are pure functions of their inputs; UploadBody streams head,
// file and tail to the HTTP layer without holding the file in memory, and
// stops before the boundary would go out inside the data: the request is then
// abandoned and made again with another boundary.
//
//   UploadBody body;
//   if (body.Open(path, NewBoundary(), size)) ... client.Post(request, body) ...
//   if (body.BoundaryFound()) ...   // again, with another boundary
#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "lib/text/text.h"
#include "platform/http.h"

// The form field every file travels in.
constexpr char kUploadField[] = "file_img";

// "-----Sendrel__" + the local time "%H%M%S".
std::string BoundaryStamp();
// stamp + "_" + 16 characters of 0-9, A-Z, a-z taken from the two numbers.
std::string MakeBoundary(std::string_view stamp, uint64_t random1, uint64_t random2);
// MakeBoundary of the stamp of now and two random numbers.
std::string NewBoundary();
// Where the random numbers come from (nullptr: the system's random source);
// tests install their own.
using BoundaryRandom = std::function<uint64_t()>;
void SetBoundaryRandom(BoundaryRandom random);

// '"', CR and LF as %22, %0D, %0A; every other byte unchanged.
std::string EscapeFormFileName(std::string_view utf8);
std::string MakePartHead(const Text& fileName, std::string_view boundary);
std::string MakePartTail(std::string_view boundary);
// "Content-Type: multipart/form-data; boundary=" + boundary.
std::string MakeContentTypeHeader(std::string_view boundary);

// The whole body in memory: head, the file's bytes (none when it cannot be
// read), tail. With the upload setting "Debug" set, a copy goes to the dated
// folder as <file name>.txt.
Bytes MakeUploadBody(const Text& path, std::string_view boundary);
// Writes the bytes to the dated folder + name; the result of the write.
bool SaveBodyDebugCopy(const Bytes& body, const Text& name);

// Head, the first dataSize bytes of the file and tail, read as they are sent.
// Reading fails when the file ends early or does not end after dataSize
// bytes (it changed while it was sent), and when the data holds the boundary
// (the part of it that completes the boundary is never handed out).
class UploadBody : public plat::HttpBody {
 public:
  UploadBody() = default;
  ~UploadBody() override;
  UploadBody(const UploadBody&) = delete;
  UploadBody& operator=(const UploadBody&) = delete;

  // False when the file cannot be opened.
  bool Open(const Text& path, std::string_view boundary, uint64_t dataSize);

  uint64_t Size() const override { return head_.size() + dataSize_ + tail_.size(); }
  long Read(char* out, size_t size) override;
  bool Seek(uint64_t offset) override;
  // True once a read failed (the file could not be read, or held the boundary).
  bool Failed() const { return failed_; }
  // True once the data was found to hold the boundary.
  bool BoundaryFound() const { return boundaryFound_; }

 private:
  // Reads count data bytes to out; false when the file fails or they
  // complete the boundary.
  bool ReadData(char* out, size_t count, size_t& got);

  std::string boundary_;
  std::string head_;
  std::string tail_;
  std::string carry_;  // the last data bytes handed out, fewer than the boundary
  std::FILE* file_ = nullptr;
  uint64_t dataSize_ = 0;
  uint64_t position_ = 0;
  bool failed_ = false;
  bool endChecked_ = false;
  bool boundaryFound_ = false;
};

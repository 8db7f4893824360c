#include "pagelift/app/multipart.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "lib/files/file_io.h"
#include "lib/files/paths.h"
#include "lib/folders/folders.h"
#include "lib/text/encoding.h"
#include "lib/text/strings.h"
#include "pagelift/app/upload_settings.h"

namespace {

constexpr size_t kScanBlock = 1 << 20;
constexpr int kBoundaryTries = 8;
constexpr char kBoundaryDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// Eight characters of the alphabet from one number.
void AppendDigits(std::string& out, uint64_t value) {
  for (int i = 0; i < 8; ++i) {
    out += kBoundaryDigits[value % 62];
    value /= 62;
  }
}

}  // namespace

std::string BoundaryStamp() { return "-----Sendrel__" + TextToUtf8(FormatNow(u"%H%M%S")); }

std::string MakeBoundary(std::string_view stamp, uint64_t random1, uint64_t random2) {
  std::string out(stamp);
  out += '_';
  AppendDigits(out, random1);
  AppendDigits(out, random2);
  return out;
}

uint64_t SystemBoundaryRandom() {
  static std::random_device device;
  return (static_cast<uint64_t>(device()) << 32) ^ device();
}

FileSearch FindInFile(const Text& path, std::string_view needle) {
  std::FILE* f = Open_File(path, "rb", 10);
  if (!f) return FileSearch::kUnreadable;
  // Each block is searched together with the needle's length less one bytes
  // of the block before, so a match across two blocks is found.
  const size_t keep = needle.empty() ? 0 : needle.size() - 1;
  std::vector<char> buffer(keep + kScanBlock);
  size_t carried = 0;
  FileSearch result = FileSearch::kAbsent;
  for (;;) {
    const size_t got = std::fread(buffer.data() + carried, 1, kScanBlock, f);
    const size_t filled = carried + got;
    // find runs memchr over the bytes for the first character.
    if (std::string_view(buffer.data(), filled).find(needle) != std::string_view::npos) {
      result = FileSearch::kFound;
      break;
    }
    if (got < kScanBlock) {
      if (std::ferror(f)) result = FileSearch::kUnreadable;
      break;
    }
    carried = std::min(keep, filled);
    std::memmove(buffer.data(), buffer.data() + filled - carried, carried);
  }
  std::fclose(f);
  return result;
}

bool PickBoundary(const Text& path, std::string& boundary, const BoundaryRandom& random) {
  const std::string stamp = BoundaryStamp();
  for (int i = 0; i < kBoundaryTries; ++i) {
    const uint64_t r1 = random();
    const uint64_t r2 = random();
    const std::string candidate = MakeBoundary(stamp, r1, r2);
    switch (FindInFile(path, candidate)) {
      case FileSearch::kAbsent:
        boundary = candidate;
        return true;
      case FileSearch::kUnreadable:
        return false;
      case FileSearch::kFound:
        break;
    }
  }
  return false;
}

std::string EscapeFormFileName(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (char c : utf8) {
    if (c == '"') out += "%22";
    else if (c == '\r') out += "%0D";
    else if (c == '\n') out += "%0A";
    else out += c;
  }
  return out;
}

std::string MakePartHead(const Text& fileName, std::string_view boundary) {
  std::string head = "--";
  head += boundary;
  head += "\r\nContent-Disposition: form-data; name=\"";
  head += kUploadField;
  head += "\"; filename=\"";
  head += EscapeFormFileName(TextToUtf8(fileName));
  head += "\"\r\nContent-Type: application/octet-stream\r\n\r\n";
  return head;
}

std::string MakePartTail(std::string_view boundary) {
  std::string tail = "\r\n--";
  tail += boundary;
  tail += "--\r\n";
  return tail;
}

std::string MakeContentTypeHeader(std::string_view boundary) {
  return "Content-Type: multipart/form-data; boundary=" + std::string(boundary);
}

Bytes MakeUploadBody(const Text& path, std::string_view boundary) {
  const std::string head = MakePartHead(GetFileName(path), boundary);
  const std::string tail = MakePartTail(boundary);
  const Bytes data = ReadFileBytes(path);
  Bytes body;
  body.reserve(head.size() + data.size() + tail.size());
  body.insert(body.end(), head.begin(), head.end());
  body.insert(body.end(), data.begin(), data.end());
  body.insert(body.end(), tail.begin(), tail.end());
  if (!GetUploadDebug().empty()) SaveBodyDebugCopy(body, GetFileName(path) + u".txt");
  return body;
}

bool SaveBodyDebugCopy(const Bytes& body, const Text& name) { return WriteFileBytes(GetDateFolder() + name, body); }

UploadBody::~UploadBody() {
  if (file_) std::fclose(file_);
}

bool UploadBody::Open(const Text& path, std::string_view boundary, uint64_t dataSize) {
  if (file_) std::fclose(file_);
  file_ = Open_File(path, "rb", 10);
  head_ = MakePartHead(GetFileName(path), boundary);
  tail_ = MakePartTail(boundary);
  dataSize_ = dataSize;
  position_ = 0;
  failed_ = false;
  endChecked_ = false;
  return file_ != nullptr;
}

long UploadBody::Read(char* out, size_t size) {
  if (failed_ || !file_) return -1;
  const uint64_t dataEnd = head_.size() + dataSize_;
  size_t done = 0;
  while (done < size && position_ < Size()) {
    size_t n = 0;
    if (position_ < head_.size()) {
      n = std::min<uint64_t>(size - done, head_.size() - position_);
      std::memcpy(out + done, head_.data() + position_, n);
    } else if (position_ < dataEnd) {
      n = std::fread(out + done, 1, std::min<uint64_t>(size - done, dataEnd - position_), file_);
      if (n == 0) failed_ = true;  // shorter than announced, or a read error
    } else {
      // The file must end where its size said, or it changed while it was sent.
      if (!endChecked_) {
        endChecked_ = true;
        if (std::fgetc(file_) != EOF || std::ferror(file_)) failed_ = true;
      }
      n = std::min<uint64_t>(size - done, Size() - position_);
      std::memcpy(out + done, tail_.data() + (position_ - dataEnd), n);
    }
    if (failed_) return -1;
    done += n;
    position_ += n;
  }
  return static_cast<long>(done);
}

bool UploadBody::Seek(uint64_t offset) {
  if (!file_ || offset > Size()) return false;
  const uint64_t inData = std::min<uint64_t>(offset > head_.size() ? offset - head_.size() : 0, dataSize_);
  if (std::fseek(file_, static_cast<long>(inData), SEEK_SET) != 0) return false;
  std::clearerr(file_);
  position_ = offset;
  failed_ = false;
  endChecked_ = false;
  return true;
}

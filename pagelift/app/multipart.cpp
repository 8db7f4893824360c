/*
 * Builds the multipart/form-data body of a one-file upload, either whole in memory or streamed by
 * UploadBody. A boundary is a time stamp plus two 64-bit numbers, taken from the installed
 * generator or else from std::random_device. UploadBody treats head, file data and tail as one
 * byte range walked by position_. It scans the data for the boundary together with carry_, the
 * last data bytes handed out, and Seek rebuilds carry_. Open must come before Read and Seek, and a
 * failed read stays failed until Seek or Open resets it.
 */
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
#include "platform/fs.h"

namespace {

constexpr char kBoundaryDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// Eight characters of the alphabet from one number.
void AppendDigits(std::string& out, uint64_t value) {
  // The least significant digit comes first, and only the part of value below 62^8 shows: 125
  // gives '1' (125 % 62), then '2' (125 / 62 = 2), then six '0'.
  for (int i = 0; i < 8; ++i) {
    out += kBoundaryDigits[value % 62];
    value /= 62;
  }
}

uint64_t SystemRandom() {
  static std::random_device device;
  // The first draw lands in the high 32 bits and the second is XORed into the low ones.
  return (static_cast<uint64_t>(device()) << 32) ^ device();
}

BoundaryRandom& InstalledRandom() {
  static BoundaryRandom random;
  return random;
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

std::string NewBoundary() {
  const BoundaryRandom& random = InstalledRandom();
  const uint64_t r1 = random ? random() : SystemRandom();
  const uint64_t r2 = random ? random() : SystemRandom();
  return MakeBoundary(BoundaryStamp(), r1, r2);
}

void SetBoundaryRandom(BoundaryRandom random) { InstalledRandom() = std::move(random); }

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
  head += EscapeFormFileName(plat::OsNameText(fileName));  // the name the file has on disk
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
  file_ = nullptr;
  if (boundary.empty()) return false;
  file_ = Open_File(path, "rb", 10);
  boundary_ = std::string(boundary);
  head_ = MakePartHead(GetFileName(path), boundary);
  tail_ = MakePartTail(boundary);
  dataSize_ = dataSize;
  position_ = 0;
  failed_ = false;
  endChecked_ = false;
  boundaryFound_ = false;
  carry_.clear();
  return file_ != nullptr;
}

long UploadBody::Read(char* out, size_t size) {
  if (failed_ || !file_) return -1;
  // Offsets below head_.size() are head, those below dataEnd are file data, and the rest are tail;
  // with a 120-byte head and 1000 data bytes, the tail starts at 1120.
  const uint64_t dataEnd = head_.size() + dataSize_;
  size_t done = 0;
  while (done < size && position_ < Size()) {
    size_t n = 0;
    if (position_ < head_.size()) {
      n = std::min<uint64_t>(size - done, head_.size() - position_);
      std::memcpy(out + done, head_.data() + position_, n);
    } else if (position_ < dataEnd) {
      // On failure n is not counted and the call returns -1, so bytes already copied into out
      // during this call are not reported.
      if (!ReadData(out + done, std::min<uint64_t>(size - done, dataEnd - position_), n)) failed_ = true;
    } else {
      // The file must end where its size said, or it changed while it was sent.
      if (!endChecked_) {
        endChecked_ = true;
        // Reads one byte past the announced size: any byte there, or an error, fails the stream;
        // this is done once per pass into the tail.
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

bool UploadBody::ReadData(char* out, size_t count, size_t& got) {
  got = std::fread(out, 1, count, file_);
  if (got == 0) return false;  // shorter than announced, or a read error
  // The boundary may begin in the bytes handed out before: look at those
  // together with the new ones.
  const size_t keep = boundary_.size() - 1;
  const std::string_view fresh(out, got);
  // A boundary spanning old and new bytes must end within the first keep new bytes, so carry_ plus
  // those bytes is enough to catch it.
  const std::string joint = carry_ + std::string(fresh.substr(0, std::min(keep, got)));
  if (joint.find(boundary_) != std::string::npos || fresh.find(boundary_) != std::string_view::npos) {
    boundaryFound_ = true;
    return false;
  }
  carry_.append(fresh.substr(got > keep ? got - keep : 0));
  if (carry_.size() > keep) carry_.erase(0, carry_.size() - keep);
  return true;
}

bool UploadBody::Seek(uint64_t offset) {
  if (!file_ || offset > Size()) return false;
  const uint64_t inData = std::min<uint64_t>(offset > head_.size() ? offset - head_.size() : 0, dataSize_);
  // The bytes before the new place are read again as the carry.
  const uint64_t carried = std::min<uint64_t>(inData, boundary_.size() - 1);
  carry_.assign(carried, '\0');
  // With a 200-byte head, offset 250 and a 30-byte boundary: inData is 50 and carried is 29, so
  // the file is read from data byte 21 and left at byte 50.
  if (std::fseek(file_, static_cast<long>(inData - carried), SEEK_SET) != 0) return false;
  if (carried && std::fread(carry_.data(), 1, carried, file_) != carried) return false;
  // Clears the end-of-file flag left by an earlier end check, which runs again after this seek.
  std::clearerr(file_);
  position_ = offset;
  failed_ = false;
  endChecked_ = false;
  boundaryFound_ = false;
  return true;
}

// Fuzz target: the multipart body of an upload, read back by a reader written
// apart from it (tests/support/multipart_reader), and the request target made
// of a script path.
//
// Input: one byte n, n bytes of file name (UTF-8, possibly broken), 16 bytes
// for the boundary's random part, one byte for the size of the reads, then
// the file data. The data is streamed from a file as an upload sends it:
// when it holds the boundary the stream must stop before the boundary goes
// out whole; otherwise the stream must equal head + data + tail, and the
// reader must find exactly one part with the field name, the data unchanged
// and a file name without quote or line break that gives back the original
// name as the OS has it once %22, %0D and %0A are decoded. The whole input as a script path
// must give a request target of visible ASCII without "#".
//
//   scripts/fuzz.sh multipart 600
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "fuzz/support/fuzz_folder.h"
#include "lib/files/paths.h"
#include "lib/text/encoding.h"
#include "pagelift/app/multipart.h"
#include "pagelift/app/upload_request.h"
#include "platform/fs.h"
#include "tests/support/multipart_reader.h"

namespace {

std::string DecodeEscapes(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s.compare(i, 3, "%22") == 0) out += '"';
    else if (s.compare(i, 3, "%0D") == 0) out += '\r';
    else if (s.compare(i, 3, "%0A") == 0) out += '\n';
    else {
      out += s[i];
      continue;
    }
    i += 2;
  }
  return out;
}

// One scratch file for the whole run.
const std::string& DataPath() {
  static const std::string path =
      (std::filesystem::temp_directory_path() / ("multipart_fuzz_" + std::to_string(std::random_device()()))).string();
  return path;
}

uint64_t Read64(const uint8_t* p) {
  uint64_t v = 0;
  std::memcpy(&v, p, 8);
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::Folder();  // settings, home and temp folders of its own
  const std::string all(reinterpret_cast<const char*>(data), size);
  const std::string target = EncodeRequestTarget(FromUtf8(all));
  if (target.empty() || target[0] != '/') std::abort();
  for (unsigned char c : target)
    if (c <= 0x20 || c >= 0x7F || c == '#') std::abort();

  if (size < 1) return 0;
  const size_t n = data[0];
  if (size < 1 + n + 17) return 0;
  const Text name = FromUtf8(std::string_view(reinterpret_cast<const char*>(data + 1), n));
  const std::string boundary = MakeBoundary("-----Sendrel__123456", Read64(data + 1 + n), Read64(data + 9 + n));
  const size_t piece = 1 + data[17 + n];
  const std::string fileData(reinterpret_cast<const char*>(data + 18 + n), size - 18 - n);
  const bool holds = fileData.find(boundary) != std::string::npos;

  std::ofstream(DataPath(), std::ios::binary | std::ios::trunc).write(fileData.data(), fileData.size());
  UploadBody stream;
  if (!stream.Open(FromUtf8(DataPath()), boundary, fileData.size())) std::abort();
  std::string streamed;
  std::vector<char> buffer(piece);
  long got = 0;
  while ((got = stream.Read(buffer.data(), piece)) > 0) streamed.append(buffer.data(), static_cast<size_t>(got));
  const std::string head = MakePartHead(GetFileName(FromUtf8(DataPath())), boundary);
  if (holds) {
    if (got != -1 || !stream.BoundaryFound()) std::abort();
    if (streamed.size() > head.size() && streamed.find(boundary, head.size()) != std::string::npos) std::abort();
    return 0;
  }
  if (got != 0 || stream.Failed() || streamed != head + fileData + MakePartTail(boundary)) std::abort();

  const std::string body = MakePartHead(name, boundary) + fileData + MakePartTail(boundary);
  testsupport::FormPart part;
  if (!testsupport::ReadSinglePartBody(body, boundary, part)) std::abort();
  if (part.name != kUploadField || part.disposition != "form-data" || part.data != fileData) std::abort();
  if (part.contentType != "application/octet-stream") std::abort();
  if (part.fileName.find_first_of("\"\r\n") != std::string::npos) std::abort();
  const std::string utf8 = plat::OsNameText(name);  // the name as the file has it on disk
  if (utf8.find('%') == std::string::npos && DecodeEscapes(part.fileName) != utf8) std::abort();
  return 0;
}

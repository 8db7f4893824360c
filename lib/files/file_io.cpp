#include "lib/files/file_io.h"

#include <algorithm>
#include <memory>

#include "lib/files/file_ops.h"
#include "lib/files/file_records.h"
#include "lib/files/paths.h"
#include "lib/log_sink/log_sink.h"
#include "lib/messages/message_base.h"
#include "lib/registry/product_key.h"
#include "lib/text/encoding.h"
#include "lib/text/strings.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/text_codec.h"

namespace {

constexpr uint32_t kRetryMs = 100;

// The rest of an open stream; false on a read error or when it holds more
// than maxBytes (checked first by its size, then as it is read: a file may
// grow, and some report no size).
bool ReadToEnd(std::FILE* f, Bytes& out, uint64_t maxBytes = kWholeFileLimit) {
  int64_t size = 0;
  if (plat::OpenFileSize(f, size) == 0 && size > 0) {
    if (static_cast<uint64_t>(size) > maxBytes) return false;
    out.reserve(static_cast<size_t>(size));
  }
  uint8_t buf[64 * 1024];
  for (;;) {
    size_t n = std::fread(buf, 1, sizeof buf, f);
    if (out.size() + n > maxBytes) return false;
    out.insert(out.end(), buf, buf + n);
    if (n < sizeof buf) return !std::ferror(f);
  }
}

// The file replaced by the bytes through a temporary file beside it (see
// plat::ReplaceFile); opened tells whether anything could be opened for writing.
bool Replace(const Text& path, const Bytes& bytes, bool& opened) {
  opened = false;
  const std::string os = plat::OsPath(path);
  return !os.empty() && plat::ReplaceFile(os, reinterpret_cast<const char*>(bytes.data()), bytes.size(), opened) == 0;
}

}  // namespace

std::FILE* Open_File(const Text& path, const char* mode, int seconds) {
  if (path.empty()) return nullptr;
  std::string os = plat::OsPath(path);
  // A path the OS cannot name will not appear by waiting.
  if (os.empty()) return nullptr;
  int tries = std::max(1, seconds * 1000 / static_cast<int>(kRetryMs));
  std::unique_ptr<MessageBase> meter;
  for (int i = 0; i < tries; ++i) {
    int error = 0;
    if (std::FILE* f = plat::OpenFile(os, mode, &error)) return f;
    // Only a file that another program holds can open later.
    if (!plat::IsSharingViolation(error)) return nullptr;
#if TW_NARROW
    if (!meter) meter = MakeMeter(TX("::Open_File ..."), static_cast<uint32_t>(tries));
    meter->Step();
#endif
    plat::GetClock().SleepMs(kRetryMs);
  }
  return nullptr;
}

Bytes ReadFileBytes(const Text& path, uint64_t maxBytes) {
  Bytes out;
  std::FILE* f = Open_File(path, "rb", 10);
  if (!f) {
    DumpLine(TX("Can't open rb  ") + path);
    return out;
  }
  bool ok = ReadToEnd(f, out, maxBytes);
  std::fclose(f);
  if (!ok) {
    DumpLine(TX("Can't read rb  ") + path);
    out.clear();
  }
  return out;
}

bool WriteFileBytes(const Text& path, const Bytes& bytes) {
  for (int attempt = 0;; ++attempt) {
    bool opened = false;
    if (!Replace(path, bytes, opened)) {
      DumpLine((opened ? TX("Can't write wb  ") : TX("Can't open wb  ")) + path);
      return false;
    }
    if (bytes.empty() || F_Stat(path).Size() != 0) return true;
    // Bytes went in but the file is empty: write it again a few times.
    if (attempt >= 10) return false;
    plat::GetClock().SleepMs(10);
  }
}

bool SaveUtf8Bom(const Text& path, const Text& text, bool withMark) {
  Bytes bytes;
  if (withMark) bytes = {0xEF, 0xBB, 0xBF};
  Bytes body = ToBytes(TextToUtf8(text));
  bytes.insert(bytes.end(), body.begin(), body.end());
  return WriteFileBytes(path, bytes);
}

Text ReadTextFile(const Text& path) {
  if (!FileExists(path, false)) return Text();
  return DecodeText(ReadFileBytes(path));
}

bool ReadLines(const Text& path, TextList& out) {
  out = SplitLines(ReadTextFile(path), true);
  return true;
}

TextList ReadLines(const Text& path) {
  TextList out;
  ReadLines(path, out);
  return out;
}

#if !TW_NARROW

namespace {

Text UnitsLE(const Bytes& b, size_t from, bool toZero) {
  Text out = Utf16LeUnits(std::span<const uint8_t>(b).subspan(std::min(from, b.size())));
  if (toZero) out.resize(std::min(out.size(), out.find(u'\0')));
  return out;
}

Bytes WithMark(const Bytes& body) {
  // Sized once and filled: GCC 12 sees an out-of-bounds copy (a false
  // -Warray-bounds) in an insert after a two-byte list.
  Bytes out(body.size() + 2);
  out[0] = 0xFF;
  out[1] = 0xFE;
  std::copy(body.begin(), body.end(), out.begin() + 2);
  return out;
}

// Where the n-th CR LF of s ends; npos when s holds fewer.
template <class C>
size_t EndOfLines(std::basic_string_view<C> s, int n) {
  constexpr C crlf[] = {C('\r'), C('\n')};
  size_t at = 0;
  for (int k = 0; k < n && at != s.npos; ++k) {
    at = s.find(std::basic_string_view<C>(crlf, 2), at);
    if (at != s.npos) at += 2;
  }
  return at;
}

// The text as code page 932 reads it, up to where XmlDeclEncoding stops
// looking: its tenth CR LF. Two bytes below 0x80 always end a character, so
// the cut after the tenth CR LF of the bytes splits none; when a lead byte has
// taken one of those CRs, the whole text is converted.
Text XmlDeclHead(std::string_view bytes) {
  const size_t cut = EndOfLines(bytes, 10);
  if (cut != bytes.npos) {
    Text head = Cp932ToUtf16(bytes.substr(0, cut));
    if (EndOfLines(TextView(head), 10) != TextView::npos) return head;
  }
  return Cp932ToUtf16(bytes);
}

bool SaveBytes(const Text& path, const Bytes& bytes) {
  bool opened = false;
  return Replace(path, bytes, opened);
}

}  // namespace

unsigned FileWaitSeconds() { return GetFileWaitSeconds(); }

std::FILE* FileWait(const Text& path, FileWaitMode mode) {
  if (path.empty()) return nullptr;
  std::string os = plat::OsPath(path);
  const bool read = mode == FileWaitMode::kRead;
  const char* cmode = read ? "rb" : "w+b";
  if (!FileExists(path, false)) {
    std::FILE* f = plat::OpenFile(os, cmode);
    if (f || read) return f;
  }
  unsigned tries = read ? FileWaitSeconds() * 10 : 100;
  std::unique_ptr<MessageBase> meter;
  for (unsigned i = 0; i < tries; ++i) {
    int error = 0;
    if (std::FILE* f = plat::OpenFile(os, cmode, &error)) return f;
    if (!plat::IsSharingViolation(error)) return nullptr;
    if (!meter)
      meter = MakeMeter((read ? TX("FileWait OpenRead  ") : TX("FileWait OpenWrite ")) + GetFileNameCs(path), tries);
    meter->Step();
    plat::GetClock().SleepMs(kRetryMs);
  }
  return nullptr;
}

Text ReadTextArchive(const Bytes& content, bool raw) {
  if (raw) return UnitsLE(content, 0, false);
  Bytes buf = content;
  buf.push_back(0);
  buf.push_back(0);
  if (buf[0] == 0xFF && buf[1] == 0xFE) return UnitsLE(buf, 2, true);
  if (buf[0] == 0xFE && buf[1] == 0xFF) return UnitsLE(SwapBytes16(buf), 2, true);
  std::string_view bytes(reinterpret_cast<const char*>(buf.data()), buf.size());
  if (buf.size() >= 3 && buf[0] == 0xEF && buf[1] == 0xBB && buf[2] == 0xBF) return Utf8ToUtf16(bytes.substr(3));
  if (XmlDeclEncoding(XmlDeclHead(bytes)) == kEncUtf8) return Utf8ToUtf16(bytes);
  return DecodeText(buf);
}

bool LoadTextFile(const Text& path, Text& out) {
  out.clear();
  F_Stat st(path);
  if (st.HasError() || st.Size() == 0) return false;
  std::FILE* f = FileWait(path, FileWaitMode::kRead);
  if (!f) return false;
  Bytes bytes;
  bool ok = ReadToEnd(f, bytes);
  std::fclose(f);
  if (!ok) return false;
  out = ReadTextArchive(bytes, false);
  return true;
}

Bytes WriteTextToArchive(const Text& text, bool raw) {
  if (raw) return ToBytes(text);
  // The program's code page is 932: use it when it holds every character.
  std::string narrow = plat::Utf16ToCp932(text);
  if (plat::Cp932ToUtf16(narrow) == text) return ToBytes(narrow);
  return WithMark(ToBytes(text));
}

bool SaveTextFile(const Text& path, const Text& text, bool raw) {
  Bytes bytes = WriteTextToArchive(text, raw);
  return SaveBytes(path, raw ? WithMark(bytes) : bytes);
}

bool SerializeLines(const Bytes& content, TextList& lines, bool raw) {
  TextList parts;
  SplitAtText(ReadTextArchive(content, raw), parts, TX("\r\n"));
  lines.insert(lines.end(), parts.begin(), parts.end());
  return true;
}

Bytes SerializeLines(const TextList& lines, bool raw) {
  Text text;
  JoinTerminated(lines, text, TX("\r\n"));
  return WriteTextToArchive(text, raw);
}

bool ReadLinesText(const Bytes& content, TextList& lines, size_t count) {
  // The count may come from a file: no more lines than the bytes can hold.
  count = std::min(count, content.size() + 1);
  lines.resize(count);
  size_t pos = 0;
  for (size_t i = 0; i < count && pos < content.size(); ++i) {
    Text line;
    while (pos < content.size() && content[pos] != '\n') line += static_cast<Char>(content[pos++]);
    if (pos < content.size()) ++pos;  // the "\n"
    if (!line.empty() && line.back() == u'\r') line.pop_back();
    lines[i] = line;
  }
  return true;
}

Bytes WriteLinesText(const TextList& lines, size_t count) {
  Bytes out;
  for (size_t i = 0; i < count && i < lines.size(); ++i)
    for (Char c : lines[i]) out.push_back(static_cast<uint8_t>(c & 0xFF));
  return out;
}

bool IsUtf16File(const Text& path) {
  F_Stat st(path);
  if (st.HasError() || st.Size() == 0) return false;
  std::FILE* f = FileWait(path, FileWaitMode::kRead);
  if (!f) return false;
  uint8_t head[2] = {0, 0};
  size_t n = std::fread(head, 1, 2, f);
  std::fclose(f);
  return n == 2 && ((head[0] == 0xFF && head[1] == 0xFE) || (head[0] == 0xFE && head[1] == 0xFF));
}

bool ConvertToUtf16File(const Text& path) {
  if (IsUtf16File(path)) return true;
  // A file that cannot be read is left as it is, never emptied.
  F_Stat st(path);
  if (st.HasError() || !st.IsFile()) return false;
  Text text;
  if (st.Size() != 0 && !LoadTextFile(path, text)) return false;
  return SaveBytes(path, WithMark(ToBytes(text)));
}

#endif

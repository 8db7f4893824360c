#include "meshpage/io/text_file.h"

#include <algorithm>
#include <cstring>

#include "lib/files/file_io.h"
#include "lib/files/file_records.h"
#include "lib/log_sink/log_sink.h"
#include "lib/text/encoding.h"
#include "lib/text/strings.h"
#include "meshpage/model/parallel_blocks.h"
#include "lib/messages/message_base.h"
#include "platform/clock.h"
#include "platform/fs.h"

namespace {

// The first c in [from, to); `to` when there is none.
size_t FindChar(std::string_view text, size_t from, char c, size_t to) {
  if (from >= to) return to;
  const void* p = std::memchr(text.data() + from, c, to - from);
  return p ? static_cast<size_t>(static_cast<const char*>(p) - text.data()) : to;
}

// The first c at or after from; the text's size when there is none.
size_t FindChar(std::string_view text, size_t from, char c) { return FindChar(text, from, c, text.size()); }

// The bytes of the line end at `at` (a CR or LF): 2 for CR LF, else 1.
size_t LineEndLength(std::string_view text, size_t at) {
  return text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
}

size_t FindPair(std::string_view text, size_t from) {
  while (from < text.size()) {
    const void* cr = std::memchr(text.data() + from, '\r', text.size() - from);
    if (!cr) return std::string_view::npos;
    const size_t i = static_cast<size_t>(static_cast<const char*>(cr) - text.data());
    if (i + 1 < text.size() && text[i + 1] == '\n') return i;
    from = i + 1;
  }
  return std::string_view::npos;
}

}  // namespace

namespace {

// meshpage's patient open (see OpenWaiting): open(error) is tried until it
// gives true or an error that waiting cannot mend.
template <class Open>
bool OpenPatiently(int tries, Open open) {
  MessageBase::ResetDepth();
  const auto wait = MakeMeter("::Open_File ...", static_cast<uint32_t>(tries));
  for (int i = 0; i < tries; ++i) {
    int error = 0;
    if (open(error)) return true;
    // Only a file that another program holds can open later.
    if (!plat::IsSharingViolation(error)) return false;
    plat::GetClock().SleepMs(100);
    wait->Step();
  }
  return false;
}

}  // namespace

std::FILE* OpenWaiting(const Text& path, const char* mode, int tries) {
  if (path.empty()) return nullptr;
  std::FILE* f = nullptr;
  OpenPatiently(tries, [&](int& error) { return (f = plat::OpenFile(plat::OsPath(path), mode, &error)) != nullptr; });
  return f;
}

// The cut follows the library tokenizer: a line that starts with a quote runs
// to its closing quote and on to the next line end; the empty rest after the
// last line end is not a line.
bool LineCursor::Cutter::Next(std::string_view& line) {
  if (pos >= text.size()) return false;
  const char c = text[pos];
  size_t from = pos;
  if (c == '"' || c == '\'') {
    const size_t close = text.find(c, pos + 1);
    from = close == std::string_view::npos ? text.size() : close + 1;
  }
  const size_t end = pairs ? FindPair(text, from) : FindLineEndChar(from);
  if (end == std::string_view::npos) {
    line = text.substr(pos);
    pos = text.size();
    return true;
  }
  line = text.substr(pos, end - pos);
  pos = end + (pairs ? 2 : LineEndLength(text, end));
  return true;
}

// The first CR or LF at or after from (npos for none). `from` never moves
// back, so each of the two searches walks the text once.
size_t LineCursor::Cutter::FindLineEndChar(size_t from) {
  if (from >= text.size()) return std::string_view::npos;
  if (nextCr == std::string_view::npos || nextCr < from) nextCr = FindChar(text, from, '\r');
  if (nextLf == std::string_view::npos || nextLf < from) nextLf = FindChar(text, from, '\n');
  const size_t end = std::min(nextCr, nextLf);
  return end < text.size() ? end : std::string_view::npos;
}

LineCursor::LineCursor(std::string_view text) { cutter_.text = text; }

LineCursor LineCursor::AtPairs(std::string_view text) {
  LineCursor cursor(std::string_view{});
  cursor.cutter_ = Cutter{text, 0, true};
  return cursor;
}

LineCursor LineCursor::Slice(std::string_view text, const LineBlock& block) {
  LineCursor cursor(std::string_view{});
  // The block's last line ends at its end, so nothing past it is looked at.
  const size_t end = std::min(block.end, text.size());
  cursor.cutter_ = Cutter{text.substr(0, end), std::min(block.begin, end), block.pairs};
  return cursor;
}

namespace {

bool HasQuote(std::string_view text) {
  return std::memchr(text.data(), '"', text.size()) || std::memchr(text.data(), '\'', text.size());
}

// The first line start at or after target, for a text in which no line
// begins with a quote (so every line end ends a line); its size for none. A
// target between the CR and LF of a pair is no line start.
size_t NextLineStart(std::string_view text, size_t target) {
  const size_t n = text.size();
  if (target >= n) return n;
  for (size_t i = target - 1; i < n; ++i)
    if (text[i] == '\r' || text[i] == '\n') return i + LineEndLength(text, i);
  return n;
}

// The lines of the block [begin, end) of such a text: one, and one more
// after each line end that is not the block's last: an LF, or a CR not
// followed by an LF (each found by a search, which is faster than a look at
// every byte).
size_t CountLines(std::string_view text, size_t begin, size_t end) {
  size_t lines = 1;
  const size_t last = end - 1;
  for (size_t i = begin; (i = FindChar(text, i, '\n', last)) < last; ++i) ++lines;
  for (size_t i = begin; (i = FindChar(text, i, '\r', last)) < last; ++i) lines += text[i + 1] != '\n';
  return lines;
}

// The blocks found line by line: a line that begins with a quote may run
// across line ends.
std::vector<LineBlock> CutLineBlocksInOrder(std::string_view text, size_t bytes, size_t from) {
  std::vector<LineBlock> blocks;
  LineCursor cursor = LineCursor::Slice(text, LineBlock{from, text.size(), 0, 0, false});
  LineBlock block;
  block.begin = from;
  std::string_view line;
  size_t lineIndex = 0;
  while (cursor.Next(line)) {
    ++lineIndex;
    ++block.lines;
    const size_t offset = cursor.Offset();
    if (offset - block.begin >= bytes) {
      block.end = offset;
      blocks.push_back(block);
      block.begin = block.end;
      block.firstLine = lineIndex;
      block.lines = 0;
    }
  }
  if (block.lines > 0) {
    block.end = text.size();
    blocks.push_back(block);
  }
  return blocks;
}

}  // namespace

std::vector<LineBlock> CutLineBlocks(std::string_view text, size_t bytes, size_t from) {
  bytes = std::max<size_t>(bytes, 1);
  from = std::min(from, text.size());
  if (HasQuote(text.substr(from))) return CutLineBlocksInOrder(text, bytes, from);
  // Without quotes each block ends at the first line start at least `bytes`
  // after its start, found by one short search; the lines are counted on
  // several threads.
  std::vector<LineBlock> blocks;
  for (size_t begin = from; begin < text.size();) {
    const size_t end = NextLineStart(text, begin + std::min(bytes, text.size() - begin));
    blocks.push_back(LineBlock{begin, end, 0, 0, false});
    begin = end;
  }
  ParallelFor(blocks.size(), 1, [&](size_t from, size_t to) {
    for (size_t b = from; b < to; ++b) blocks[b].lines = CountLines(text, blocks[b].begin, blocks[b].end);
  });
  size_t line = 0;
  for (LineBlock& block : blocks) {
    block.firstLine = line;
    line += block.lines;
  }
  return blocks;
}

bool LineCursor::Next(std::string_view& line) { return cutter_.Next(line); }

bool TextFile::Clear() {
  path_.clear();
  text_.clear();
  lines_.clear();
  return true;
}

Text TextFile::GetText() const { return lines_.empty() ? text_ : JoinLines(lines_); }

bool TextFile::SetText(const Text& text) { return SetText(text.c_str()); }

bool TextFile::SetText(const char* text) {
  lines_.clear();
  text_ = text ? text : "";
  return true;
}

TextList TextFile::GetLines() {
  // Lines given by SetLines stay as they are.
  if (lines_.empty()) {
    std::string_view line;
    for (LineCursor cursor(text_); cursor.Next(line);) lines_.emplace_back(line);
  }
  return lines_;
}

bool TextFile::SetLines(const TextList& lines) {
  text_.clear();
  lines_ = lines;
  return true;
}

bool TextFile::Load(const Text& path) {
  Clear();
  path_ = path;
  text_ = ReadTextFile(path);
  if (!text_.empty()) return true;
  const F_Stat stat(path);
  return stat.HasError() || stat.Size() <= 0;
}

bool TextFile::Save(const Text& path) {
  SetPath(path);
  return WriteFileBytes(path, ToBytes(text_));
}

bool TextFile::SaveAsUtf8(const Text& path, bool withMark) {
  SetPath(path);
  return SaveUtf8Bom(path, text_, withMark);
}

bool TextFile::SetPath(const Text& path) {
  path_ = path;
  if (text_.empty()) text_ = GetText();
  return true;
}

TextList ReadTextLines(const Text& path) {
  TextFile file;
  file.Load(path);
  return file.GetLines();
}

bool IsAscii(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

std::string LineBytes(std::string_view line) {
  if (IsAscii(line)) return std::string(line) + "\r\n";
  return TextToUtf8(Text(line) + "\r\n");
}

std::FILE* FOpen(const Text& path, const char* mode) {
  if (path.empty()) return nullptr;
  return plat::OpenFile(plat::OsPath(path), mode);
}

namespace {
constexpr size_t kBlockSize = size_t{1} << 20;
// Pieces from this size on go to the file as they are.
constexpr size_t kDirectWrite = size_t{1} << 16;
// Whether a written text is flushed to the disk before it takes its name.
constexpr bool kSyncText = false;
}  // namespace

Utf8LineWriter::Utf8LineWriter(const Text& path, bool withMark) {
  const std::string os = path.empty() ? std::string() : plat::OsPath(path);
  const bool opened = !os.empty() && OpenPatiently(100, [&](int& error) { return (error = file_.Open(os)) == 0; });
  if (!opened) {
    DumpLine("Can't open wb  " + path);
    return;
  }
  ok_ = true;
  block_.resize(kBlockSize + 4096);
  if (withMark) Write("\xEF\xBB\xBF");
}

// Not closed: given up, the file stays as it was.
Utf8LineWriter::~Utf8LineWriter() = default;

char* Utf8LineWriter::Reserve(size_t n) {
  if (used_ + n > block_.size()) {
    Flush();
    if (n > block_.size()) block_.resize(n);
  }
  return block_.data() + used_;
}

void Utf8LineWriter::Commit(char* end) {
  used_ = static_cast<size_t>(end - block_.data());
  if (used_ >= kBlockSize) Flush();
}

void Utf8LineWriter::Line(std::string_view line) {
  if (!ok_) return;
  if (IsAscii(line)) {
    // ASCII is the same in code page 932 and UTF-8.
    char* p = Reserve(line.size() + 2);
    std::memcpy(p, line.data(), line.size());
    p += line.size();
    *p++ = '\r';
    *p++ = '\n';
    Commit(p);
    return;
  }
  const std::string utf8 = LineBytes(line);
  char* p = Reserve(utf8.size());
  std::memcpy(p, utf8.data(), utf8.size());
  Commit(p + utf8.size());
}

void Utf8LineWriter::Write(std::string_view bytes) {
  if (!ok_) return;
  if (bytes.size() < kDirectWrite) {
    char* p = Reserve(bytes.size());
    std::memcpy(p, bytes.data(), bytes.size());
    Commit(p + bytes.size());
    return;
  }
  Flush();
  if (ok_) ok_ = plat::WriteAll(file_.Descriptor(), bytes.data(), bytes.size());
}

void Utf8LineWriter::Flush() {
  if (ok_ && used_ > 0) ok_ = plat::WriteAll(file_.Descriptor(), block_.data(), used_);
  used_ = 0;
}

bool Utf8LineWriter::Close() {
  if (file_.Descriptor() < 0) return false;
  Flush();
  if (!ok_) {
    file_.Abandon();
    return false;
  }
  ok_ = false;
  return file_.Commit(kSyncText) == 0;
}

bool SaveUTF8(const Text& path, const TextList& lines, bool withMark) {
  Utf8LineWriter out(path, withMark && !lines.empty());
  if (!out.IsOpen()) return false;
  const auto meter = MakeMeter("::SaveUTF8 ...", static_cast<uint32_t>(lines.size()));
  for (const Text& line : lines) {
    meter->Step();
    out.Line(line);
  }
  return out.Close();
}

// Text files of the line-based model readers and the UTF-8 line writer.
//
// ReadTextLines loads a whole file, decodes it whatever its encoding into
// code page 932 and cuts it into lines; TextFile is the object behind it.
// A line ends at CR LF, at a lone LF or at a lone CR, whatever the other
// lines of the text end with (LF CR is two line ends). A line that begins
// with a double or single quote runs to the next same quote (across line
// ends) and from there to the next line end.
//
// LineCursor walks the same lines as views into the text without copying;
// the OBJ reader uses it on files with millions of lines. CutLineBlocks
// cuts those lines into runs of about a given size, so that each run can be
// walked on its own (by another thread) with the same result.
//
//   for (LineCursor c(text); c.Next(line);) ...
//   for (const LineBlock& b : CutLineBlocks(text, 1 << 18))
//     for (LineCursor c = LineCursor::Slice(text, b); c.Next(line);) ...
//   if (!SaveUTF8(path, lines, true)) ...   // UTF-8, CR LF after every line
#pragma once
#include <cstdio>
#include <string_view>
#include <vector>

#include "lib/text/text.h"
#include "platform/fs.h"

// A run of whole lines of a text: the bytes [begin, end), holding lines
// firstLine .. firstLine + lines - 1 (0-based), cut at every line end or, for
// a text whose lines were joined with CR LF, at CR LF pairs only.
struct LineBlock {
  size_t begin = 0;
  size_t end = 0;
  size_t firstLine = 0;
  size_t lines = 0;
  bool pairs = false;
};

// The lines of a text as views, cut as TextFile::GetLines cuts them.
class LineCursor {
 public:
  explicit LineCursor(std::string_view text);
  // The lines of a text cut at CR LF pairs only, as the library's SplitLines
  // cuts at the whole "\r\n" (the chunk bodies of a text whose lines were
  // joined with CR LF): a quoted line runs on to the next pair too.
  static LineCursor AtPairs(std::string_view text);
  // The lines of one block of the text (as CutLineBlocks made it).
  static LineCursor Slice(std::string_view text, const LineBlock& block);
  // The next line; false at the end.
  bool Next(std::string_view& line);
  // Where the next line starts; the end of the text after the last line.
  size_t Offset() const { return cutter_.pos; }

 private:
  struct Cutter {
    std::string_view text;
    size_t pos = 0;
    bool pairs = false;  // cut at CR LF pairs only; else at every line end
    // The next CR and LF found so far (the text's size for none; npos
    // before the first search). Searches only move forward.
    size_t nextCr = std::string_view::npos;
    size_t nextLf = std::string_view::npos;
    bool Next(std::string_view& line);
    size_t FindLineEndChar(size_t from);
  };
  Cutter cutter_;
};

// The text's lines (as LineCursor cuts them) from the line start `from` on,
// in blocks of whole lines, each of at least `bytes` bytes but the last; the
// blocks depend on the text, the size and the start alone (line numbers
// count from the start). No block for an empty text.
std::vector<LineBlock> CutLineBlocks(std::string_view text, size_t bytes, size_t from = 0);

class TextFileBase {
 public:
  virtual ~TextFileBase() = default;
  virtual bool Reset() { return true; }
};

// One text file held in memory: its path, its whole text and its lines.
class TextFile : public TextFileBase {
 public:
  TextFile() = default;
  ~TextFile() override { Clear(); }

  bool Reset() override { return Clear(); }
  virtual bool Clear();
  // The lines joined, each followed by "\r\n", when there are lines; else the text.
  virtual Text GetText() const;
  virtual bool SetText(const Text& text);
  virtual bool SetText(const char* text);
  virtual TextList GetLines();
  virtual bool SetLines(const TextList& lines);
  // Reads and decodes the file; true when the text is not empty, or when the
  // file is empty or missing.
  virtual bool Load(const Text& path);
  // The text's bytes unchanged (code page 932).
  [[nodiscard]] virtual bool Save(const Text& path);
  [[nodiscard]] virtual bool SaveAsUtf8(const Text& path, bool withMark);
  virtual bool Read(const Text& path) { return Load(path); }
  [[nodiscard]] virtual bool Write(const Text& path) { return Save(path); }
  virtual bool SetPath(const Text& path);

  const Text& Path() const { return path_; }
  // The decoded text as loaded (for readers that walk it with LineCursor).
  const Text& RawText() const { return text_; }

 private:
  Text path_;
  Text text_;
  TextList lines_;
};

// The lines of a file; empty for a missing, unreadable or empty file.
TextList ReadTextLines(const Text& path);

// No byte from 0x80 up: the same bytes in code page 932 and UTF-8.
bool IsAscii(std::string_view text);
// The bytes Utf8LineWriter::Line writes for a code page 932 line: UTF-8, with "\r\n".
std::string LineBytes(std::string_view line);

// One fopen of the path; nullptr for an empty path.
std::FILE* FOpen(const Text& path, const char* mode);
// meshpage's patient open: the meter nesting starts again at 0, then up to
// `tries` opens, 100 ms apart while another program holds the file, stepping
// a "::Open_File ..." meter; nullptr for an empty path or when it fails.
std::FILE* OpenWaiting(const Text& path, const char* mode, int tries);

// The lines as UTF-8, each followed by "\r\n", after EF BB BF when withMark is
// set (and there are lines). False when the file cannot be opened within 100
// tries ("Can't open wb  " + path logged), or when a write or the close fails.
[[nodiscard]] bool SaveUTF8(const Text& path, const TextList& lines, bool withMark);

// The writer behind SaveUTF8, for writers of millions of lines: output is
// gathered in one block of about a megabyte at a time. A line of ASCII bytes
// goes out as it is; a line with any byte from 0x80 up is converted from code
// page 932 with its line end. After a failed write nothing more is written.
// The file is written whole or not at all (plat::FileReplacement): the text
// goes to a temporary file beside it, which takes the file's name at a
// Close that succeeds; a failed write, or a writer not closed, leaves the
// file as it was and no temporary file.
//
//   Utf8LineWriter out(path, true);
//   if (!out.IsOpen()) return false;
//   out.Line(title);
//   char* p = out.Reserve(80);           // ASCII straight into the block
//   p = WriteDoubleTrim(p, x, 15);
//   out.Commit(p);
//   return out.Close();
class Utf8LineWriter {
 public:
  // Opens as SaveUTF8 does (a device or FIFO is written in place; a
  // read-only file or a folder does not open) and writes EF BB BF when
  // withMark is set.
  Utf8LineWriter(const Text& path, bool withMark);
  ~Utf8LineWriter();
  Utf8LineWriter(const Utf8LineWriter&) = delete;
  Utf8LineWriter& operator=(const Utf8LineWriter&) = delete;

  bool IsOpen() const { return file_.Descriptor() >= 0; }
  // The line and "\r\n" (LineBytes).
  void Line(std::string_view line);
  // Room for n bytes at the returned place; Commit takes the end of what was put there.
  char* Reserve(size_t n);
  void Commit(char* end);
  // Bytes as they are, written without a copy into the block when they are many.
  void Write(std::string_view bytes);
  // Writes what is left, closes and gives the text the file's name; false
  // (and the file as it was) when the file did not open or a write or the
  // close failed.
  [[nodiscard]] bool Close();

 private:
  void Flush();

  plat::FileReplacement file_;
  std::string block_;
  size_t used_ = 0;
  bool ok_ = false;
};

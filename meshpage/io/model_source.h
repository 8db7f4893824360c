// ModelSource: the model file of one reader-selection call, read at most once.
//
// Reader selection makes one source per file and hands it to the content
// tests and to the reader it picks; each asks for what it needs and every
// byte of the file is read from disk at most once:
//
//   ModelSource source(path);
//   Bytes head = source.Head(10);            // as ReadHead(path, 10)
//   const Bytes& all = source.AllBytes();    // the whole file, read once
//   std::string_view text = source.DecodedText();  // DecodeText of it, once
//
// Only regular files are read (links followed): a folder, device or pipe
// counts as a file that cannot be opened. A file of kModelFileLimit bytes or
// more is never read whole (AllBytes is empty), only its head. The file is
// opened on first use and closed when it has been read whole or the source
// ends; it is never read past the size it had when it was opened.
// Reads go through OpenWaiting (one try), as ReadHead's did.
//
// The bytes are read into memory that is not cleared first, and the decoded
// text of a file that decoding leaves as it is (ASCII, code page 932, UTF-8
// holding only ASCII: nearly every model file) is a view into the bytes, not
// a copy of them.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "lib/files/file_io.h"
#include "lib/text/text.h"

// No reader takes a model file of 4 GiB or more (the whole-file read's limit).
constexpr uint64_t kModelFileLimit = kWholeFileLimit + 1;

class ModelSource {
 public:
  explicit ModelSource(Text path);
  ~ModelSource();
  ModelSource(const ModelSource&) = delete;
  ModelSource& operator=(const ModelSource&) = delete;

  const Text& Path() const { return path_; }
  // A regular file (that did not fail to open). Never waits.
  bool IsFile();
  // Its size (when opened: the opened file's); 0 when it is no file.
  uint64_t Size();
  // The file is kModelFileLimit bytes or larger: AllBytes stays empty.
  bool TooLarge();

  // A zeroed buffer of 2n + 2 bytes holding the first min(size, n) bytes;
  // empty when the file cannot be opened ("::ReadHead   Can't open   " +
  // path logged the first time).
  Bytes Head(size_t n);
  // The whole file; empty when it cannot be opened ("Can't open rb  " + path
  // logged, unless Head said it), is too large or a read fails ("Can't read
  // rb  " + path logged).
  const Bytes& AllBytes();
  // DecodeText of AllBytes, as a view into the bytes where decoding changes
  // nothing, else into a decoded copy. It stays valid until Release.
  std::string_view DecodedText();
  // AllBytes holds a zero byte (false when it is empty).
  bool HasZeroByte();
  // Gives back the memory of the bytes and the text, for a reader that has
  // taken what it needs and is sure to give a model; a later use reads the
  // file again.
  void Release();
  // Gives back the memory of the bytes for a reader that works on the
  // decoded text alone, when the text is a copy of its own (else the bytes
  // are the text and stay). The text, the first kKeptHead bytes and the
  // answer of HasZeroByte stay; a later AllBytes reads the file again. Gives
  // the text, as DecodedText does.
  std::string_view KeepTextOnly();
  static constexpr size_t kKeptHead = 16384;

 private:
  enum class State { kClosed, kOpen, kDone, kFailed };
  // What the path names, once, without opening it.
  void Probe();
  void Open();
  // Reads on until at least n bytes are there (fewer at the end of the file).
  void LoadTo(uint64_t n);
  void Close();
  // Forgets the bytes so that the next use opens and reads the file anew.
  void ReadAgain();

  Text path_;
  State state_ = State::kClosed;
  bool probed_ = false;
  bool exists_ = false;
  bool regular_ = false;
  std::FILE* file_ = nullptr;
  uint64_t size_ = 0;  // the size seen by Probe, then by the open
  Bytes bytes_;       // the first bytes read so far, all of them once whole_
  bool whole_ = false;
  bool readError_ = false;
  bool readErrorLogged_ = false;
  bool logged_ = false;
  bool decoded_ = false;
  std::string_view text_;  // the decoded text: in bytes_ or in decodedCopy_
  Text decodedCopy_;       // the text where decoding changes the bytes
  bool textInBytes_ = false;
  int hasZero_ = -1;          // -1: not looked at yet
  bool textOnly_ = false;     // bytes_ holds the head only
};

// The first n bytes of a file in a zeroed buffer of 2n + 2 bytes; empty when
// the file cannot be opened or is no regular file ("::ReadHead   Can't open
// " + path logged). ModelSource::Head on a source of its own.
Bytes ReadHead(const Text& path, size_t n);

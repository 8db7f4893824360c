#include "meshpage/io/model_source.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "lib/log_sink/log_sink.h"
#include "lib/text/encoding.h"
#include "meshpage/io/text_file.h"
#include "meshpage/model/parallel_blocks.h"
#include "platform/fs.h"

namespace {
// The longest byte-order mark that leaves the text in the bytes (UTF-8's).
constexpr size_t kMaxMark = 3;
}  // namespace

ModelSource::ModelSource(Text path) : path_(std::move(path)) {}

ModelSource::~ModelSource() { Close(); }

void ModelSource::Probe() {
  if (probed_) return;
  probed_ = true;
  plat::FileStat stat;
  if (path_.empty() || plat::Stat(plat::OsPath(path_), stat) != 0) return;
  exists_ = true;
  regular_ = (stat.mode & plat::kModeTypeMask) == plat::kModeFile;
  if (regular_ && stat.size > 0) size_ = static_cast<uint64_t>(stat.size);
}

void ModelSource::Open() {
  if (state_ != State::kClosed) return;
  state_ = State::kFailed;
  Probe();
  // A pipe or device would block or never end; a folder is no model. A
  // missing file takes its one try all the same (and is logged by Head).
  if (path_.empty() || (exists_ && !regular_)) return;
  file_ = OpenWaiting(path_, "rb", 1);
  if (!file_) return;
  // The size of what was opened is what is read.
  int64_t size = 0;
  if (plat::OpenFileSize(file_, size) != 0 || size < 0) size = 0;
  size_ = static_cast<uint64_t>(size);
  state_ = State::kOpen;
  if (size_ == 0) Close();
}

void ModelSource::Close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  if (state_ == State::kOpen) state_ = State::kDone;
}

void ModelSource::LoadTo(uint64_t n) {
  n = std::min(n, size_);
  if (state_ != State::kOpen || bytes_.size() >= n) return;
  const size_t had = bytes_.size();
  bytes_.reserve(static_cast<size_t>(n));
  TouchPages(bytes_.data() + had, static_cast<size_t>(n) - had);
  // Read through a small buffer and appended, so that the room for the
  // bytes is never cleared first: it only ever holds bytes that were read.
  uint8_t chunk[64 * 1024];
  while (bytes_.size() < n) {
    const size_t want = std::min(sizeof chunk, static_cast<size_t>(n) - bytes_.size());
    const size_t got = std::fread(chunk, 1, want, file_);
    bytes_.insert(bytes_.end(), chunk, chunk + got);
    if (got < want) {
      readError_ = std::ferror(file_) != 0;
      Close();
      return;
    }
  }
  if (bytes_.size() == size_) Close();
}

bool ModelSource::IsFile() {
  Probe();
  return regular_ && state_ != State::kFailed;
}

uint64_t ModelSource::Size() {
  Probe();
  return state_ == State::kFailed || !regular_ ? 0 : size_;
}

bool ModelSource::TooLarge() { return Size() >= kModelFileLimit; }

Bytes ModelSource::Head(size_t n) {
  if (textOnly_ && n > bytes_.size() && bytes_.size() < size_) ReadAgain();
  Open();
  if (state_ == State::kFailed) {
    if (!logged_) DumpLine("::ReadHead   Can't open   " + path_);
    logged_ = true;
    return Bytes();
  }
  LoadTo(n);
  Bytes head(2 * n + 2, 0);
  // A short read leaves zeros, as the buffer was made.
  const size_t have = std::min(n, bytes_.size());
  if (have > 0) std::memcpy(head.data(), bytes_.data(), have);
  return head;
}

const Bytes& ModelSource::AllBytes() {
  static const Bytes kNone;
  // Not a file or too large: nothing is opened.
  if (!IsFile() || TooLarge()) return kNone;
  if (textOnly_) ReadAgain();
  Open();
  if (state_ == State::kFailed) {
    // Said once, here or by Head: a part read whole without a look at its head is said too.
    if (!logged_) DumpLine("Can't open rb  " + path_);
    logged_ = true;
    return kNone;
  }
  if (TooLarge()) return kNone;  // grown since it was looked at
  LoadTo(size_);
  if (!readError_) return bytes_;
  if (!readErrorLogged_) DumpLine("Can't read rb  " + path_);
  readErrorLogged_ = true;
  return kNone;
}

std::string_view ModelSource::DecodedText() {
  if (decoded_) return text_;
  decoded_ = true;
  const Bytes& bytes = AllBytes();
  // A text cut short at a zero byte (the header of a binary file) is
  // copied all the same, so that KeepTextOnly can give the bytes back; an
  // empty one is the copy's, so that no reader sees a null pointer.
  textInBytes_ = DecodedInPlace(bytes, text_) && !text_.empty() && text_.size() + kMaxMark >= bytes.size();
  if (!textInBytes_) {
    decodedCopy_ = DecodeText(bytes);
    text_ = decodedCopy_;
  }
  return text_;
}

bool ModelSource::HasZeroByte() {
  if (hasZero_ < 0) {
    const Bytes& bytes = AllBytes();
    hasZero_ = !bytes.empty() && std::memchr(bytes.data(), 0, bytes.size()) != nullptr;
  }
  return hasZero_ == 1;
}

std::string_view ModelSource::KeepTextOnly() {
  DecodedText();
  HasZeroByte();
  // A text that is the bytes keeps them (views of it stay valid).
  if (bytes_.size() <= kKeptHead || textInBytes_) return text_;
  bytes_.resize(kKeptHead);
  bytes_.shrink_to_fit();
  Close();
  textOnly_ = true;
  return text_;
}

void ModelSource::ReadAgain() {
  Close();
  state_ = State::kClosed;
  Bytes().swap(bytes_);
  textOnly_ = false;
}

Bytes ReadHead(const Text& path, size_t n) { return ModelSource(path).Head(n); }

void ModelSource::Release() {
  Close();
  state_ = State::kClosed;
  probed_ = exists_ = regular_ = false;
  size_ = 0;
  Bytes().swap(bytes_);
  text_ = {};
  Text().swap(decodedCopy_);
  decoded_ = textInBytes_ = false;
  hasZero_ = -1;
  textOnly_ = false;
  readError_ = false;
}

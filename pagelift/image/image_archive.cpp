/*
 * Implements ImageArchive over either a stdio file or a byte vector, with one position and length
 * kept by the class for both. Every Open call goes through Reopen, which closes what was open and
 * sets path, direction and medium. A store records a failed write in write_failed_, which Write
 * then honours and Close reports. A loading archive bounds seeks by the length known at open,
 * while a store grows length_ as bytes are written.
 */
#include "pagelift/image/image_archive.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/fs.h"

// The result of Close is dropped here.
ImageArchive::~ImageArchive() { Close(); }

void ImageArchive::Reopen(const Text& path, bool loading, bool inMemory) {
  Close();
  path_ = path;
  loading_ = loading;
  in_memory_ = inMemory;
}

bool ImageArchive::OpenLoad(const Text& path) {
  Reopen(path, true, false);
  file_ = plat::OpenFile(plat::OsPath(path), "rb");
  if (!file_) return false;
  int64_t size = 0;
  // The size comes from the open file; a failure closes it and leaves file_ null.
  if (plat::OpenFileSize(file_, size) != 0 || size < 0) {
    std::fclose(file_);
    file_ = nullptr;
    return false;
  }
  length_ = static_cast<uint64_t>(size);
  position_ = 0;
  return true;
}

bool ImageArchive::OpenStore(const Text& path) {
  Reopen(path, false, false);
  // A new store starts with no failed write recorded.
  write_failed_ = false;
  length_ = position_ = 0;
  file_ = plat::OpenFile(plat::OsPath(path), "wb");
  return file_ != nullptr;
}

void ImageArchive::OpenMemory(const Text& path, Bytes bytes) {
  Reopen(path, true, true);
  memory_ = std::move(bytes);
  length_ = memory_.size();
  position_ = 0;
}

void ImageArchive::OpenMemoryStore(const Text& path) {
  Reopen(path, false, true);
  write_failed_ = false;
  memory_.clear();
  length_ = position_ = 0;
}

bool ImageArchive::Close() {
  bool ok = !write_failed_;
  if (file_) {
    // A failed fclose counts only for a store; loads ignore it.
    if (std::fclose(file_) != 0 && !loading_) ok = false;
    file_ = nullptr;
  }
  return ok;
}

uint64_t ImageArchive::GetLength() const { return length_; }

bool ImageArchive::Seek(uint64_t position) {
  // A load may seek to exactly its length, the end, but not past it; a memory store only up to its
  // current size.
  if (loading_ && position > length_) return false;
  if (!in_memory_) {
    if (!file_ || position > INT64_MAX || std::fseek(file_, static_cast<long>(position), SEEK_SET) != 0) return false;
  } else if (!loading_ && position > memory_.size()) {
    return false;
  }
  position_ = position;
  return true;
}

size_t ImageArchive::Read(void* buf, size_t n) {
  if (!loading_ || n == 0) return 0;
  size_t got = 0;
  if (in_memory_) {
    // A position at or past the end copies nothing and returns 0.
    if (position_ < memory_.size()) {
      got = static_cast<size_t>(std::min<uint64_t>(n, memory_.size() - position_));
      std::memcpy(buf, memory_.data() + position_, got);
    }
  } else if (file_) {
    // The file position advances by what fread actually returned.
    got = std::fread(buf, 1, n, file_);
  }
  position_ += got;
  return got;
}

Bytes ImageArchive::ReadRest(uint64_t limit) {
  Bytes out;
  // Example: length 100, position 30, no limit: want is 70; at or past the end it is 0.
  const uint64_t left = position_ < length_ ? length_ - position_ : 0;
  const uint64_t want = std::min(left, limit);
  // Requests over half the address space return an empty result.
  if (want > SIZE_MAX / 2) return out;
  try {
    out.resize(static_cast<size_t>(want));
  } catch (const std::bad_alloc&) {
    return Bytes();
  }
  // Shrinks to what Read actually delivered.
  out.resize(Read(out.data(), out.size()));
  return out;
}

bool ImageArchive::Write(const void* buf, size_t n) {
  if (loading_ || write_failed_) return false;
  if (n == 0) return true;
  if (in_memory_) {
    try {
      const uint8_t* p = static_cast<const uint8_t*>(buf);
      // At the end the bytes are appended; elsewhere they overwrite and extend. Example: size 10,
      // position 8, n 4: resize to 12, copy at 8.
      if (position_ == memory_.size()) {
        memory_.insert(memory_.end(), p, p + n);
      } else {
        if (position_ + n > memory_.size()) memory_.resize(static_cast<size_t>(position_ + n));
        std::memcpy(memory_.data() + position_, p, n);
      }
    } catch (const std::bad_alloc&) {
      // Out of memory marks the store failed, so every later write is refused.
      write_failed_ = true;
      return false;
    }
  } else if (!file_ || std::fwrite(buf, 1, n, file_) != n) {
    write_failed_ = true;
    return false;
  }
  position_ += n;
  // length_ is the furthest byte written, so seeking back to overwrite does not shrink it.
  length_ = std::max(length_, position_);
  return true;
}

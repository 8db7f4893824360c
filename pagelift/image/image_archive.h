// ImageArchive: what the image classes read a file from and write it to (the
// archive of a file): loading or storing, with the file's path, its length,
// a position that can be remembered and sought back to, and reads that say
// how much they got. Loads come from a file or from bytes in memory; stores
// go to a file (checked writes and close) or to memory.
//
//   ImageArchive ar;
//   if (!ar.OpenLoad(path)) return 0;
//   uint8_t head[14];
//   if (ar.Read(head, 14) != 14) ...
//   ar.Close();
#pragma once
#include <cstdint>
#include <cstdio>

#include "lib/text/text.h"

class ImageArchive {
 public:
  ImageArchive() = default;
  ~ImageArchive();
  ImageArchive(const ImageArchive&) = delete;
  ImageArchive& operator=(const ImageArchive&) = delete;

  // A file opened for reading; false when it cannot be opened.
  bool OpenLoad(const Text& path);
  // A file created (or emptied) for writing; false when it cannot be.
  bool OpenStore(const Text& path);
  // Bytes read as the file named path (the name gives the extension).
  void OpenMemory(const Text& path, Bytes bytes);
  // Writes kept in memory (Stored()) under the name path.
  void OpenMemoryStore(const Text& path);
  // Closes the file: false when a write or the close failed.
  bool Close();

  bool IsLoading() const { return loading_; }
  bool IsStoring() const { return !loading_; }
  const Text& GetFilePath() const { return path_; }
  // The file's length in bytes (a store: what was written so far).
  uint64_t GetLength() const;
  uint64_t GetPosition() const { return position_; }
  // False for a position past the end of a loading archive.
  bool Seek(uint64_t position);
  // Drops what is buffered (nothing is, reads go to the file directly).
  void Flush() {}

  // Up to n bytes into buf; the number read (short at the end of the file).
  size_t Read(void* buf, size_t n);
  // All bytes from the position to the end of the file (at most limit).
  Bytes ReadRest(uint64_t limit = UINT64_MAX);
  // False once a write failed; every later write is skipped.
  bool Write(const void* buf, size_t n);

  // What a memory store holds.
  const Bytes& Stored() const { return memory_; }

 private:
  // Closes what is open and starts over on path, for loading or storing, in a
  // file or in memory.
  void Reopen(const Text& path, bool loading, bool inMemory);

  Text path_;
  std::FILE* file_ = nullptr;
  bool loading_ = true;
  bool in_memory_ = false;
  Bytes memory_;
  uint64_t length_ = 0;
  uint64_t position_ = 0;
  bool write_failed_ = false;
};

// Three small records of a path: its status (F_Stat), its attribute bits
// (F_Attribute) and its times (F_Time). Each is built from a path and keeps
// what it found; nothing throws, failures stay in the record.
#pragma once
#include "lib/text/text.h"
#include "platform/fs.h"

// Attribute bits (the Windows values).
constexpr uint32_t kFileAttrReadOnly = plat::kAttrReadOnly;
constexpr uint32_t kFileAttrHidden = plat::kAttrHidden;
constexpr uint32_t kFileAttrSystem = plat::kAttrSystem;
constexpr uint32_t kFileAttrFolder = plat::kAttrFolder;
constexpr uint32_t kFileAttrNormal = plat::kAttrNormal;
constexpr uint32_t kFileAttrInvalid = plat::kAttrInvalid;

// Status of a path: the C library's stat record and its error number.
class F_Stat {
 public:
  explicit F_Stat(const Text& path);
  virtual ~F_Stat() = default;

  virtual bool HasError() const { return error_ != 0; }
  virtual int64_t Size() const { return stat_.size; }
  virtual int64_t ATime() const { return stat_.atime; }
  virtual int64_t MTime() const { return stat_.mtime; }
  virtual int64_t CTime() const { return stat_.ctime; }
  virtual uint16_t Mode() const { return stat_.mode; }
  virtual bool IsFile() const { return (stat_.mode & plat::kModeTypeMask) == plat::kModeFile; }
  virtual bool IsDir() const { return (stat_.mode & plat::kModeTypeMask) == plat::kModeFolder; }

  int Error() const { return error_; }
  const plat::FileStat& Record() const { return stat_; }

 private:
  plat::FileStat stat_;
  int error_ = 0;
};

// Attribute bits of a path, with tests and changes.
class F_Attribute {
 public:
  explicit F_Attribute(const Text& path);
  virtual ~F_Attribute() = default;

  virtual bool NotExist() const { return attributes_ == kFileAttrInvalid; }
  virtual uint32_t GetAttr() const { return attributes_; }
  virtual Text GetPath() const { return path_; }
  virtual uint32_t IsAttr(uint32_t bits) const { return attributes_ & bits; }
  // Change the path's attributes; the stored bits stay as read.
  virtual bool ResetAttr(uint32_t bits);
  virtual bool SetAttr(uint32_t bits);
  // ResetIfSet of read-only, hidden and system.
  virtual bool ResetRHS() { return ResetIfSet(kFileAttrReadOnly | kFileAttrHidden | kFileAttrSystem); }
  // ResetAttr(bits) when any of them is set, else true.
  virtual bool ResetIfSet(uint32_t bits) { return IsAttr(bits) ? ResetAttr(bits) : true; }

 private:
  Text path_;  // separators unified, no trailing separator; empty when unreadable
  uint32_t attributes_ = kFileAttrInvalid;
};

// True when the path is a file whose owner has no write bit (Windows would
// refuse to delete it).
bool IsReadOnlyFile(const Text& path);

// Access and modification time of a path, and changes to them.
class F_Time {
 public:
  explicit F_Time(const Text& path);
  virtual ~F_Time() = default;

  virtual bool HasError() const { return error_ != 0; }
  virtual Text GetPath() const { return path_; }
  // true on success; else the error number is kept and false.
  virtual bool SetTimes(int64_t atime, int64_t mtime);
  virtual bool SetATime(int64_t atime) { return SetTimes(atime, mtime_); }
  virtual bool SetMTime(int64_t mtime) { return SetTimes(atime_, mtime); }

  int64_t ATime() const { return atime_; }
  int64_t MTime() const { return mtime_; }
  int Error() const { return error_; }

 private:
  int64_t atime_ = 0;
  int64_t mtime_ = 0;
  Text path_;
  int error_ = 0;
};

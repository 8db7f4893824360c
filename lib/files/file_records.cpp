/*
 * Each record makes one platform call in its constructor and keeps the result. F_Attribute keeps
 * the path only when the attributes could be read.
 */
#include "lib/files/file_records.h"

#include "lib/files/paths.h"

using plat::OsPath;

F_Stat::F_Stat(const Text& path) { error_ = plat::Stat(OsPath(path), stat_); }

F_Attribute::F_Attribute(const Text& path) {
  attributes_ = plat::GetAttributes(OsPath(path));
  if (attributes_ != kFileAttrInvalid) path_ = RemoveSeparator(NormalizeSeparators(path));
}

// The new bits come from the stored attributes, so a SetAttr followed by ResetAttr on the same
// record undoes the first change.
bool F_Attribute::ResetAttr(uint32_t bits) { return plat::SetAttributes(OsPath(path_), attributes_ & ~bits) == 0; }

bool F_Attribute::SetAttr(uint32_t bits) { return plat::SetAttributes(OsPath(path_), attributes_ | bits) == 0; }

bool IsReadOnlyFile(const Text& path) { return plat::IsReadOnlyFile(OsPath(path)); }

F_Time::F_Time(const Text& path) : path_(path) {
  F_Stat st(path);
  atime_ = st.HasError() ? 0 : st.ATime();
  mtime_ = st.HasError() ? 0 : st.MTime();
}

bool F_Time::SetTimes(int64_t atime, int64_t mtime) {
  int e = plat::SetTimes(OsPath(path_), atime, mtime);
  // The error is only ever overwritten on failure, so a later success leaves an earlier error in
  // place.
  if (e) error_ = e;
  return e == 0;
}

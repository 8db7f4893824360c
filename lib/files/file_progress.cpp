/*
 * Holds one process-wide meter pointer. SetFileProgress swaps it, and each FileProgressScope
 * captures the pointer when it is built, so Begin, Step and End all reach the same meter.
 */
#include "lib/files/file_progress.h"

#include <utility>

namespace {
FileProgress* g_progress = nullptr;
}  // namespace

FileProgress* SetFileProgress(FileProgress* progress) { return std::exchange(g_progress, progress); }

FileProgressScope::FileProgressScope(const Text& caption, int total) : progress_(g_progress) {
  if (progress_) progress_->Begin(caption, total);
}

FileProgressScope::~FileProgressScope() {
  if (progress_) progress_->End();
}

void FileProgressScope::Step() {
  if (progress_) progress_->Step();
}

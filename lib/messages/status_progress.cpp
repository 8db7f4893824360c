/*
 * Holds the one process-wide factory behind MakeStatusProgress, silent at start; nullptr
 * reinstalls the silent maker, which is reported back as nullptr.
 */
#include "lib/messages/status_progress.h"

namespace {

std::unique_ptr<StatusProgress> MakeSilent() { return std::make_unique<StatusProgress>(); }

StatusProgressFactory g_factory = &MakeSilent;

}  // namespace

StatusProgressFactory SetStatusProgressFactory(StatusProgressFactory factory) {
  const StatusProgressFactory previous = g_factory;
  g_factory = factory ? factory : &MakeSilent;
  return previous == &MakeSilent ? nullptr : previous;
}

std::unique_ptr<StatusProgress> MakeStatusProgress() { return g_factory(); }

// StatusProgress: the status line's progress of long list work, as library
// code below the window sees it.
//
// The deferred lists check long lists for repeats with a text, a total and a
// green bar in the main window's status line (pagelift's Message). The lists
// stand below the settings and the window, so they ask for the program's kind
// through a factory, as meters do through MakeMeter: silent until a program
// installs one (InstallWindowStatusProgress in pagelift).
//
//   auto status = MakeStatusProgress();
//   status->Start(text, count, 0x8000);
//   for (...) status->Step();
#pragma once
#include <cstdint>
#include <memory>

#include "lib/text/text.h"

class StatusProgress {
 public:
  virtual ~StatusProgress() = default;
  virtual void Start(const Text& text, int32_t total, int32_t barColour) {}
  virtual void Step() {}
};

using StatusProgressFactory = std::unique_ptr<StatusProgress> (*)();
// Installs a factory (nullptr restores the silent kind); returns the previous one.
StatusProgressFactory SetStatusProgressFactory(StatusProgressFactory factory);
std::unique_ptr<StatusProgress> MakeStatusProgress();

#include "meshpage/app/console_meter.h"

#include <cstdio>

namespace {

void WriteErr(const std::string& s) {
  std::fwrite(s.data(), 1, s.size(), stderr);
  std::fflush(stderr);
}

std::unique_ptr<MessageBase> MakeConsoleMeter(const std::string& caption, uint32_t total) {
  return std::make_unique<MessageCon>(caption, total);
}

}  // namespace

MessageCon::MessageCon(const std::string& caption, uint32_t total) : MessageBase(caption, total) {}

MessageCon::~MessageCon() { Blank(); }

// Covers the longest line written, its carriage return included.
void MessageCon::Blank() {
  if (!IsShown()) return;
  WriteErr(std::string(printed_, ' ') + "\r");
  ClearLastPrintTime();
}

bool MessageCon::Reset() {
  Blank();
  ClearCounts();
  printed_ = 0;
  return true;
}

bool MessageCon::Print() {
  std::string line = Caption() + "    " + GlobalText() + "    " + GlobalBar(20) + "\r";
  WriteErr(line);
  if (line.size() > printed_) printed_ = static_cast<uint32_t>(line.size());
  SetShown(true);
  return true;
}

void InstallConsoleMeter() { SetMeterFactory(&MakeConsoleMeter); }

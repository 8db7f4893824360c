#include "meshpage/app/console_meter.h"

#include "lib/log/tell_user.h"

namespace {

std::unique_ptr<MessageBase> MakeConsoleMeter(const std::string& caption, uint32_t total) {
  return std::make_unique<MessageCon>(caption, total);
}

}  // namespace

MessageCon::MessageCon(const std::string& caption, uint32_t total) : MessageBase(caption, total) {}

MessageCon::~MessageCon() { Blank(); }

// Covers the longest line written, its carriage return included. A message
// written since the last line has taken its place: nothing is left to blank.
void MessageCon::Blank() {
  if (!IsShown()) return;
  BlankProgressLine(printed_);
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
  WriteProgressLine(line);
  if (line.size() > printed_) printed_ = static_cast<uint32_t>(line.size());
  SetShown(true);
  return true;
}

void InstallConsoleMeter() { SetMeterFactory(&MakeConsoleMeter); }

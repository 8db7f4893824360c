// MessageCon: meshpage's progress meter on the console.
//
// One line on the standard error stream shows the caption, the process-wide
// step counters and a 20-character bar, and ends in a carriage return so the
// next line overwrites it; the line is blanked when the meter ends. Output
// comes only through Show (at most every 100 ms for the whole process).
// Messages (TellUser) written while the line stands start a line of their own.
#pragma once
#include <cstdint>
#include <string>

#include "lib/messages/message_base.h"

class MessageCon : public MessageBase {
 public:
  // A total below 10 leaves the meter without a total: Step never prints.
  explicit MessageCon(const std::string& caption = std::string(), uint32_t total = 0);
  ~MessageCon() override;

  bool Reset() override;
  bool Print() override;

  // Length of the longest line written since construction or Reset.
  uint32_t PrintedLength() const { return printed_; }

 private:
  void Blank();

  uint32_t printed_ = 0;
};

// Makes MessageCon the meter that library loops build (MakeMeter).
void InstallConsoleMeter();

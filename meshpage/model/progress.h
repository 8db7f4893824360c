// Progress of the long model operations ("Pack ...", "CalcNormal ...",
// "unique name ..."): the program's meter (MakeMeter; the console meter in
// meshpage) opened with a caption and a total, one Step() per unit of work,
// closed by Close() or at the end of the scope.
#pragma once
#include <memory>

#include "lib/messages/message_base.h"

class ModelMeter {
 public:
  ModelMeter(const char* caption, int total) : meter_(MakeMeter(caption, total < 0 ? 0u : uint32_t(total))) {}
  void Step() {
    if (meter_) meter_->Step();
  }
  void Close() { meter_.reset(); }

 private:
  std::unique_ptr<MessageBase> meter_;
};

// Records the caption, total and steps of every meter built through the
// program's meter factory (MakeMeter) while it lives, and whether the meter
// has ended. The meters are real MessageBase meters, so nesting and the
// process-wide counters work as in the programs.
//
// Header only: each build compiles it with its own Text.
//
//   testsupport::RecordingMeters meters;
//   ... EXPECT_EQ(meters.entries()[0].steps, 12u);
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "lib/messages/message_base.h"

namespace testsupport {

class RecordingMeters {
 public:
  struct Entry {
    Text caption;
    uint32_t total = 0;
    uint32_t steps = 0;
    bool ended = false;
  };
  using Entries = std::vector<Entry>;

  RecordingMeters() : previous_(SetMeterFactory(&Record)) { Log().clear(); }
  ~RecordingMeters() { SetMeterFactory(previous_); }
  RecordingMeters(const RecordingMeters&) = delete;
  RecordingMeters& operator=(const RecordingMeters&) = delete;

  const Entries& entries() const { return Log(); }

 private:
  class Meter : public MessageBase {
   public:
    Meter(const ::Text& caption, uint32_t total, size_t slot) : MessageBase(caption, total), slot_(slot) {}
    ~Meter() override { Log()[slot_].ended = true; }
    bool Step() override {
      ++Log()[slot_].steps;
      return MessageBase::Step();
    }

   private:
    size_t slot_;
  };
  // The factory is a plain function, so the log is the process's.
  static Entries& Log() {
    static Entries log;
    return log;
  }
  static std::unique_ptr<MessageBase> Record(const Text& caption, uint32_t total) {
    Log().push_back({caption, total, 0, false});
    return std::make_unique<Meter>(caption, total, Log().size() - 1);
  }
  MeterFactory previous_;
};

}  // namespace testsupport

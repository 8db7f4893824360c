// A meter factory for tests: records each meter's caption, total and steps.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "lib/messages/message_base.h"

// One entry per meter made: the caption and total passed to the factory, how many times Step ran,
// and whether the meter has been destroyed.
struct MeterRecord {
  std::string caption;
  uint32_t total = 0;
  int steps = 0;
  bool closed = false;
};

class RecordingMeters {
 public:
  RecordingMeters() { previous_ = SetMeterFactory(&Make); Records().clear(); }
  ~RecordingMeters() { SetMeterFactory(previous_); }
  static std::vector<MeterRecord>& Records() {
    static std::vector<MeterRecord> records;
    return records;
  }

 private:
  class Meter : public MessageBase {
   public:
    // Keeps an index into Records rather than a pointer, because a later meter's push_back may
    // reallocate the vector.
    explicit Meter(size_t slot) : slot_(slot) {}
    ~Meter() override { Records()[slot_].closed = true; }
    bool Step() override {
      ++Records()[slot_].steps;
      return true;
    }

   private:
    size_t slot_;
  };
  static std::unique_ptr<MessageBase> Make(const Text& caption, uint32_t total) {
    Records().push_back({caption, total, 0, false});
    return std::make_unique<Meter>(Records().size() - 1);
  }
  MeterFactory previous_;
};

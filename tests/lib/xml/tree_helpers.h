// Small element makers shared by the tree and writer tests.
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "lib/messages/message_base.h"

#include "lib/xml/xml_element.h"

namespace xmltest {

inline Xml_E Make(const Text& name, const Text& value = Text()) {
  Xml_E e(name);
  e.SetValue(value);
  return e;
}

inline Xml_E WithChildren(Xml_E e, std::initializer_list<Xml_E> children) {
  for (const Xml_E& c : children) e.AddChild(c);
  return e;
}

inline Xml_E WithAttribute(Xml_E e, const Text& name, const Text& value) {
  e.AddAttribute(name, value);
  return e;
}

inline Xml_E Comment(const Text& text) {
  Xml_E e;
  e.SetComment(text);
  return e;
}

// Records the caption, total and steps of every meter built while it lives,
// and whether the meter has ended.
class MeterLog {
 public:
  struct Entry {
    Text caption;
    uint32_t total = 0;
    uint32_t steps = 0;
    bool ended = false;
  };
  using Entries = std::vector<Entry>;
  MeterLog() : previous_(SetMeterFactory(&Record)) { Log().clear(); }
  ~MeterLog() { SetMeterFactory(previous_); }
  MeterLog(const MeterLog&) = delete;
  MeterLog& operator=(const MeterLog&) = delete;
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

}  // namespace xmltest

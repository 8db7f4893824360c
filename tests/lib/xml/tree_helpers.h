// Small element makers shared by the tree and writer tests.
#pragma once
#include <initializer_list>
#include <memory>
#include <utility>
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

// Records the caption and total of every meter built while it lives.
class MeterLog {
 public:
  using Entries = std::vector<std::pair<Text, uint32_t>>;
  MeterLog() : previous_(SetMeterFactory(&Record)) { Log().clear(); }
  ~MeterLog() { SetMeterFactory(previous_); }
  MeterLog(const MeterLog&) = delete;
  MeterLog& operator=(const MeterLog&) = delete;
  const Entries& entries() const { return Log(); }

 private:
  static Entries& Log() {
    static Entries log;
    return log;
  }
  static std::unique_ptr<MessageBase> Record(const Text& caption, uint32_t total) {
    Log().emplace_back(caption, total);
    return std::make_unique<MessageBase>(caption, total);
  }
  MeterFactory previous_;
};

}  // namespace xmltest

// A pair of texts: a name and its value (a texture's id and path, for
// instance), as the readers keep them while they resolve references by name.
#pragma once
#include "lib/text/text.h"

class NameValue {
 public:
  NameValue() = default;
  NameValue(const Text& name, const Text& value) : name_(name), value_(value) {}

  const Text& GetName() const { return name_; }
  const Text& GetValue() const { return value_; }
  bool SetName(const Text& name) {
    name_ = name;
    return true;
  }
  bool SetValue(const Text& value) {
    value_ = value;
    return true;
  }

 private:
  Text name_;
  Text value_;
};

// Text shape checks for values that vary between runs (time stamps,
// counters): '#' in the shape stands for one decimal digit, everything else
// for itself.
//
//   EXPECT_TRUE(HasShape(stamp, "####/##/## ##:##:##"));
#pragma once
#include <string>
#include <string_view>

namespace testsupport {

inline bool ShapeAt(std::string_view text, size_t at, std::string_view shape) {
  if (text.size() < at || text.size() - at < shape.size()) return false;
  for (size_t i = 0; i < shape.size(); ++i) {
    const char c = text[at + i];
    if (shape[i] == '#' ? (c < '0' || c > '9') : c != shape[i]) return false;
  }
  return true;
}

// The whole text has the shape.
inline bool HasShape(std::string_view text, std::string_view shape) {
  return text.size() == shape.size() && ShapeAt(text, 0, shape);
}

// The position of the first piece of the text with the shape, or npos.
inline size_t FindShape(std::string_view text, std::string_view shape) {
  for (size_t at = 0; at + shape.size() <= text.size(); ++at)
    if (ShapeAt(text, at, shape)) return at;
  return std::string_view::npos;
}

}  // namespace testsupport

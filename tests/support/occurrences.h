// How many times a piece of text stands in a text, the places not
// overlapping: how often a line was said, a statement written.
//
//   EXPECT_EQ(testsupport::Occurrences(err, "meshpage: model not written"), 1u);
#pragma once
#include <cstddef>
#include <string>

namespace testsupport {

inline size_t Occurrences(const std::string& text, const std::string& part) {
  if (part.empty()) return 0;
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

}  // namespace testsupport

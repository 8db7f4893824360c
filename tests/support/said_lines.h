// The lines a program said on its error stream, as "grep '^meshpage:'" finds
// them: the lines (cut at line ends only, so a progress line standing before
// a message hides it) that begin with the program's name and a colon.
//
//   testing::internal::CaptureStderr();
//   Read(path);
//   EXPECT_EQ(testsupport::SaidLines(testing::internal::GetCapturedStderr()),
//             std::vector<std::string>{"meshpage: 4 of 9 triangles read, ..."});
//
// SaidBy gathers both places a message goes to (TellUser), the stream and the
// debug dump, while a call runs; SaidOnce is what one message said once gives:
//
//   EXPECT_EQ(testsupport::SaidBy([&] { model = Read(path); }), testsupport::SaidOnce(line));
#pragma once
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/dump_lines.h"

namespace testsupport {

inline std::vector<std::string> SaidLines(std::string_view err, std::string_view program = "meshpage") {
  std::vector<std::string> out;
  const std::string head = std::string(program) + ":";
  for (size_t at = 0; at < err.size();) {
    size_t end = err.find('\n', at);
    if (end == std::string_view::npos) end = err.size();
    const std::string_view line = err.substr(at, end - at);
    if (line.substr(0, head.size()) == head) out.emplace_back(line);
    at = end + 1;
  }
  return out;
}

// meshpage's messages on the error stream and the debug-dump lines.
struct Said {
  std::vector<std::string> stream, dump;
  bool operator==(const Said&) const = default;
  friend void PrintTo(const Said& said, std::ostream* os) {
    *os << "stream " << testing::PrintToString(said.stream) << ", dump " << testing::PrintToString(said.dump);
  }
};

template <class Call>
Said SaidBy(Call call) {
  Said said;
  testing::internal::CaptureStderr();
  said.dump = DumpLinesOf(call);
  said.stream = SaidLines(testing::internal::GetCapturedStderr());
  return said;
}

// "meshpage: <line>" on the stream and the line in the dump; nothing for an empty line.
inline Said SaidOnce(const std::string& line) {
  if (line.empty()) return Said();
  return Said{{"meshpage: " + line}, {line}};
}

}  // namespace testsupport

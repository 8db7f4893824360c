// Helpers for the files module tests: library text from UTF-8, a sink that
// records debug-dump lines, and a scratch folder named in library text.
#pragma once
#include <string>

#include "lib/log_sink/log_sink.h"
#include "lib/text/encoding.h"
#include "lib/text/text.h"
#include "platform/clock.h"
#include "tests/support/scratch.h"

inline Text T(const std::string& utf8) { return FromUtf8(utf8); }
inline std::string U(const Text& text) { return TextToUtf8(text); }
// UTF-8 from a u8 literal (plain narrow literals are code page 932 in the narrow build).
inline std::string S8(std::u8string_view s) { return std::string(s.begin(), s.end()); }

struct LogRecorder {
  TextList lines;
  ScopedLogSink sink{[this](const Text& t) {
    lines.push_back(t);
    return true;
  }};
};

// A scratch folder, a fake clock (waits advance it, nothing sleeps) and a log recorder.
class FilesFixture : public ::testing::Test {
 protected:
  Text Path(const std::string& name) const { return T(scratch.Join(name)); }
  Text Dir() const { return T(scratch.path()); }

  testsupport::Scratch scratch;
  plat::FakeClock clock{1700000000, 0};
  plat::ScopedClock scoped{&clock};
  LogRecorder log;
};

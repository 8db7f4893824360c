// Base64 text (RFC 4648, the standard alphabet) decoded into bytes.
//
//   Base64Result r = Base64Decode("SGVs\r\nbG8=");   // r.bytes "Hello", r.skipped 0
//
// Text written over several lines is the usual form: blanks, tabs, CRs and
// LFs are passed over. The first "=" ends the data (padding). Any other
// character outside the alphabet is passed over too and counted, so the
// caller can say once that the text was not clean. Bits left over at the end
// (fewer than eight) are dropped, as the RFC's padding rules imply. The result
// is never longer than three quarters of the text. Text-neutral, so one build
// serves both programs.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

struct Base64Result {
  std::vector<uint8_t> bytes;
  // Characters outside the alphabet that were passed over (white space not counted).
  size_t skipped = 0;
};

Base64Result Base64Decode(std::string_view text);

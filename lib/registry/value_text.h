// The text forms of typed settings values, shared by the registry and the
// INI-backed settings store: numbers as the C runtime writes and reads them
// (whatever the user's locale), rectangles and points as blank-separated
// numbers.
#pragma once
#include "lib/text/text.h"
#include "platform/window_pos.h"

// "%d" / "%lld".
Text IntToText(int64_t value);
// "%09d": at least nine characters, zeros after the sign.
Text IntToText09(int32_t value);
// "%g".
Text DoubleToTextShort(double value);
// Like _wtoi: blanks, sign, decimal digits; 0 without digits; clamped to 32 bits.
int32_t TextToInt(const Text& text);
// Like _wtof: blanks, then the longest number; 0 without one.
double TextToDoubleValue(const Text& text);

// "l t r b" (or "%09d" each); quoted puts the text in double quotes.
Text RectToText(const plat::WinRect& rect, bool pad09, bool quoted);
Text PointToText(const plat::WinPoint& point, bool pad09, bool quoted);
// One pair of enclosing quotes stripped, split at blanks; missing numbers are 0.
plat::WinRect TextToRect(const Text& text);
plat::WinPoint TextToPoint(const Text& text);

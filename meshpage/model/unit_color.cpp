/*
 * Turns unit colour components into bytes and packs them into an int, first component in the low
 * byte.
 */
#include "meshpage/model/unit_color.h"

#include <cmath>
#include <limits>

uint8_t UnitTo255Byte(double unit) {
  const double t = std::trunc(unit * 255.0);
  // NaN or out-of-range values give 0; otherwise the byte wraps, so 1.01 becomes 257, then 1.
  if (!(t >= -2147483648.0 && t < 2147483648.0)) return 0;
  return static_cast<uint8_t>(static_cast<uint32_t>(static_cast<int32_t>(t)) & 0xFF);
}

int32_t ColorFromUnit255(const Vec3d& rgb) {
  return UnitTo255Byte(rgb.x) + 256 * UnitTo255Byte(rgb.y) + 65536 * UnitTo255Byte(rgb.z);
}

uint8_t UnitToByte(double unit) {
  const double t = std::trunc(unit * 256.0);
  int32_t whole = std::numeric_limits<int32_t>::min();
  // NaN or out-of-range values keep int32 min, whose low 16 bits are 0.
  if (t >= -2147483648.0 && t < 2147483648.0) whole = static_cast<int32_t>(t);
  const auto low16 = static_cast<uint16_t>(whole);
  // 1.0 gives 256 and -0.5 gives 65408 in the low 16 bits; both clamp to 255.
  return low16 > 255 ? 255 : static_cast<uint8_t>(low16);
}

int32_t ColorFromUnit(double r, double g, double b) {
  return UnitToByte(r) + 256 * UnitToByte(g) + 65536 * UnitToByte(b);
}

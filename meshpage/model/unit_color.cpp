#include "meshpage/model/unit_color.h"

#include <cmath>

uint8_t UnitTo255Byte(double unit) {
  const double t = std::trunc(unit * 255.0);
  if (!(t >= -2147483648.0 && t < 2147483648.0)) return 0;
  return static_cast<uint8_t>(static_cast<uint32_t>(static_cast<int32_t>(t)) & 0xFF);
}

int32_t ColorFromUnit255(const Vec3d& rgb) {
  return UnitTo255Byte(rgb.x) + 256 * UnitTo255Byte(rgb.y) + 65536 * UnitTo255Byte(rgb.z);
}

// Part colours from components given as numbers from 0 to 1, as VRML, X3D,
// AC3D, AMF and MQO write them: each component times 255, truncated toward
// zero, keeps its low eight bits (so 1.0 gives 255, 0.5 gives 127 and -0.5
// gives 0x81); red lands in the low byte.
//
//   part.SetColor(ColorFromUnit255(Vec3d(1, 0.5, 0)));   // 0x007FFF
#pragma once
#include <cstdint>

#include "meshpage/model/vectors.h"

// A value outside the 32-bit range, or NaN, gives 0: the low byte of the
// processor's "integer indefinite", as on x86.
uint8_t UnitTo255Byte(double unit);
// red + green x 256 + blue x 65536.
int32_t ColorFromUnit255(const Vec3d& rgb);

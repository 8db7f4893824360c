// Part colours from components given as numbers from 0 to 1. Two rules,
// each the one its formats were written for:
// - VRML, X3D, AC3D, AMF and MQO: each component times 255, truncated toward
//   zero, keeps its low eight bits (so 1.0 gives 255, 0.5 gives 127 and -0.5
//   gives 0x81);
// - OBJ's material library and COLLADA: each component times 256, truncated
//   toward zero, as an unsigned 16-bit value, above 255 giving 255 (so 1.0
//   gives 255, 0.5 gives 128 and -0.5 gives 255).
// Red lands in the low byte.
//
//   part.SetColor(ColorFromUnit255(Vec3d(1, 0.5, 0)));   // 0x007FFF
//   part.SetColor(ColorFromUnit(1, 0.5, 0));             // 0x0080FF
#pragma once
#include <cstdint>

#include "meshpage/model/vectors.h"

// A value outside the 32-bit range, or NaN, gives 0: the low byte of the
// processor's "integer indefinite", as on x86.
uint8_t UnitTo255Byte(double unit);
// red + green x 256 + blue x 65536.
int32_t ColorFromUnit255(const Vec3d& rgb);

// The times-256 rule. Outside the 32-bit range, and for NaN, the truncated
// value is the processor's "integer indefinite" (the most negative value), as
// on x86, whose 16-bit form is 0.
uint8_t UnitToByte(double unit);
// red + green x 256 + blue x 65536.
int32_t ColorFromUnit(double r, double g, double b);

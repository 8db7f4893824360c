// Pixel codes the image decoders share: 32-bit values 0xAARRGGBB (byte 0
// blue, byte 3 alpha), as the image library holds its pictures and the image
// codecs take them. Text-neutral, so one build serves both programs.
#pragma once
#include <cstdint>

inline uint32_t OpaqueRGB(uint32_t r, uint32_t g, uint32_t b) { return 0xFF000000u | r << 16 | g << 8 | b; }
// 1-5-5-5: alpha 0xFF when bit 15 is set, each channel's five bits times 8.
inline uint32_t Pixel1555(uint32_t v) {
  return (v & 0x8000 ? 0xFF000000u : 0u) | ((v >> 10) & 31) << 19 | ((v >> 5) & 31) << 11 | (v & 31) << 3;
}

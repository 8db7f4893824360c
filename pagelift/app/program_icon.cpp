/*
 * Draws the icon pixel by pixel. Each pixel centre inside a rounded square, inset by a margin,
 * takes the square's colour, or the arrow's colour when it falls in the head or shaft; every other
 * pixel stays 0.
 */
#include "pagelift/app/program_icon.h"

#include <algorithm>
#include <cmath>

plat::Picture MakeProgramIcon(int32_t size) {
  plat::Picture p;
  p.width = p.height = std::max<int32_t>(size, 1);
  p.pixels.assign(static_cast<size_t>(p.width) * static_cast<size_t>(p.height), 0);
  const double s = p.width;
  const double radius = s * 0.2, margin = s / 32.0;
  for (int32_t y = 0; y < p.height; ++y) {
    for (int32_t x = 0; x < p.width; ++x) {
      const double cx = x + 0.5, cy = y + 0.5;
      // Inside the rounded square?
      const double dx = std::max({margin + radius - cx, cx - (s - margin - radius), 0.0});
      const double dy = std::max({margin + radius - cy, cy - (s - margin - radius), 0.0});
      if (dx * dx + dy * dy > radius * radius) continue;
      uint32_t colour = 0xFF2D6CDF;
      // The arrow: a head over the upper half, a shaft below it.
      const double u = cx / s - 0.5, v = cy / s;
      // The head widens from a point at v = 0.18 to a half-width of 0.32 at v = 0.5.
      const bool head = v >= 0.18 && v <= 0.5 && std::fabs(u) <= (v - 0.18) * 1.0;
      const bool shaft = v > 0.5 && v <= 0.82 && std::fabs(u) <= 0.11;
      if (head || shaft) colour = 0xFFFFFFFF;
      p.pixels[static_cast<size_t>(y) * static_cast<size_t>(p.width) + static_cast<size_t>(x)] = colour;
    }
  }
  return p;
}

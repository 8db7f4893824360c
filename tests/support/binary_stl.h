// The bytes of a binary STL file: an 80-byte header of 'b', the facet count,
// and per facet the normal (0, 0, 1), its three corners and a zero attribute.
//
//   s.Write("one.stl", testsupport::BinaryStl({{0, 0, 0, 1, 0, 0, 0, 1, 0}}));
//   s.Write("big.stl", testsupport::HeightFieldStl(708));   // a million facets
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// Each facet is x y z of its three corners.
inline std::string BinaryStl(const std::vector<std::array<float, 9>>& facets) {
  std::string stl(80, 'b');
  const auto count = static_cast<uint32_t>(facets.size());
  stl.append(reinterpret_cast<const char*>(&count), 4);
  stl.reserve(84 + facets.size() * 50);
  for (const auto& corners : facets) {
    const float normal[3] = {0, 0, 1};
    stl.append(reinterpret_cast<const char*>(normal), sizeof normal);
    stl.append(reinterpret_cast<const char*>(corners.data()), sizeof(float) * 9);
    stl.append(2, '\0');
  }
  return stl;
}

// A height field of side x side vertices as a binary STL: 2 (side - 1)^2
// facets (708 gives 999,698), z from 0 to 10. Written straight into the bytes:
// a big one costs no list of facets first.
inline std::string HeightFieldStl(int side) {
  const uint32_t cells = static_cast<uint32_t>(side - 1);
  const uint32_t count = 2 * cells * cells;
  std::string stl(80, 'b');
  stl.append(reinterpret_cast<const char*>(&count), 4);
  stl.reserve(84 + size_t{count} * 50);
  const auto facet = [&](std::array<int, 6> xy) {
    float corners[12] = {0, 0, 1};  // the normal, then the corners
    for (int c = 0; c < 3; ++c) {
      const int x = xy[2 * c], y = xy[2 * c + 1];
      corners[3 + 3 * c] = static_cast<float>(x);
      corners[4 + 3 * c] = static_cast<float>(y);
      corners[5 + 3 * c] = static_cast<float>((x * 7 + y * 13) % 11);
    }
    stl.append(reinterpret_cast<const char*>(corners), sizeof corners);
    stl.append(2, '\0');
  };
  for (int y = 0; y + 1 < side; ++y)
    for (int x = 0; x + 1 < side; ++x) {
      facet({x, y, x + 1, y, x + 1, y + 1});
      facet({x, y, x + 1, y + 1, x, y + 1});
    }
  return stl;
}

}  // namespace testsupport

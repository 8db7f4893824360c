// The bytes of a binary STL file: an 80-byte header of 'b', the facet count,
// and per facet the normal (0, 0, 1), its three corners and a zero attribute.
//
//   s.Write("one.stl", testsupport::BinaryStl({{0, 0, 0, 1, 0, 0, 0, 1, 0}}));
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

}  // namespace testsupport

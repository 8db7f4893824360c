// The readers' table of coordinates that hold no number: a vertex field
// written "nan", "-inf" or as a word reads as NaN, so that the conversion
// leaves out the faces and lines that use it, and a field that begins with a
// number ("1.5abc") reads as that number.
//
//   testsupport::ExpectNotNumbersAreNaN(OBJ_ToGonsA, "m.obj", [](const std::string& word, int at) {
//     return "v 0 0 0\nv 1 0 0\nv 0 1 0\nv " + testsupport::NotNumberVertex(word, at, " ") + ...;
//   });
//
// Header only, for meshpage's reader tests.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "meshpage/io/read_context.h"
#include "meshpage/model/gons.h"
#include "tests/support/read_file.h"
#include "tests/support/scratch.h"

namespace testsupport {

// What files write where a coordinate holds no number: C's printf for a lost
// value, and words.
inline constexpr const char* kNotNumbers[] = {"nan", "-nan", "inf", "-inf", "blah", "a"};

// Equal component by component, NaN (a coordinate that held no number) to NaN.
template <class V>
bool SameCoordinates(const V& a, const V& b) {
  constexpr size_t n = sizeof(V) / sizeof(double);
  static_assert(sizeof(V) == n * sizeof(double));
  const auto* x = reinterpret_cast<const double*>(&a);
  const auto* y = reinterpret_cast<const double*>(&b);
  for (size_t k = 0; k < n; ++k)
    if (!(x[k] == y[k] || (std::isnan(x[k]) && std::isnan(y[k])))) return false;
  return true;
}

// The fourth vertex: coordinate `at` (0 x, 1 y, 2 z) written as the word,
// the others 0, joined by the separator.
inline std::string NotNumberVertex(const std::string& word, int at, const std::string& separator) {
  std::string out;
  for (int k = 0; k < 3; ++k) out += (k ? separator : "") + (k == at ? word : std::string("0"));
  return out;
}

// A file of five vertices, (0 0 0) (1 0 0) (0 1 0), the fourth of
// NotNumberVertex(word, at, ...) and a fifth written "1.5abc 1 1", and three
// faces over them, 0 1 2, 1 2 3 and 2 1 4 (0-based).
using NotNumberFile = std::function<std::string(const std::string& word, int at)>;

// Each word in each coordinate: the file reads as three faces, of which only
// the second names a vertex that is not finite, and there it is NaN; the
// fifth vertex has a coordinate 1.5 times the unit (a reader may scale and
// turn the model: the unit is the smallest coordinate above 0 it gives).
inline void ExpectNotNumbersAreNaN(ReaderEntry read, const std::string& name, const NotNumberFile& file) {
  const Scratch scratch;
  for (const char* word : kNotNumbers) {
    for (int at = 0; at < 3; ++at) {
      SCOPED_TRACE(testing::Message() << word << " as coordinate " << at);
      scratch.Write(name, file(word, at));
      const GonsA model = ReadFile(read, scratch.Join(name));
      size_t faces = 0, notFinite = 0, nan = 0;
      std::vector<double> sizes;  // of the finite coordinates
      for (const Gons& part : model) {
        for (const Face& face : part.faces) {
          ++faces;
          bool finite = true;
          for (const CornerIdx& c : face) {
            if (c.vertex < 0 || static_cast<size_t>(c.vertex) >= part.vertices.size()) continue;
            const Vec3d& v = part.vertices[static_cast<size_t>(c.vertex)];
            finite = finite && v.IsFinite();
            nan += std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z);
            for (const double d : {v.x, v.y, v.z})
              if (std::isfinite(d) && d != 0.0) sizes.push_back(std::fabs(d));
          }
          notFinite += !finite;
        }
      }
      EXPECT_EQ(faces, 3u);
      EXPECT_EQ(notFinite, 1u);
      EXPECT_EQ(nan, 1u);  // the one corner that names it
      const double unit = sizes.empty() ? 0.0 : *std::min_element(sizes.begin(), sizes.end());
      EXPECT_NE(std::find(sizes.begin(), sizes.end(), 1.5 * unit), sizes.end()) << "unit " << unit;
    }
  }
}

}  // namespace testsupport

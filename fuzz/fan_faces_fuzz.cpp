// The faces made to draw as fans, on faces of the input's making. The first
// byte chooses how the rest is read:
// - even: corners on a small grid of whole numbers (two signed bytes a
//   corner; with bit 1 set a third for z), so that corners fall on one
//   line, on one point and on each other's edges as often as not;
// - odd: corners of raw doubles (three per corner), NaN, infinities and
//   the largest and smallest numbers among them.
// In both, a corner may name an earlier vertex again (a byte 0xFF names the
// vertex two back).
// Promises: nothing breaks; what replaces a face is made of its corners;
// on the grid, the triangles that come turn with the face and cover its
// area exactly, and a polygon whose edges neither cross nor touch is always
// cut into triangles.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <vector>

#include "fuzz/support/fuzz_input.h"
#include "meshpage/model/face_fans.h"
#include "meshpage/model/geometry.h"
#include "meshpage/model/polygon_triangles.h"

namespace {

constexpr size_t kMostCorners = 4096;

bool OnSegment(const Point2& a, const Point2& b, const Point2& p) {
  return Orient2d(a, b, p) == 0 && std::fmin(a.x, b.x) <= p.x && p.x <= std::fmax(a.x, b.x) &&
         std::fmin(a.y, b.y) <= p.y && p.y <= std::fmax(a.y, b.y);
}

// Segments ab and cd meet (touching counts).
bool Meet(const Point2& a, const Point2& b, const Point2& c, const Point2& d) {
  const int d1 = Orient2d(a, b, c), d2 = Orient2d(a, b, d), d3 = Orient2d(c, d, a), d4 = Orient2d(c, d, b);
  if (d1 * d2 < 0 && d3 * d4 < 0) return true;
  return OnSegment(a, b, c) || OnSegment(a, b, d) || OnSegment(c, d, a) || OnSegment(c, d, b);
}

// No two edges meet but neighbours at their shared corner, and neighbours
// do not run back along each other. (Every pair: small polygons only.)
bool StrictlySimple(const std::vector<Point2>& p) {
  const size_t n = p.size();
  if (n < 3 || n > 64) return false;
  for (size_t i = 0; i < n; ++i) {
    const Point2 &a = p[i], &b = p[(i + 1) % n];
    if (a == b) return false;
    for (size_t j = i + 1; j < n; ++j) {
      const Point2 &c = p[j], &d = p[(j + 1) % n];
      const bool neighbours = j == i + 1 || (i == 0 && j == n - 1);
      if (!neighbours) {
        if (Meet(a, b, c, d)) return false;
      } else if (j == i + 1 ? OnSegment(a, b, d) || OnSegment(c, d, a)
                            : OnSegment(c, d, b) || OnSegment(a, b, c)) {
        return false;
      }
    }
  }
  return true;
}

double TwiceArea(const std::vector<Point2>& p) {
  double sum = 0;
  for (size_t i = 0; i < p.size(); ++i) sum += p[i].x * p[(i + 1) % p.size()].y - p[(i + 1) % p.size()].x * p[i].y;
  return sum;
}

// FitFaceToFan, with the promise that what replaces the face is made of its
// corners (their vertex, normal and texture-coordinate indices as it has them).
FanFit FitOwnCorners(const Face& face, const std::vector<Vec3d>& vertices, FaceList& out) {
  const FanFit fit = FitFaceToFan(face, vertices, out);
  auto key = [](const CornerIdx& c) { return std::tuple(c.vertex, c.normal, c.texCoord); };
  std::vector<std::tuple<int32_t, int32_t, int32_t>> own;
  for (const CornerIdx& c : face) own.push_back(key(c));
  std::sort(own.begin(), own.end());
  for (const Face& f : out)
    for (const CornerIdx& c : f)
      fuzzsupport::Check(std::binary_search(own.begin(), own.end(), key(c)),
                         "a replacing face is made of the face's corners");
  return fit;
}

void GridPolygon(const uint8_t* data, size_t size, bool threeD) {
  Gons part;
  Face face;
  const size_t step = threeD ? 3 : 2;
  for (size_t at = 0; at + step <= size && face.size() < kMostCorners; at += step) {
    if (data[at] == 0xFF && part.vertices.size() >= 2) {
      face.push_back({part.VertexCount() - 2, -1, -1});
      continue;
    }
    const double x = static_cast<int8_t>(data[at]), y = static_cast<int8_t>(data[at + 1]);
    const double z = threeD ? static_cast<int8_t>(data[at + 2]) / 16.0 : 0.0;
    face.push_back({part.VertexCount(), -1, static_cast<int32_t>(face.size())});
    part.vertices.push_back({x, y, z});
  }
  if (face.empty()) return;
  FaceList out;
  const FanFit fit = FitOwnCorners(face, part.vertices, out);
  if (fit == FanFit::kTriangles) {
    // Flat on the grid: the triangles' area is the face's, and none turns back.
    const Vec3d normal = FaceNormal(face, part.vertices);
    double covered = 0;
    for (const Face& t : out) {
      fuzzsupport::Check(t.size() == 3, "triangles of three corners");
      const Vec3d n = FaceNormal(t, part.vertices);
      if (!threeD) fuzzsupport::Check(n.Dot(normal) >= 0, "no triangle turns against its face");
      covered += std::sqrt(n.Dot(n));
    }
    if (!threeD)
      fuzzsupport::Check(std::fabs(covered - std::sqrt(normal.Dot(normal))) <= 1e-9 * covered,
                         "the triangles cover the face's area once");
  }
  if (threeD) return;
  // The triangulation itself on the corners as given, counter-clockwise.
  std::vector<Point2> p;
  for (const CornerIdx& c : face) p.push_back({part.vertices[c.vertex].x, part.vertices[c.vertex].y});
  if (TwiceArea(p) < 0) std::reverse(p.begin(), p.end());
  std::vector<Triangle> triangles;
  const bool made = TriangulatePolygon(p, triangles);
  if (StrictlySimple(p)) fuzzsupport::Check(made, "a simple polygon is cut into triangles");
  if (made) {
    double twice = 0;
    for (const Triangle& t : triangles) {
      const double a = (p[t[1]].x - p[t[0]].x) * (p[t[2]].y - p[t[0]].y) - (p[t[1]].y - p[t[0]].y) * (p[t[2]].x - p[t[0]].x);
      fuzzsupport::Check(a >= 0, "a triangle turns counter-clockwise");
      twice += a;
    }
    fuzzsupport::Check(twice == TwiceArea(p), "the triangles' area is the polygon's");
  }
}

void RawPolygon(const uint8_t* data, size_t size) {
  Gons part;
  Face face;
  for (size_t at = 0; at + 1 <= size && face.size() < kMostCorners;) {
    if (data[at] == 0xFF && part.vertices.size() >= 2) {
      face.push_back({part.VertexCount() - 2, -1, -1});
      ++at;
      continue;
    }
    if (at + 24 > size) break;
    double c[3];
    std::memcpy(c, data + at, sizeof c);
    at += 24;
    face.push_back({part.VertexCount(), -1, -1});
    part.vertices.push_back({c[0], c[1], c[2]});
  }
  if (face.empty()) return;
  FaceList out;
  FitOwnCorners(face, part.vertices, out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  if (data[0] & 1) RawPolygon(data + 1, size - 1);
  else GridPolygon(data + 1, size - 1, (data[0] & 2) != 0);
  return 0;
}

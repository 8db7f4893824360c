#include "meshpage/model/face_fans.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <utility>

#include "lib/log_sink/log_sink.h"
#include "lib/text/strings.h"
#include "meshpage/model/geometry.h"
#include "meshpage/model/parallel_blocks.h"
#include "meshpage/model/polygon_triangles.h"

namespace {

// Twice the area of a face, against the square of its size, below which
// it has none: rounding leaves some 1e-16 of it per corner.
constexpr double kNoArea = 1e-10;

// The corners of a face as seen along the axis its normal is closest to,
// mirrored where the face looks away from that axis, so that they run
// counter-clockwise; where they are huge or tiny, scaled by a power of two
// (which changes no turn) so that the largest lies near 1 and no product of
// the turn tests overflows or falls below the normal doubles.
// False for a face without area or with a normal that is not finite.
bool FacePoints(const Face& face, const std::vector<Vec3d>& vertices, std::vector<Point2>& points) {
  const Vec3d n = FaceNormal(face, vertices);
  if (!n.IsFinite() || n == Vec3d(0, 0, 0)) return false;
  const double ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
  // The two axes kept, in the order whose turn the normal's component gives.
  int u = 0, v = 1;
  double facing = n.z;
  if (ax >= ay && ax >= az) u = 1, v = 2, facing = n.x;
  else if (ay >= az) u = 2, v = 0, facing = n.y;
  const double mirror = facing < 0 ? -1.0 : 1.0;
  points.resize(face.size());
  double largest = 0;
  Vec3d lo, hi;
  for (size_t i = 0; i < face.size(); ++i) {
    if (!NamesEntry(face[i].vertex, vertices.size())) return false;
    const Vec3d& p = vertices[static_cast<size_t>(face[i].vertex)];
    lo = i == 0 ? p : lo.MinFinite(p);
    hi = i == 0 ? p : hi.MaxFinite(p);
    const double c[3] = {p.x, p.y, p.z};
    points[i] = {mirror * c[u], c[v]};
    largest = std::max({largest, std::fabs(points[i].x), std::fabs(points[i].y)});
  }
  // An area vector no longer than rounding makes of a face of this size
  // (corners on one line, tilted) is no area to judge by.
  const Vec3d size = hi - lo;
  if (std::sqrt(n.Dot(n)) <= kNoArea * size.Dot(size)) return false;
  if (largest == 0 || !std::isfinite(largest)) return false;
  // Coordinates of everyday sizes need no scale (and most faces are such).
  if (largest > 0x1p-400 && largest < 0x1p400) return true;
  const int shift = -std::ilogb(largest);
  for (Point2& p : points) p = {std::ldexp(p.x, shift), std::ldexp(p.y, shift)};
  return true;
}

// Whether the fan from corner first covers the polygon: no triangle of it
// turns clockwise. (Signed, the fan's triangles add up to the polygon
// corner by corner; with none negative and a ring that does not cross
// itself, they cover it once and nothing else.)
bool FanCovers(const std::vector<Point2>& p, size_t first) {
  const size_t n = p.size();
  for (size_t k = 1; k + 1 < n; ++k)
    if (Orient2d(p[first], p[(first + k) % n], p[(first + k + 1) % n]) < 0) return false;
  return true;
}

// The corners that turn inward, at most the first two of them.
constexpr size_t kTurnsTried = 2;

// Working lists of one thread.
struct FanScratch {
  std::vector<Point2> points;
  std::vector<Triangle> triangles;
};

FanFit FitFace(const Face& face, const std::vector<Vec3d>& vertices, FanScratch& scratch, FaceList& out) {
  if (face.size() <= 3) return FanFit::kCovers;
  std::vector<Point2>& p = scratch.points;
  // Without area there is nothing to cover, and nothing to judge by.
  if (!FacePoints(face, vertices, p)) return FanFit::kCovers;
  if (FanCovers(p, 0)) return FanFit::kCovers;
  const size_t n = p.size();
  size_t tried = 0;
  for (size_t r = 0; r < n && tried < kTurnsTried; ++r) {
    if (Orient2d(p[(r + n - 1) % n], p[r], p[(r + 1) % n]) >= 0) continue;
    ++tried;
    if (!FanCovers(p, r)) continue;
    Face turned;
    turned.reserve(n);
    for (size_t k = 0; k < n; ++k) turned.push_back(face[(r + k) % n]);
    out.push_back(std::move(turned));
    return FanFit::kTurned;
  }
  if (!TriangulatePolygon(p, scratch.triangles)) return FanFit::kKeptAsRead;
  out.reserve(out.size() + scratch.triangles.size());
  for (const Triangle& t : scratch.triangles) out.push_back(Face{face[t[0]], face[t[1]], face[t[2]]});
  return FanFit::kTriangles;
}

// A face to be written as other faces.
struct Replacement {
  size_t face;
  FaceList faces;
};

// The part's faces with each replaced one's faces in its place.
FaceList WithReplacements(FaceList faces, std::vector<Replacement>& replacements) {
  size_t added = 0;
  for (const Replacement& r : replacements) added += r.faces.size() - 1;
  FaceList out;
  out.reserve(faces.size() + added);
  size_t next = 0;
  for (size_t f = 0; f < faces.size(); ++f) {
    if (next < replacements.size() && replacements[next].face == f) {
      for (Face& g : replacements[next].faces) out.push_back(std::move(g));
      ++next;
    } else {
      out.push_back(std::move(faces[f]));
    }
  }
  return out;
}

// Faces per block: the look at each face is a few turn tests.
constexpr size_t kFacesPerBlock = 16384;

}  // namespace

FanFit FitFaceToFan(const Face& face, const std::vector<Vec3d>& vertices, FaceList& out) {
  FanScratch scratch;
  return FitFace(face, vertices, scratch, out);
}

GonsA CoverFacesByFans(GonsA model, FanChanges* changes) {
  FanChanges total;
  for (Gons& part : model) {
    const FaceList& faces = part.faces;
    if (std::none_of(faces.begin(), faces.end(), [](const Face& f) { return f.size() > 3; })) continue;
    const size_t block = BlockFor(faces.size(), kFacesPerBlock);
    std::vector<std::vector<Replacement>> found((faces.size() + block - 1) / block);
    std::atomic<size_t> turned{0}, triangulated{0}, kept{0};
    ParallelFor(faces.size(), block, [&](size_t begin, size_t end) {
      FanScratch scratch;
      std::vector<Replacement>& mine = found[begin / block];
      for (size_t f = begin; f < end; ++f) {
        FaceList out;
        switch (FitFace(faces[f], part.vertices, scratch, out)) {
          case FanFit::kCovers: continue;
          case FanFit::kKeptAsRead: ++kept; continue;
          case FanFit::kTurned: ++turned; break;
          case FanFit::kTriangles: ++triangulated; break;
        }
        mine.push_back({f, std::move(out)});
      }
    });
    total.turned += turned;
    total.triangulated += triangulated;
    total.keptAsRead += kept;
    std::vector<Replacement> all;
    for (std::vector<Replacement>& blockFound : found)
      for (Replacement& r : blockFound) all.push_back(std::move(r));
    if (!all.empty()) part.faces = WithReplacements(std::move(part.faces), all);
  }
  if (total.turned || total.triangulated || total.keptAsRead)
    DumpLine("faces drawn as fans: " + ToRadixDigits(total.turned, 10) + " turned to another first corner, " +
             ToRadixDigits(total.triangulated, 10) + " written as triangles, " +
             ToRadixDigits(total.keptAsRead, 10) + " kept as read (their edges cross)");
  if (changes) *changes = total;
  return model;
}

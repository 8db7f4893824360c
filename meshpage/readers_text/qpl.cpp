/*
 * Turns QPL records, which are B-spline curves and surfaces, into PLF groups of point elements,
 * then into model parts. BSP_ToPLF evaluates a net with one row as a polyline. A larger net
 * becomes a grid of surface points, which ForEachGridFace turns into quads or triangles, one pair
 * of neighbouring rows at a time. AppendElement appends each element's points as new vertices and
 * indexes them as a face, a polyline or one-point lines. Each group becomes one part, coloured
 * from an eight-entry palette by its index, and curves not evaluated are gathered and reported
 * once per file.
 */
#include "meshpage/readers_text/qpl.h"

#include <algorithm>
#include <span>

#include "lib/log_sink/log_sink.h"
#include "lib/messages/message_base.h"

namespace {

// Tolerance for ApproxEqual between the unit normals of the quad's two halves.
constexpr double kFlatTolerance = 1e-7;

// The quad's two halves, (q0, q1, q2) and (q0, q2, q3), face the same way.
bool IsFlatQuad(const Vec3d* q) {
  const Vec3d n1 = (q[1] - q[0]).Cross(q[2] - q[0]).Normalized();
  const Vec3d n2 = (q[2] - q[0]).Cross(q[3] - q[0]).Normalized();
  return ApproxEqual(n1, n2, kFlatTolerance);
}

// GridToFaces' faces, handed to emit one at a time as a span of corners.
template <class Emit>
void ForEachGridFace(const VertexGrid& grid, bool keepOrder, bool splitNonPlanar, Emit&& emit) {
  for (size_t r = 1; r < grid.size(); ++r) {
    const std::vector<Vec3d>& A = grid[r - 1];
    const std::vector<Vec3d>& B = grid[r];
    const size_t a = A.size(), b = B.size();
    // Empty rows, or two rows of one point each, give no face.
    if (a == 0 || b == 0 || (a == 1 && b == 1)) continue;
    if (a != b) {
      // A fan from a lone point; rows of other different lengths give nothing.
      if (a == 1) {
        for (size_t j = 1; j < b; ++j) {
          const Vec3d t[3] = {A[0], keepOrder ? B[j] : B[j - 1], keepOrder ? B[j - 1] : B[j]};
          emit(std::span<const Vec3d>(t));
        }
      } else if (b == 1) {
        for (size_t j = 1; j < a; ++j) {
          const Vec3d t[3] = {B[0], keepOrder ? A[j - 1] : A[j], keepOrder ? A[j] : A[j - 1]};
          emit(std::span<const Vec3d>(t));
        }
      }
      continue;
    }
    for (size_t j = 1; j < a; ++j) {
      // With keepOrder the corners run A[j-1], A[j], B[j], B[j-1]; without it they run B[j-1],
      // B[j], A[j], A[j-1], the opposite winding.
      const Vec3d q[4] = {keepOrder ? A[j - 1] : B[j - 1], keepOrder ? A[j] : B[j], keepOrder ? B[j] : A[j],
                          keepOrder ? B[j - 1] : A[j - 1]};
      if (!splitNonPlanar || IsFlatQuad(q)) {
        emit(std::span<const Vec3d>(q));
        continue;
      }
      // A quad that is not flat is split into four triangles around its centroid. Each triangle
      // follows the quad's edge order, so the winding is kept.
      const Vec3d c = (q[0] + q[1] + q[2] + q[3]) * 0.25;
      for (int e = 0; e < 4; ++e) {
        const Vec3d t[3] = {c, q[e], q[(e + 1) % 4]};
        emit(std::span<const Vec3d>(t));
      }
    }
  }
}

std::vector<Vec3d> DropWeights(const std::vector<Vec4d>& points) {
  std::vector<Vec3d> out;
  out.reserve(points.size());
  for (const Vec4d& p : points) out.push_back(Vec3d(p.x, p.y, p.z));
  return out;
}

// What AppendGons(part, PLF_ElementToGeo(element)) does, without the copies.
void AppendElement(GonsGeo& part, const PlfElement& element) {
  // base is the part's vertex count before this element, so the element's indices point at its own
  // new vertices. Points are never merged with vertices already in the part.
  const int32_t base = part.VertexCount();
  const int32_t n = static_cast<int32_t>(element.points.size());
  for (const Vec4d& p : element.points) part.vertices.push_back(Vec3d(p.x, p.y, p.z));
  switch (element.kind) {
    case 'F': {
      Face face(static_cast<size_t>(n));
      // Each corner names vertex base + i; the other two fields are -1.
      for (int32_t i = 0; i < n; ++i) face[static_cast<size_t>(i)] = CornerIdx{base + i, -1, -1};
      part.faces.push_back(std::move(face));
      break;
    }
    case 'L': {
      Polyline line(static_cast<size_t>(n));
      for (int32_t i = 0; i < n; ++i) line[static_cast<size_t>(i)] = base + i;
      part.lines.push_back(std::move(line));
      break;
    }
    case 'P':
      // Each point becomes a two-index polyline on one vertex. Elements of other kinds add
      // vertices but no face or line.
      for (int32_t i = 0; i < n; ++i) part.lines.push_back(Polyline{base + i, base + i});
      break;
    default:
      break;
  }
}

// The part of group index k, when the group has something to draw.
void AppendGroup(GonsA& model, const PLF& group, size_t k) {
  if (group.empty()) return;
  Gons part = PLF_ToGons(group);
  // The colour follows k, the group's place among all groups, empty ones included, so skipped
  // groups still use up palette entries.
  part.SetColor(PlfColor8(static_cast<int64_t>(k)));
  KeepPart(model, std::move(part));
}

// One line for all the curves and surfaces of a file that were not evaluated.
void ReportRefusals(const BSplineRefusals& refusals, const Text& path) {
  if (refusals.Count() == 0) return;
  DumpLine("QPL_FileToGonsA   " + std::to_string(refusals.Count()) +
           " curves or surfaces not evaluated (the first: " + refusals.First() + ")   " + path);
}

}  // namespace

int32_t PlfColor8(int64_t index) {
  static constexpr int32_t kPalette[8] = {0x404040, 0x0000C0, 0x00C000, 0xC00000,
                                          0x00C0C0, 0xC000C0, 0xC0C000, 0x808080};
  // Negative indices get grey; otherwise the palette repeats every 8, so index 10 gives entry 2,
  // 0x00C000.
  return index < 0 ? 0x808080 : kPalette[index % 8];
}

std::vector<FaceCorners> GridToFaces(const VertexGrid& grid, bool keepOrder, bool splitNonPlanar) {
  std::vector<FaceCorners> faces;
  ForEachGridFace(grid, keepOrder, splitNonPlanar,
                  [&](std::span<const Vec3d> corners) { faces.emplace_back(corners.begin(), corners.end()); });
  return faces;
}

PLF BSP_ToPLF(const BSP& record, BSplineRefusals* refusals) {
  const auto [kU, kV] = record.GetOrders();
  const KnotVector& knotsU = record.knotsU.Values();
  PLF group;
  if (record.net.size() == 1) {
    const ControlPolygon& row = record.net.front();
    // The curve is evaluated at twice as many segments as there are control points: 5 points give
    // 10.
    const int64_t segments = 2 * static_cast<int64_t>(row.size());
    // Without U knots, the variant that takes no knot vector is used.
    ControlPolygon points = knotsU.empty() ? BSplineCurveNoKnots(row, kU, segments, refusals)
                                           : BSplineCurve(row, knotsU, kU, segments, refusals);
    group.push_back({std::move(points), 'L'});
    return group;
  }
  const PointGrid grid = knotsU.empty()
                             ? BSplineSurfaceNoKnots(record.net, kU, kV, -1, refusals)
                             : BSplineSurface(record.net, knotsU, record.knotsV.Values(), kU, kV, -1, refusals);
  VertexGrid vertices;
  vertices.reserve(grid.size());
  for (const ControlPolygon& row : grid) vertices.push_back(DropWeights(row));
  ForEachGridFace(vertices, true, true, [&](std::span<const Vec3d> corners) {
    PlfElement& face = group.emplace_back();
    face.kind = 'F';
    face.points.reserve(corners.size());
    for (const Vec3d& c : corners) face.points.push_back(Vec4d(c, 1.0));
  });
  // When the surface yields no faces, the record's stored elements are used instead.
  if (group.empty()) group = record.elements;
  return group;
}

std::vector<PLF> ReadQPL(ModelSource& source) {
  const Text path = source.Path();
  const std::vector<BSP> records = qpl_To_BSP(source);
  std::vector<PLF> groups;
  groups.reserve(records.size());
  BSplineRefusals refusals;
  for (const BSP& record : records) groups.push_back(BSP_ToPLF(record, &refusals));
  ReportRefusals(refusals, path);
  return groups;
}

GonsGeo PLF_ElementToGeo(const PlfElement& element) {
  GonsGeo geo;
  AppendElement(geo, element);
  return geo;
}

Gons PLF_ToGons(const PLF& group) {
  Gons part;
  size_t vertices = 0, faces = 0, lines = 0;
  for (const PlfElement& e : group) {
    // Empty elements are left out of both the reserve counts and the append loop, but the meter
    // still steps for them.
    if (e.points.empty()) continue;
    vertices += e.points.size();
    if (e.kind == 'F') ++faces;
    // These counts match what AppendElement adds: one face per 'F', one line per 'L', and one line
    // per point of a 'P'.
    lines += e.kind == 'L' ? 1 : e.kind == 'P' ? e.points.size() : 0;
  }
  part.vertices.reserve(vertices);
  part.faces.reserve(faces);
  part.lines.reserve(lines);
  const auto meter = MakeMeter("PLF_ToGons ...", static_cast<uint32_t>(std::min<size_t>(group.size(), UINT32_MAX)));
  for (const PlfElement& e : group) {
    if (!e.points.empty()) AppendElement(part, e);
    meter->Step();
  }
  return part;
}

GonsA QPL_ToGonsA(const std::vector<PLF>& groups) {
  GonsA model;
  const auto scope = MakeMeter(Text(), 0);
  for (size_t k = 0; k < groups.size(); ++k) AppendGroup(model, groups[k], k);
  return model;
}

GonsA QPL_FileToGonsA(const ReadContext& context) {
  ModelSource& source = context.Source();
  GonsA model;
  BSplineRefusals refusals;
  const auto scope = MakeMeter(Text(), 0);
  size_t k = 0;
  DeclaredCounts counts;
  // k grows with every record, so a part's colour follows the record's place in the file.
  ForEachQplRecord(source, [&](BSP&& record) { AppendGroup(model, BSP_ToPLF(record, &refusals), k++); }, &counts);
  counts.Tell(source.Path());
  ReportRefusals(refusals, source.Path());
  // A model with parts is the answer: the text is not asked for again.
  if (!model.empty()) source.Release();
  return model;
}

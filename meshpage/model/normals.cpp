#include "meshpage/model/normals.h"

#include <cmath>

#include "meshpage/model/progress.h"

namespace {

// What the crease test needs of one face, computed once per face.
struct FaceDirection {
  Vec3d unit;  // normalized face normal; zero stays zero
  int directionCode = 0;
  int planeCode = 0;
};

Vec3d FaceNormal(const Face& face, const std::vector<Vec3d>& vertices) {
  Vec3d p0 = PointAt(vertices, face[0].vertex);
  Vec3d sum(0, 0, 0);
  Vec3d previous = p0 - p0;
  for (size_t k = 1; k < face.size(); ++k) {
    Vec3d current = PointAt(vertices, face[k].vertex) - p0;
    sum = sum + previous.Cross(current);
    previous = current;
  }
  return sum;
}

}  // namespace

bool CalcNormal(Gons& part, uint16_t creaseDegrees) {
  if (part.faces.empty() || part.vertices.empty()) return false;
  const bool flat = creaseDegrees == 0 || creaseDegrees >= 180;
  const double threshold = std::cos(creaseDegrees * kRadPerDeg + 0.0017453292519943296);

  FaceList& faces = part.faces;
  const std::vector<Vec3d>& vertices = part.vertices;
  const size_t faceCount = faces.size(), vertexCount = vertices.size();
  auto valid = [vertexCount](int32_t v) { return v >= 0 && static_cast<size_t>(v) < vertexCount; };

  ModelMeter meter("CalcNormal ...", static_cast<int>(2 * faceCount));

  // Face pass: face normals, corner serial numbers, and the faces at each
  // vertex (one entry per corner, in face and corner order) as offsets into
  // one array.
  std::vector<Vec3d> faceNormals(faceCount);
  std::vector<int32_t> firstSerial(faceCount, -1);
  std::vector<uint32_t> vertexStart(vertexCount + 1, 0);
  int32_t serials = 0;
  for (size_t f = 0; f < faceCount; ++f) {
    const Face& face = faces[f];
    if (face.empty()) continue;
    firstSerial[f] = serials;
    serials += static_cast<int32_t>(face.size());
    for (const CornerIdx& c : face)
      if (valid(c.vertex)) ++vertexStart[c.vertex + 1];
    faceNormals[f] = FaceNormal(face, vertices);
    meter.Step();
  }
  for (size_t v = 0; v < vertexCount; ++v) vertexStart[v + 1] += vertexStart[v];
  std::vector<uint32_t> vertexFaces(vertexStart[vertexCount]);
  {
    std::vector<uint32_t> fill(vertexStart.begin(), vertexStart.end() - 1);
    for (size_t f = 0; f < faceCount; ++f)
      for (const CornerIdx& c : faces[f])
        if (valid(c.vertex)) vertexFaces[fill[c.vertex]++] = static_cast<uint32_t>(f);
  }

  std::vector<Vec3d> normals;
  if (flat) {
    normals = std::move(faceNormals);
    for (size_t f = 0; f < faceCount; ++f) {
      if (faces[f].empty()) continue;
      for (CornerIdx& c : faces[f]) c.normal = static_cast<int32_t>(f);
      meter.Step();
    }
  } else {
    std::vector<FaceDirection> directions(faceCount);
    for (size_t f = 0; f < faceCount; ++f) {
      FaceDirection& d = directions[f];
      d.unit = faceNormals[f].Normalized();
      d.directionCode = DirectionCode(d.unit);
      d.planeCode = PlaneCode(d.unit);
    }
    normals.assign(static_cast<size_t>(serials), Vec3d(0, 0, 0));
    for (size_t f = 0; f < faceCount; ++f) {
      Face& face = faces[f];
      if (face.empty()) continue;
      const FaceDirection& df = directions[f];
      for (size_t ci = 0; ci < face.size(); ++ci) {
        const int32_t k = firstSerial[f] + static_cast<int32_t>(ci);
        const int32_t v = face[ci].vertex;
        if (valid(v)) {
          for (uint32_t e = vertexStart[v]; e < vertexStart[v + 1]; ++e) {
            const uint32_t g = vertexFaces[e];
            const Face& other = faces[g];
            const FaceDirection& dg = directions[g];
            const bool sameClass = df.directionCode == dg.directionCode || df.planeCode == dg.planeCode;
            for (size_t cj = 0; cj < other.size(); ++cj) {
              if (other[cj].vertex != v) continue;
              if (sameClass && df.unit.Dot(dg.unit) >= threshold) {
                normals[k] = normals[k] + dg.unit;
                const int32_t m = firstSerial[g] + static_cast<int32_t>(cj);
                normals[m] = normals[m] + df.unit;
              }
            }
          }
        }
        if (normals[k] == Vec3d(0, 0, 0)) normals[k] = df.unit;
        face[ci].normal = k;
      }
      meter.Step();
    }
  }
  for (Vec3d& n : normals) n.Normalize();
  meter.Close();
  part.normals = std::move(normals);
  return true;
}

GonsA CalcNormals(const GonsA& model, uint16_t creaseDegrees) { return CalcNormals(GonsA(model), creaseDegrees); }

GonsA CalcNormals(GonsA&& model, uint16_t creaseDegrees) {
  GonsA out = std::move(model);
  for (Gons& part : out) CalcNormal(part, creaseDegrees);
  return out;
}

// Operations on a read model: its box, merging of duplicate values (Pack),
// rotation, scaling, joining parts, and unique file-safe part names.
//
// Whole-model operations take a GonsA and return a new one (name, modified
// flag and spare vectors carried over); part operations change the Gons they
// are given and return true.
#pragma once
#include <atomic>
#include <bit>
#include <cstdint>
#include <span>
#include <vector>

#include "meshpage/model/gons.h"

// Box of all parts that have vertices; (0,0,0)-(0,0,0) when none has.
Box3d GetBox(const GonsA& model);

// The face's area vector (Newell's normal, twice its area long): the sum of
// the cross products of its corners as seen from the first. It stands
// square to the plane a face that is not flat lies closest to, and points
// the way its corners turn. A corner naming no vertex reads as (0, 0, 0).
// The face has at least one corner.
[[gnu::always_inline]] inline Vec3d FaceNormal(const Face& face, const std::vector<Vec3d>& vertices) {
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

// Keeps each referenced value once, in order of first reference (face
// corners, then polyline points), and renumbers corners and polylines.
// Indices outside a non-empty list read as zero values; a negative corner
// index, or any corner index into an empty list, becomes -1. (The tests keep
// the plain version by the linear search, PackLinear, to check it against.)
bool Pack(Gons& part);
// Pack on every part of a copy; a model the caller gives up is reused:
// model = PackAll(std::move(model)).
GonsA PackAll(GonsA model);
// PackAll for a model packed once already whose normals changed since
// (CalcNormals): packing leaves packed vertices, texture coordinates and
// polylines as they are, so only the normals are packed.
GonsA PackAllNormals(GonsA model);
// The same on one part.
bool PackNormals(Gons& part);
// The normals' pack for normals given as entries that several corners may
// name, in the order of their first corners (each corner names one entry;
// an entry with a NaN is named by one corner only): the entries become the
// part's list, packed in place, and the corners get the new indices. On
// several threads.
void PackOrderedNormals(Gons& part, std::vector<Vec3d> entries);
// PackOrderedNormals in two halves: the work without a meter, on any thread,
// and the meter's steps ("Pack ...", one per face), which a caller packing on
// another thread shows afterwards on its own, in order.
void PackOrderedNormalsQuietly(Gons& part, std::vector<Vec3d> entries);
void ShowPackSteps(const Gons& part);

// Some of a part's corners, marked by their numbers in corner order (by
// several threads at once), and each marked one's place among them.
class CornerMarks {
 public:
  explicit CornerMarks(size_t corners);
  void Mark(uint32_t corner) {
    std::atomic_ref<uint64_t>(marks_[corner / 64]).fetch_or(uint64_t{1} << (corner % 64), std::memory_order_relaxed);
  }
  // After the marks: the number marked; then Place answers.
  size_t Count();
  // The number of marked corners before corner.
  uint32_t Place(uint32_t corner) const {
    const uint64_t below = marks_[corner / 64] & ((uint64_t{1} << (corner % 64)) - 1);
    return before_[corner / 64] + static_cast<uint32_t>(std::popcount(below));
  }

 private:
  std::vector<uint64_t> marks_;
  std::vector<uint32_t> before_;  // marks in the words before each
};

// Vertices and normals turned about the fixed X, then Y, then Z axes
// (radians). Like PackAll, a model the caller gives up is reused.
GonsA RotateGonsA(GonsA model, const Vec3d& angles);
// A quarter turn about X: a model whose file has Y up gets the program's Z up
// (y becomes z, z becomes -y).
GonsA TurnYUpToZUp(GonsA model);

// Vertices multiplied by the factors; faces reversed when an odd number of
// factors is negative; normals turned to stay perpendicular to the scaled
// surface (and facing out of it) and normalized.
bool ScaleGons(Gons& part, const Vec3d& factors);
GonsA ScaleGonsA(GonsA model, const Vec3d& factors);

// b's geometry added to a's, b's indices raised past a's lists.
bool AppendGons(Gons& a, const Gons& b);

// Unnamed parts become Gons_001, ...; names go through ToSafeName and get
// "_" + part number suffixes until all are distinct.
GonsA MakeUniqueNames(const GonsA& model);

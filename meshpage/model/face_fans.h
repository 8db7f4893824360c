// Faces that the page draws as they are.
//
// The page's loader draws a face of n corners as the fan of triangles from
// its first corner. That covers a convex face exactly, but not a concave
// one: a wall with a doorway drawn as one face gets its doorway closed, an
// L whose first corner is a convex end gets a triangle outside it. Before
// the model text is written, every face whose fan would not cover it
// exactly is written so that one does:
// - the same face starting at another corner, when the fan from one of its
//   first two inward-turning corners covers it (an L, a T), or else
// - triangles of its own corners (vertex, normal and texture-coordinate
//   indices as the face has them), with its material and its winding, that
//   tile it (no new vertex), in the face's place among the part's faces.
// A face is judged in the plane square to its own normal (FaceNormal): it is
// seen along the axis that normal is closest to, so a face that is not flat
// is judged as it faces the viewer there. Faces of three corners, and
// faces whose fan covers them (every convex face), stay as they are, to the
// byte.
// A face that cannot be tiled from its own corners stays as the file gives
// it: one without area (all corners on one line or one point), one whose
// edges cross, one that touches itself so that no sweep can take it.
//
//   model = CoverFacesByFans(std::move(model));   // after the normals, before the model text
#pragma once
#include <cstddef>
#include <vector>

#include "meshpage/model/gons.h"

// What became of a model's faces of four corners or more whose first fan
// does not cover them.
struct FanChanges {
  size_t turned = 0;         // written from another first corner
  size_t triangulated = 0;   // written as triangles
  size_t keptAsRead = 0;     // could not be tiled (their edges cross); kept
};

// How one face is to be written: unchanged, or the faces that replace it
// (the face turned to start at another corner, or its triangles).
enum class FanFit { kCovers, kTurned, kTriangles, kKeptAsRead };
// The face's corners name vertices of the list (checked by the caller).
// out receives the replacing faces for kTurned and kTriangles.
FanFit FitFaceToFan(const Face& face, const std::vector<Vec3d>& vertices, FaceList& out);

// The model with every face written so that the fan from its first corner
// covers it; faces on several threads. changes, when given, gets the counts.
GonsA CoverFacesByFans(GonsA model, FanChanges* changes = nullptr);

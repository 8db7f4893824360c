// qpl models: the records of a qpl file (qpl_records.h) made into a GonsA.
//
//   GonsA model = QPL_FileToGonsA(context);   // no parts when nothing was read
//
// Every record gives one group of elements and every group with something to
// draw one part, coloured by the record's index from an eight-colour palette. A curve
// becomes one polyline (2 segments per control point); a surface a grid
// tessellation: a quad between neighbouring rows of equal length, split into
// four triangles at its centre when it is not flat, a fan where a row of one
// point meets a longer one; P, L and F records keep their point sets (lines
// of zero length), polylines and polygons. The model is not turned, scaled
// or named, and normals are left to the pipeline.
#pragma once
#include <cstdint>
#include <vector>

#include "lib/text/text.h"
#include "meshpage/io/read_context.h"
#include "meshpage/model/gons.h"
#include "meshpage/readers_text/qpl_records.h"

using VertexGrid = std::vector<std::vector<Vec3d>>;
using FaceCorners = std::vector<Vec3d>;

// ReadQPL and QPL_ToGonsA; each record is made into its part as soon as it
// is read and let go before the next, so neither the list of records nor that
// of groups is ever held. Curves and
// surfaces that could not be evaluated make one line in the debug dump.
GonsA QPL_FileToGonsA(const ReadContext& context);

// One group per record of qpl_To_BSP, in record order (a group may be empty);
// one debug-dump line as QPL_FileToGonsA writes it.
std::vector<PLF> ReadQPL(ModelSource& source);
// The group of one record: its curve as one polyline, its surface's faces as
// polygons, or else its own elements. A curve or surface the B-spline
// functions refuse goes to the refusals given (else to the debug dump).
PLF BSP_ToPLF(const BSP& record, BSplineRefusals* refusals = nullptr);

// One part per group with something to draw (HasDrawing), coloured with
// PlfColor8 of the group's index.
GonsA QPL_ToGonsA(const std::vector<PLF>& groups);
// One part holding every element of the group that has points.
Gons PLF_ToGons(const PLF& group);
// The element's points as vertices and one face ('F'), one polyline ('L') or
// a polyline (i, i) per point ('P').
GonsGeo PLF_ElementToGeo(const PlfElement& element);
// 0x404040, 0x0000C0, 0x00C000, 0xC00000, 0x00C0C0, 0xC000C0, 0xC0C000,
// 0x808080 by index mod 8 (red in the low byte); 0x808080 below 0.
int32_t PlfColor8(int64_t index);

// Faces between every pair of neighbouring rows, in row-pair order. A quad
// whose two halves' unit normals differ by 1e-7 or more in some component is
// four triangles around its centre when splitNonPlanar is set. keepOrder
// false turns every face the other way round.
std::vector<FaceCorners> GridToFaces(const VertexGrid& grid, bool keepOrder, bool splitNonPlanar);

// Normals computed from the faces of a part.
//
// Crease angle 0, or 180 and more: one flat normal per face. Otherwise one
// normal per face corner: the normalized sum of the normals of the faces at
// the corner's vertex that share its direction or plane class and lie within
// the crease angle (plus 0.1 degree). The sums are added in a fixed order, so
// equal geometry gives bit-equal normals that a later Pack merges.
#pragma once
#include <cstdint>

#include "meshpage/model/gons.h"

// False, with the part unchanged, when it has no faces or no vertices.
// A corner whose vertex index is outside the vertex list joins no vertex
// (its position reads as (0, 0, 0)) and takes its face's normal.
bool CalcNormal(Gons& part, uint16_t creaseDegrees);
// CalcNormal on every part of a copy; a model the caller gives up is reused:
// model = CalcNormals(std::move(model), 30).
GonsA CalcNormals(GonsA model, uint16_t creaseDegrees);
// CalcNormals followed by PackAllNormals, the same to the bit, without
// keeping a normal per corner in the parts on the way: the conversion's step.
GonsA CalcPackedNormals(GonsA model, uint16_t creaseDegrees);

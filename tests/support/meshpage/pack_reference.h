// Pack by the plain rule, the reference the fast Pack is checked against:
// every value looked up in the new list by the linear exact-match search
// (FindOrAppendPoint over the whole list), corners first, then polyline
// points. Slow on purpose; tests, fuzz targets and benchmarks use it.
//
//   Gons linear = part;
//   PackLinear(linear);
//   Pack(part);          // must give linear's lists and indices
#pragma once
#include "meshpage/model/gons.h"

// Pack's result: each referenced value once, in order of first reference.
// Indices outside a non-empty list read as zero values; a negative corner
// index, or any corner index into an empty list, becomes -1.
bool PackLinear(Gons& part);
// PackLinear on every part.
GonsA PackAllLinear(GonsA model);

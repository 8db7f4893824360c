// Frames, bevels and bars for status panes and progress bars.
//
// DrawFrame paints a rectangle with a three-dimensional edge in one base
// colour, whose lighter and darker shades follow fixed rules. With the
// anti-aliased drawing switched on (GdiPlusEnabled) the edge and face are
// gradient fills with rounded corners; otherwise plain shapes: a bevel,
// stacked rounded rectangles or stacked ellipses. Colours are COLORREF values
// (red in the low byte). Everything is drawn through a plat::Canvas.
#pragma once
#include <cstdint>

#include "platform/ui_host.h"

// Edge kinds.
enum : int { kEdgeRaised = 5, kEdgeEtched = 6, kEdgeBump = 9, kEdgeSunken = 10 };

// Shades, channel by channel; the top byte of the result is 0.
uint32_t ShadeLighter15(uint32_t colour);
uint32_t ShadeLighter63(uint32_t colour);
uint32_t ShadeTwoThirds(uint32_t colour);
uint32_t ShadeHalf(uint32_t colour);

// The colour of an edge position 1..5 (outer start, inner start, face, inner
// end, outer end); position 3 and positions outside 1..5 give the colour.
uint32_t EdgeColours(uint32_t colour, int edge, int position);

// An opaque ARGB value of a COLORREF.
uint32_t ToArgb(uint32_t colour);

// The gradient line over a rectangle, as (left, top) - (right, bottom) = its
// two end points: vertical for wide rectangles (x = 0), horizontal for tall
// ones (y = 0), else diagonal.
plat::Rect GradientRect(const plat::Rect& r);

// Corner radii limited to the rectangle; equal radii stay equal.
void LimitRadii(const plat::Rect& r, int32_t& rx, int32_t& ry);

int DrawFrame(plat::Canvas& dc, const plat::Rect& r, uint32_t colour, int edge, int32_t edgeWidth,
              int32_t edgeHeight, int32_t radiusX, int32_t radiusY, bool fill);
int DrawBevel3D(plat::Canvas& dc, const plat::Rect& r, uint32_t colour, bool up, int32_t w, int32_t h);
int DrawRoundRect3D(plat::Canvas& dc, const plat::Rect& r, uint32_t colour, int edge, int32_t rx, int32_t ry);
int DrawEllipse3D(plat::Canvas& dc, const plat::Rect& r, uint32_t colour, int edge);
int FillRoundRectGdiPlus(plat::Canvas& dc, const plat::Rect& r, const plat::Brush& brush, int32_t rx, int32_t ry);
int FillRoundRectGdi(plat::Canvas& dc, const plat::Rect& r, uint32_t colour, int32_t ew, int32_t eh);
int FillEllipseGdi(plat::Canvas& dc, const plat::Rect& r, uint32_t colour);

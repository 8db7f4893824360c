/*
 * Paints three-dimensional frames from one COLORREF base colour. Four per-channel shades are
 * derived from it, and EdgeColours picks one for each of five edge positions. When GdiPlusEnabled
 * is true, DrawFrame turns those colours into two linear gradient brushes and a solid face, and
 * paints nested filled rounded rectangles, each later fill covering the middle of the one before.
 * When it is false, DrawFrame picks a bevel, a stacked rounded rectangle or a stacked ellipse from
 * the radii. Those three functions call DrawFrame in turn whenever GdiPlusEnabled is true.
 */
#include "lib/drawing/drawing.h"

#include <algorithm>
#include <vector>

#include "lib/drawing/gdiplus_switch.h"

namespace {

// Applies f to the red, green and blue bytes and masks each result to 8 bits; the input's top byte
// is dropped. For example, 0x00FF8040 through ShadeHalf gives 0x007F4020.
template <typename F>
uint32_t PerChannel(uint32_t colour, F f) {
  uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) out |= (f((colour >> shift) & 0xFF) & 0xFFu) << shift;
  return out;
}

plat::Rect Inset(const plat::Rect& r, int32_t dx, int32_t dy) {
  return plat::Rect{r.left + dx, r.top + dy, r.right - dx, r.bottom - dy};
}

plat::Brush Solid(uint32_t colour) {
  plat::Brush b;
  b.argb1 = b.argb2 = ToArgb(colour);
  return b;
}

plat::Brush Linear(const plat::Rect& line, uint32_t from, uint32_t to) {
  plat::Brush b;
  b.gradient = true;
  b.argb1 = ToArgb(from);
  b.argb2 = ToArgb(to);
  b.x1 = static_cast<float>(line.left);
  b.y1 = static_cast<float>(line.top);
  b.x2 = static_cast<float>(line.right);
  b.y2 = static_cast<float>(line.bottom);
  return b;
}

}  // namespace

uint32_t ShadeLighter15(uint32_t colour) {
  // A channel above 240 saturates at 255 instead of wrapping: 200 becomes 215, and 241 becomes
  // 255.
  return PerChannel(colour, [](uint32_t c) { return c > 240 ? 255 : c + 15; });
}
uint32_t ShadeLighter63(uint32_t colour) {
  // 192 becomes 255 and anything above it is capped at 255, so no channel can wrap past a byte.
  return PerChannel(colour, [](uint32_t c) { return c > 192 ? 255 : c + 63; });
}
uint32_t ShadeTwoThirds(uint32_t colour) {
  // Integer division rounds down: 255 becomes 170, and 1 becomes 0.
  return PerChannel(colour, [](uint32_t c) { return 2 * c / 3; });
}
uint32_t ShadeHalf(uint32_t colour) {
  return PerChannel(colour, [](uint32_t c) { return c / 2; });
}

uint32_t EdgeColours(uint32_t colour, int edge, int position) {
  // Position 3 returns before the switch, so the 0 placeholders in the raised and sunken tables
  // are never read.
  if (position == 3 || position < 1 || position > 5) return colour;
  switch (edge) {
    // Raised runs light to dark along the gradient line (lighter63, lighter15, then two-thirds,
    // half); sunken runs the same shades in reverse.
    case kEdgeRaised: {
      const uint32_t c[] = {ShadeLighter63(colour), ShadeLighter15(colour), 0, ShadeTwoThirds(colour),
                            ShadeHalf(colour)};
      return c[position - 1];
    }
    case kEdgeEtched:
      return position == 1 || position == 5 ? ShadeHalf(colour) : ShadeTwoThirds(colour);
    case kEdgeBump:
      return position == 1 || position == 5 ? ShadeLighter63(colour) : ShadeLighter15(colour);
    case kEdgeSunken: {
      const uint32_t c[] = {ShadeHalf(colour), ShadeTwoThirds(colour), 0, ShadeLighter15(colour),
                            ShadeLighter63(colour)};
      return c[position - 1];
    }
    default:
      return colour;
  }
}

uint32_t ToArgb(uint32_t colour) {
  uint32_t r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
  // COLORREF keeps red in the low byte, so red and blue swap places and alpha is forced to 0xFF.
  // For example, 0x00336699 gives 0xFF996633.
  return 0xFF000000u | r << 16 | g << 8 | b;
}

plat::Rect GradientRect(const plat::Rect& in) {
  // The rectangle is normalised and grown by one on each side before the ratios are tested.
  plat::Rect r{std::min(in.left, in.right) - 1, std::min(in.top, in.bottom) - 1,
               std::max(in.left, in.right) + 1, std::max(in.top, in.bottom) + 1};
  double w = r.Width(), h = r.Height();
  // When the width is 102 and the height 22, 71.4 > 22 holds, so x is zeroed and the gradient runs
  // from top to bottom.
  if (w * 0.7 > h) return plat::Rect{0, r.top, 0, r.bottom};
  if (w < h * 0.7) return plat::Rect{r.left, 0, r.right, 0};
  return r;
}

void LimitRadii(const plat::Rect& r, int32_t& rx, int32_t& ry) {
  bool equal = rx == ry;
  rx = std::min(rx, r.Width());
  ry = std::min(ry, r.Height());
  // Equal radii end up at the smaller clipped value. For example, 30 and 30 in a 50 by 20
  // rectangle become 20 and 20, which keeps the corners circular.
  if (equal) rx = ry = std::min(rx, ry);
}

int DrawFrame(plat::Canvas& dc, const plat::Rect& r, uint32_t colour, int edge, int32_t ew, int32_t eh,
              int32_t rx, int32_t ry, bool fill) {
  if (!GdiPlusEnabled()) {
    // In this branch the edge widths ew and eh become the bevel size. Any edge other than raised
    // is drawn as a sunken bevel.
    if (rx == 0) return DrawBevel3D(dc, r, colour, edge == kEdgeRaised, ew, eh);
    if (rx == ry) return DrawRoundRect3D(dc, r, colour, edge, rx, ry);
    return DrawEllipse3D(dc, r, colour, edge);
  }
  LimitRadii(r, rx, ry);
  plat::Rect r1 = Inset(r, 1, 1);
  plat::Rect line = GradientRect(r1);
  plat::Brush outer = Linear(line, EdgeColours(colour, edge, 1), EdgeColours(colour, edge, 5));
  plat::Brush inner = Linear(line, EdgeColours(colour, edge, 2), EdgeColours(colour, edge, 4));
  plat::Brush face = Solid(EdgeColours(colour, edge, 3));
  bool hasEdge = ew != 0 || eh != 0;
  plat::Rect faceRect = r1;
  // The outer brush covers all of r1 with square corners. The inner fill, inset by half the edge,
  // then leaves an outer band ew/2 wide, and the face leaves an inner band of ew - ew/2. For
  // example, ew = 5 gives bands of 2 and 3.
  if (fill && hasEdge) FillRoundRectGdiPlus(dc, r1, outer, 0, 0);
  if (hasEdge) {
    FillRoundRectGdiPlus(dc, Inset(r1, ew / 2, eh / 2), inner, rx, ry);
    faceRect = Inset(r1, ew, eh);
  }
  // Without fill, only the inner gradient is painted, and only when there is an edge width.
  if (fill) FillRoundRectGdiPlus(dc, faceRect, face, rx, ry);
  return 1;
}

int FillRoundRectGdiPlus(plat::Canvas& dc, const plat::Rect& r, const plat::Brush& brush, int32_t rx, int32_t ry) {
  // Radii are clipped to the rectangle again, because callers such as DrawFrame may pass insets
  // smaller than the radii that LimitRadii checked.
  rx = std::min(rx, r.Width());
  ry = std::min(ry, r.Height());
  if (rx == 0 && ry == 0) {
    dc.FillRectF(static_cast<float>(r.left), static_cast<float>(r.top), static_cast<float>(r.Width()),
                 static_cast<float>(r.Height()), brush);
    return 1;
  }
  // Antialiasing is switched on here and left on for the canvas.
  dc.SetAntiAlias(true);
  float l = static_cast<float>(r.left), t = static_cast<float>(r.top);
  float w = static_cast<float>(r.Width()), h = static_cast<float>(r.Height());
  float fx = static_cast<float>(rx), fy = static_cast<float>(ry);
  dc.FillPieF(l, t, fx, fy, 180, 90, brush);
  dc.FillPieF(l + w - fx, t, fx, fy, 270, 90, brush);
  dc.FillPieF(l, t + h - fy, fx, fy, 90, 90, brush);
  dc.FillPieF(l + w - fx, t + h - fy, fx, fy, 0, 90, brush);
  // Each band reaches one unit past the half radius into the corner pies so no seam stays between
  // them. For example, rx = ry = 10 in a 100 by 40 box at 0,0 gives a horizontal band from y 4
  // with height 32.
  dc.FillRectF(l, t + fy / 2 - 1, w, h - fy + 2, brush);
  dc.FillRectF(l + fx / 2 - 1, t, w - fx + 2, h, brush);
  return 1;
}

int DrawBevel3D(plat::Canvas& dc, const plat::Rect& r, uint32_t colour, bool up, int32_t w, int32_t h) {
  // With antialiasing on, the bevel becomes a frame with square corners (radii 0).
  if (GdiPlusEnabled()) return DrawFrame(dc, r, colour, up ? kEdgeRaised : kEdgeSunken, w, h, 0, 0, true);
  dc.FillRect(r, colour);
  // A rectangle narrower than two bevel widths stays a flat fill.
  if (r.Width() < 2 * w) return 1;
  // When the height is too small, the bevel height shrinks instead: a height of 10 with h = 8
  // gives h = 4.
  if (r.Height() < 2 * h) h = r.Height() / 2 - 1;
  uint32_t light = ShadeLighter63(colour), dark = ShadeHalf(colour);
  // The two hexagons meet along the diagonals from the top-right and bottom-left corners. Raised
  // puts the light shade on the top-left band; sunken swaps the two shades.
  std::vector<plat::Point> topLeft = {{r.left, r.bottom},         {r.left, r.top},
                                      {r.right, r.top},           {r.right - w, r.top + h},
                                      {r.left + w, r.top + h},    {r.left + w, r.bottom - h}};
  std::vector<plat::Point> bottomRight = {{r.left, r.bottom},          {r.right, r.bottom},
                                          {r.right, r.top},            {r.right - w, r.top + h},
                                          {r.right - w, r.bottom - h}, {r.left + w, r.bottom - h}};
  dc.FillPolygon(topLeft, up ? light : dark);
  dc.FillPolygon(bottomRight, up ? dark : light);
  return 1;
}

namespace {

// A colour above 0xFFFFFF (none) becomes the system's highlight or button face.
uint32_t SystemIfNone(uint32_t colour, int edge) {
  if (colour <= 0xFFFFFF) return colour;
  return plat::GetUiHost().SysColor(edge == kEdgeSunken ? plat::kColorHighlight : plat::kColorBtnFace);
}

// The five stacked layers of the plain rounded and elliptic frames.
int DrawLayers(plat::Canvas& dc, const plat::Rect& r, uint32_t colour, int edge, bool ellipse, int32_t s) {
  uint32_t half = ShadeHalf(colour), l63 = ShadeLighter63(colour), tt = ShadeTwoThirds(colour),
           l15 = ShadeLighter15(colour);
  // Each rectangle loses one more pixel alternately from the right and bottom, then the left and
  // top. Painted in order, every layer shows only a one-pixel rim, on the right and bottom for
  // even layers and on the left and top for odd ones.
  const plat::Rect rects[5] = {r,
                               {r.left, r.top, r.right - 1, r.bottom - 1},
                               {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1},
                               {r.left + 1, r.top + 1, r.right - 2, r.bottom - 2},
                               {r.left + 2, r.top + 2, r.right - 2, r.bottom - 2}};
  std::vector<std::pair<int, uint32_t>> layers;
  switch (edge) {
    case kEdgeRaised:
      layers = {{0, half}, {1, l63}, {2, tt}, {3, l15}, {4, colour}};
      break;
    case kEdgeEtched:
      layers = {{0, l63}, {1, half}, {2, tt}, {3, l15}, {4, colour}};
      break;
    case kEdgeBump:
      layers = {{0, half}, {1, l63}, {2, l15}, {3, tt}, {4, colour}};
      break;
    case kEdgeSunken:
      layers = {{0, l63}, {1, half}, {2, l15}, {3, tt}, {4, colour}};
      break;
    default:
      // Unknown edges use layers 0, 2 and 4, each of which leaves a one-pixel rim on all four
      // sides.
      layers = {{0, tt}, {2, l15}, {4, colour}};
      break;
  }
  for (const auto& [i, c] : layers) {
    if (ellipse)
      FillEllipseGdi(dc, rects[i], c);
    else
      FillRoundRectGdi(dc, rects[i], c, s, s);
  }
  return 1;
}

}  // namespace

int DrawRoundRect3D(plat::Canvas& dc, const plat::Rect& r, uint32_t colour, int edge, int32_t rx, int32_t ry) {
  // The none colour is resolved before either path, so DrawFrame and DrawLayers both get a real
  // colour.
  colour = SystemIfNone(colour, edge);
  if (GdiPlusEnabled()) return DrawFrame(dc, r, colour, edge, 5, 5, rx, ry, true);
  // One size s, the smallest of both radii and both sides, is used for both corner dimensions.
  int32_t s = std::min({rx, ry, r.Width(), r.Height()});
  return DrawLayers(dc, r, colour, edge, false, s);
}

int DrawEllipse3D(plat::Canvas& dc, const plat::Rect& r, uint32_t colour, int edge) {
  colour = SystemIfNone(colour, edge);
  // The unequal radii 2000 and 1000 are clipped separately to the width and height, so the four
  // corner pies together form the whole ellipse.
  if (GdiPlusEnabled()) return DrawFrame(dc, r, colour, edge, 5, 5, 2000, 1000, true);
  return DrawLayers(dc, r, colour, edge, true, 0);
}

int FillRoundRectGdi(plat::Canvas& dc, const plat::Rect& r, uint32_t colour, int32_t ew, int32_t eh) {
  dc.FillRoundRect(r, colour, ew, eh);
  return 1;
}

int FillEllipseGdi(plat::Canvas& dc, const plat::Rect& r, uint32_t colour) {
  dc.FillEllipse(r, colour);
  return 1;
}

/*
 * Implements the Canvas interface by drawing straight onto an FLTK window with FLTK's drawing
 * calls. The integer shapes map onto fl_rectf, polygon and pie calls in a COLORREF colour. The
 * floating-point calls sample the centre of each pixel in the shape's bounding box and build an
 * ARGB block that is zero outside the shape. DrawBitmap then lays that block over what the window
 * already shows. The constructor makes the window current and pushes a clip; the destructor pops
 * that clip and flushes to the X display, so each canvas must be released to keep FLTK's clip
 * stack balanced.
 */
#include "platform/window_canvas.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace plat {

namespace {

// COLORREF keeps red in the low byte and blue in the third, so 0x0000FF becomes pure red.
Fl_Color FromColorRef(uint32_t c) { return fl_rgb_color(uchar(c), uchar(c >> 8), uchar(c >> 16)); }

// Each of the four bytes is interpolated on its own and rounded to nearest; at t = 0.5, bytes 0x00
// and 0xFF give 127.5 + 0.5, truncated to 128.
uint32_t Lerp(uint32_t a, uint32_t b, double t) {
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const double x = ((a >> shift) & 255) + (static_cast<double>((b >> shift) & 255) - ((a >> shift) & 255)) * t;
    out |= static_cast<uint32_t>(x + 0.5) << shift;
  }
  return out;
}

// The brush's colour (ARGB) at a point; a gradient repeats beyond its ends.
uint32_t BrushAt(const Brush& brush, double x, double y) {
  if (!brush.gradient) return brush.argb1;
  const double dx = brush.x2 - brush.x1, dy = brush.y2 - brush.y1, len = dx * dx + dy * dy;
  // A gradient whose ends coincide has no direction, so it falls back to the first colour rather
  // than dividing by zero.
  if (len <= 0) return brush.argb1;
  // Projects the point onto the gradient axis, where t is 0 at (x1, y1) and 1 at (x2, y2). Keeping
  // only the fractional part repeats the ramp: t = 1.25 and t = -0.75 both become 0.25.
  double t = ((x - brush.x1) * dx + (y - brush.y1) * dy) / len;
  t -= std::floor(t);
  return Lerp(brush.argb1, brush.argb2, t);
}

// Draws straight onto the window, as a device context of its client area
// does: what is drawn stays until the window repaints that part.
class FltkCanvas : public Canvas {
 public:
  // Drawing outside an FLTK draw callback needs the window made current. The clip covers its whole
  // client area and is popped in the destructor.
  FltkCanvas(Fl_Window* window, Fl_Font font, int size) : window_(window), font_(font), size_(size) {
    window_->make_current();
    fl_push_clip(0, 0, window_->w(), window_->h());
  }
  ~FltkCanvas() override {
    fl_pop_clip();
    // Pushes the buffered drawing to the display so it shows without waiting for the event loop.
    XFlush(fl_display);
  }
  void FillRect(const Rect& r, uint32_t colour) override {
    fl_color(FromColorRef(colour));
    fl_rectf(r.left, r.top, r.Width(), r.Height());
  }
  void FillPolygon(const std::vector<Point>& points, uint32_t colour) override {
    if (points.size() < 3) return;
    fl_color(FromColorRef(colour));
    fl_begin_complex_polygon();
    for (const Point& p : points) fl_vertex(p.x, p.y);
    fl_end_complex_polygon();
  }
  void FillEllipse(const Rect& r, uint32_t colour) override {
    fl_color(FromColorRef(colour));
    fl_pie(r.left, r.top, r.Width(), r.Height(), 0, 360);
  }
  void FillRoundRect(const Rect& r, uint32_t colour, int32_t ew, int32_t eh) override {
    const int w = r.Width(), h = r.Height();
    // Corner sizes are clamped to 0..width and 0..height. For r 0,0,10,6 with ew 4 and eh 4, the
    // rectangles fill x 2..8 over the full height and y 2..4 over the full width, and four 4 x 4
    // quarter pies fill the corners.
    ew = std::min(std::max(ew, 0), w);
    eh = std::min(std::max(eh, 0), h);
    fl_color(FromColorRef(colour));
    fl_rectf(r.left + ew / 2, r.top, w - ew / 2 * 2, h);
    fl_rectf(r.left, r.top + eh / 2, w, h - eh / 2 * 2);
    // With a zero corner size, one of the two rectangles already covers the whole area.
    if (ew == 0 || eh == 0) return;
    // fl_pie angles run counter-clockwise from the positive x axis, so 90..180 is the upper-left
    // quarter of the top-left corner ellipse.
    fl_pie(r.left, r.top, ew, eh, 90, 180);
    fl_pie(r.right - ew, r.top, ew, eh, 0, 90);
    fl_pie(r.left, r.bottom - eh, ew, eh, 180, 270);
    fl_pie(r.right - ew, r.bottom - eh, ew, eh, 270, 360);
  }
  void FillRectF(float x, float y, float w, float h, const Brush& brush) override {
    Paint(x, y, w, h, brush, [&](double px, double py) { return px >= x && px < x + w && py >= y && py < y + h; });
  }
  void FillPieF(float x, float y, float w, float h, float start, float sweep, const Brush& brush) override {
    const double cx = x + w / 2.0, cy = y + h / 2.0, rx = w / 2.0, ry = h / 2.0;
    Paint(x, y, w, h, brush, [&](double px, double py) {
      // A zero-size ellipse holds no pixel, and this check also keeps the divisions below from
      // dividing by zero.
      if (rx <= 0 || ry <= 0) return false;
      const double nx = (px - cx) / rx, ny = (py - cy) / ry;
      if (nx * nx + ny * ny > 1) return false;
      if (std::fabs(sweep) >= 360) return true;
      // Degrees clockwise from the x axis, as the y axis points down.
      double a = std::atan2(py - cy, px - cx) * 180 / std::numbers::pi - start;
      // A negative sweep measures the angle the other way round. The double fmod brings a into
      // 0..360: with start 350 and a point at 10 degrees, 10 - 350 = -340 becomes 20, which lies
      // inside a sweep of 30.
      if (sweep < 0) a = -a;
      a = std::fmod(std::fmod(a, 360) + 360, 360);
      return a <= std::fabs(sweep);
    });
  }
  void DrawText(const std::string& text, const Rect& r, int32_t textColour, uint32_t background,
                unsigned flags) override {
    FillRect(r, background);
    // A negative colour uses FLTK's foreground colour.
    fl_color(textColour < 0 ? FL_FOREGROUND_COLOR : FromColorRef(static_cast<uint32_t>(textColour)));
    fl_font(font_, size_);
    // Only kDtVCenter is read from flags: without it the text sits at the top of r. The text is
    // always left-aligned and clipped to r.
    const Fl_Align align = FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_CLIP | ((flags & kDtVCenter) ? 0 : FL_ALIGN_TOP);
    fl_draw(text.c_str(), r.left, r.top, r.Width(), r.Height(), align, nullptr, 0);
  }
  void DrawBitmap(const Rect& r, const std::vector<uint32_t>& pixels, bool blend) override {
    const int w = r.Width(), h = r.Height();
    // An empty rectangle, or a pixel count that does not match it, draws nothing.
    if (w <= 0 || h <= 0 || pixels.size() != static_cast<size_t>(w) * static_cast<size_t>(h)) return;
    std::vector<uchar> rgb(pixels.size() * 3);
    // Blending needs the window's current pixels, read back as RGB, and nothing is drawn if that
    // read fails. Without blend the buffer stays zero and alpha is forced to 255, so each pixel is
    // simply copied.
    if (blend && !fl_read_image(rgb.data(), r.left, r.top, w, h)) return;
    for (size_t i = 0; i < pixels.size(); ++i) {
      const uint32_t p = pixels[i];
      const uint32_t a = blend ? p >> 24 : 255;
      for (int c = 0; c < 3; ++c) {
        // c = 0, 1, 2 picks red, green and blue out of 0xAARRGGBB, in fl_draw_image's byte order.
        // The blend rounds: src 255, dst 0 and a 128 give (32640 + 127) / 255 = 128.
        const uint32_t src = (p >> (16 - 8 * c)) & 255;
        uchar& dst = rgb[i * 3 + static_cast<size_t>(c)];
        dst = static_cast<uchar>((src * a + dst * (255 - a) + 127) / 255);
      }
    }
    fl_draw_image(rgb.data(), r.left, r.top, w, h, 3);
  }

 private:
  // The brush over the pixels whose centres the shape holds, laid over what is there.
  template <class Inside>
  void Paint(float x, float y, float w, float h, const Brush& brush, Inside inside) {
    // This is the pixel box covering the float rectangle, clipped to the window. For example, x
    // 1.5 with w 2 gives columns 1..3 (right 4), but the centre 3.5 of column 3 fails the px < x +
    // w test.
    Rect r{static_cast<int32_t>(std::floor(x)), static_cast<int32_t>(std::floor(y)),
           static_cast<int32_t>(std::ceil(x + w)), static_cast<int32_t>(std::ceil(y + h))};
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, window_->w());
    r.bottom = std::min(r.bottom, window_->h());
    if (r.IsEmpty()) return;
    std::vector<uint32_t> block;
    block.reserve(static_cast<size_t>(r.Width()) * static_cast<size_t>(r.Height()));
    for (int32_t py = r.top; py < r.bottom; ++py)
      for (int32_t px = r.left; px < r.right; ++px)
        block.push_back(inside(px + 0.5, py + 0.5) ? BrushAt(brush, px + 0.5, py + 0.5) : 0);
    DrawBitmap(r, block, true);
  }

  Fl_Window* window_;
  Fl_Font font_;
  int size_;
};

}  // namespace

// The canvas keeps the window pointer, so the window must outlive it.
std::unique_ptr<Canvas> MakeWindowCanvas(Fl_Window* window, int font, int size) {
  return std::make_unique<FltkCanvas>(window, static_cast<Fl_Font>(font), size);
}

}  // namespace plat

// Size and shape operations of ImageRoot: nearest-neighbour scaling that keeps
// or changes the aspect ratio, cropping, trimming a uniform border, circular
// shifts and turning the rows over. Sizes are computed in 64 bits; a result
// beyond the pixel budget is refused before anything changes.
#include <algorithm>
#include <new>

#include "pagelift/image/image_root.h"

// Builds a width × height picture in which new pixel (x, y) takes the old pixel at index source(x,
// y). An index at or beyond the old pixel count gives 0. Sizes above INT32_MAX or beyond the pixel
// budget return 0 before anything changes.
template <typename SourceIndex>
int ImageRoot::Remap(uint64_t width, uint64_t height, SourceIndex source) {
  if (width > INT32_MAX || height > INT32_MAX || !WithinPixelBudget(width, height)) return 0;
  std::vector<uint32_t> old;
  try {
    // The pixels are copied first so that source reads stable values while SetSize reshapes
    // m_Pixels. If the copy cannot be allocated, the picture is left as it was.
    old = m_Pixels;
  } catch (const std::bad_alloc&) {
    return 0;
  }
  const int32_t oldWidth = GetWidth(), oldHeight = GetHeight();
  // If SetSize fails, the old width, height and pixels are put back, so a failed remap leaves the
  // picture unchanged.
  if (!SetSize(static_cast<int32_t>(width), static_cast<int32_t>(height))) {
    SetWidth(oldWidth);
    SetHeight(oldHeight);
    m_Pixels.swap(old);
    return 0;
  }
  const uint64_t n = old.size();
  for (uint64_t y = 0; y < height; ++y)
    for (uint64_t x = 0; x < width; ++x) {
      const uint64_t i = source(x, y);
      SetPixel(GetIndex(static_cast<int32_t>(x), static_cast<int32_t>(y)), i < n ? old[i] : 0);
    }
  return 1;
}

int ImageRoot::Scale(int32_t w, int32_t h, bool keepAspect) {
  // Sizes are read as unsigned 32-bit values, so a negative size becomes very large rather than
  // negative. Zero sizes return 0.
  const uint64_t W = static_cast<uint32_t>(GetWidth()), H = static_cast<uint32_t>(GetHeight());
  const uint64_t tw = static_cast<uint32_t>(w), th = static_cast<uint32_t>(h);
  if (W == 0 || H == 0 || tw == 0 || th == 0) return 0;
  if (tw == W && th == H) return 1;
  double fx = static_cast<double>(tw) / W, fy = static_cast<double>(th) / H;
  uint64_t nw = tw, nh = th;
  if (keepAspect) {
    // Keeping the aspect ratio uses the smaller factor on both axes. For example, 400×200 asked
    // for 100×100 gives fx = fy = 0.25, which produces 100×50.
    fx = fy = fx < fy ? fx : fy;
    const double dw = W * fx, dh = H * fy;
    // Checked while still in double, before converting to integers, so a huge result cannot wrap.
    if (dw >= static_cast<double>(kPixelBudget) || dh >= static_cast<double>(kPixelBudget)) return 0;
    nw = static_cast<uint64_t>(dw);
    nh = static_cast<uint64_t>(dh);
  }
  const double stepX = W / fx, stepY = H / fy;
  return Remap(nw, nh, [&](uint64_t x, uint64_t y) {
    // x * stepX / W equals x / fx, truncated, which is nearest-neighbour sampling by rounding
    // down. With fx = 0.25, new column 3 reads old column 12.
    const uint64_t sx = static_cast<uint64_t>(x * stepX / W), sy = static_cast<uint64_t>(y * stepY / H);
    return sy * W + sx;
  });
}

int ImageRoot::ResizeFit(int32_t w, int32_t h) { return Scale(w, h, true); }

int ImageRoot::Resize(int32_t w, int32_t h) { return Scale(w, h, false); }

int ImageRoot::Crop(const plat::Rect& r) {
  const int64_t W = GetWidth(), H = GetHeight();
  if (W <= 0 || H <= 0) return 0;
  const int64_t rw = int64_t{r.right} - r.left, rh = int64_t{r.bottom} - r.top;
  // A rectangle with zero width or height, or with exactly the picture's size wherever it lies,
  // leaves the picture unchanged and returns 1.
  if (rw == 0 || rh == 0 || (rw == W && rh == H)) return 1;
  // Normalised, then intersected with the picture.
  const int64_t L = std::max<int64_t>(std::min(r.left, r.right), 0);
  const int64_t T = std::max<int64_t>(std::min(r.top, r.bottom), 0);
  const int64_t R = std::min<int64_t>(std::max(r.left, r.right), W);
  const int64_t B = std::min<int64_t>(std::max(r.top, r.bottom), H);
  // A rectangle that misses the picture entirely leaves a 0×0 picture.
  if (L >= R || T >= B) return SetSize(0, 0);
  const uint64_t oldW = static_cast<uint64_t>(W);
  return Remap(static_cast<uint64_t>(R - L), static_cast<uint64_t>(B - T), [&](uint64_t x, uint64_t y) {
    return (static_cast<uint64_t>(T) + y) * oldW + static_cast<uint64_t>(L) + x;
  });
}

int ImageRoot::TrimBorder() {
  const int32_t W = GetWidth(), H = GetHeight();
  if (W <= 0 || H <= 0) return 0;
  const uint32_t bg = GetPixel(0, 0);
  // Trimming happens only when all four corners have the colour of pixel (0,0); otherwise the
  // result is 1 with nothing changed.
  if (GetPixel(W - 1, 0) != bg || GetPixel(0, H - 1) != bg || GetPixel(W - 1, H - 1) != bg) return 1;
  auto rowIsBg = [&](int32_t y) {
    for (int32_t x = 0; x < W; ++x)
      if (GetPixel(x, y) != bg) return false;
    return true;
  };
  int32_t top = 0;
  while (top < H && rowIsBg(top)) ++top;
  // A picture of one colour has no border to trim.
  if (top == H) return 1;
  int32_t bottom = H;
  while (bottom > top && rowIsBg(bottom - 1)) --bottom;
  // Columns are tested only over the rows that are kept, so the top and bottom border rows do not
  // affect the left and right edges.
  auto columnIsBg = [&](int32_t x) {
    for (int32_t y = top; y < bottom; ++y)
      if (GetPixel(x, y) != bg) return false;
    return true;
  };
  int32_t left = 0;
  while (left < W && columnIsBg(left)) ++left;
  int32_t right = W;
  while (right > left && columnIsBg(right - 1)) --right;
  // Up to 10 pixels of border are left on each side, but only on a side whose border is wider than
  // 10. For example, a top border of 25 rows becomes 15, while a top border of 7 is cut entirely.
  constexpr int32_t kMargin = 10;
  if (top > kMargin) top -= kMargin;
  if (left > kMargin) left -= kMargin;
  if (bottom < H - kMargin) bottom += kMargin;
  if (right < W - kMargin) right += kMargin;
  return Crop(plat::Rect{left, top, right, bottom});
}

int ImageRoot::Roll(const plat::Point& offset) {
  const int64_t W = GetWidth(), H = GetHeight();
  if (W <= 0 || H <= 0) return 0;
  // An offset outside 1 .. size−1 on an axis falls back to half the size. For example, W = 100
  // with offset.x = 0 shifts by 50.
  int64_t dx = W / 2, dy = H / 2;
  if (offset.x > 0 && offset.x < W) dx = offset.x;
  if (offset.y > 0 && offset.y < H) dy = offset.y;
  // New pixel (x, y) is old pixel (x - dx, y - dy), both modulo the size.
  const uint64_t uW = static_cast<uint64_t>(W);
  return Remap(uW, static_cast<uint64_t>(H), [&](uint64_t x, uint64_t y) {
    // The size is added before subtracting so the unsigned value never goes below zero. With W =
    // 100 and dx = 30, new column 10 reads old column 80.
    const uint64_t ox = (x + uW - static_cast<uint64_t>(dx)) % uW;
    const uint64_t oy = (y + static_cast<uint64_t>(H - dy)) % static_cast<uint64_t>(H);
    return oy * uW + ox;
  });
}

int ImageRoot::FlipVertical() {
  const int32_t W = GetWidth(), H = GetHeight();
  // Returns 0 only when both sizes are 0. A picture with one size zero or negative returns 1
  // unchanged.
  if (W == 0 && H == 0) return 0;
  if (W <= 0 || H <= 0) return 1;
  // In a picture with an odd number of rows, the middle row stays in place.
  for (int32_t i = 0; i < H / 2; ++i) {
    const int32_t j = H - 1 - i;
    for (int32_t x = 0; x < W; ++x) {
      const uint32_t a = GetPixel(x, i), b = GetPixel(x, j);
      SetPixel(x, i, b);
      SetPixel(x, j, a);
    }
  }
  return 1;
}

/*
 * Reads the pixels of uncompressed 24- and 32-bit DIBs and copies a source rectangle, stretched,
 * onto a target rectangle clipped to a context's clip box. StretchBlock fills a block of
 * 0xAARRGGBB pixels for the visible part, row by row from its top-left corner. BlendBlock reuses
 * that block and sets each pixel's alpha. PixelDC then combines the block into a bottom-up pixel
 * buffer, and WindowDC hands it to a window canvas. The writers step through the block with one
 * pointer in the same row order, so a block is only valid with the visible rectangle from the same
 * call.
 */
#include "lib/bitmap/device_context.h"

#include <algorithm>

namespace {

// Reads the pixels of a BI_RGB DIB of 24 or 32 bits.
struct DibReader {
  const uint8_t* bits = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  bool bottomUp = true;
  int bytes = 4;
  size_t stride = 0;

  bool Init(const void* b, const BitmapInfoHeader& h) {
    if (!b || h.biCompression != 0 || (h.biBitCount != 24 && h.biBitCount != 32)) return false;
    // INT32_MIN is refused because negating it for a top-down height would overflow.
    if (h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN) return false;
    bits = static_cast<const uint8_t*>(b);
    width = h.biWidth;
    bottomUp = h.biHeight > 0;
    height = bottomUp ? h.biHeight : -h.biHeight;
    bytes = h.biBitCount / 8;
    // Rows are padded to whole 4-byte words. For example, 24 bits at width 3 gives (72 + 31) / 32
    // * 4 = 12 bytes: 9 of pixels and 3 of padding.
    stride = (static_cast<size_t>(h.biBitCount) * static_cast<size_t>(width) + 31) / 32 * 4;
    return true;
  }
  // Column x, row y counted from the top; both inside the picture.
  uint32_t At(int32_t x, int32_t y) const {
    // Bottom-up pictures store their top row last, so y is flipped. Pixels are read as B, G, R, A
    // bytes, and a 24-bit source reads as fully opaque.
    const size_t row = static_cast<size_t>(bottomUp ? height - 1 - y : y);
    const uint8_t* p = bits + row * stride + static_cast<size_t>(x) * bytes;
    uint32_t v = p[0] | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16;
    return v | (bytes == 4 ? static_cast<uint32_t>(p[3]) << 24 : 0xFF000000u);
  }
};

// Keeps a computed source coordinate inside [0, limit - 1], so reads stay in the picture even when
// the source rectangle runs past it. The limit must be positive.
int32_t ClampTo(int64_t v, int32_t limit) { return static_cast<int32_t>(std::clamp<int64_t>(v, 0, limit - 1)); }

bool Intersect(const plat::Rect& a, const plat::Rect& b, plat::Rect& out) {
  out.left = std::max(a.left, b.left);
  out.top = std::max(a.top, b.top);
  out.right = std::min(a.right, b.right);
  out.bottom = std::min(a.bottom, b.bottom);
  return !out.IsEmpty();
}

// 0xAARRGGBB of an opaque COLORREF.
uint32_t OpaqueOf(uint32_t colour) {
  // A COLORREF holds 0x00BBGGRR, so red and blue swap. For example, 0x000000FF becomes 0xFFFF0000.
  return 0xFF000000u | (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF);
}

}  // namespace

uint32_t ApplyRasterOperation(uint32_t rop, uint32_t p, uint32_t s, uint32_t d) {
  // Only the ternary code in bits 16 to 23 is used. Bit i of the code turns on the minterm where
  // bit 2 of i picks p or ~p, bit 1 picks s or ~s, and bit 0 picks d or ~d. For example, code 0x66
  // sets bits 1, 2, 5 and 6, which works out to s ^ d.
  const uint32_t code = rop >> 16 & 0xFF;
  // The source copy is returned as it is, keeping the source's alpha byte.
  if (code == 0xCC) return s;
  uint32_t r = 0;
  for (int i = 0; i < 8; ++i)
    if (code >> i & 1) r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  return r;
}

// Scales the picture by the smaller of the two ratios so it fits, then centres it. For example, r
// = 0,0,200,100 with a 100x100 picture gives 100 * 100 < 100 * 200, so s = 1 and the result is
// 50,0,150,100.
plat::Rect FitPicture(const plat::Rect& r, int32_t width, int32_t height) {
  // An empty rectangle gives the picture at its own size at the origin.
  if (r.IsEmpty()) return plat::Rect{0, 0, width, height};
  if (width <= 0 || height <= 0) return r;
  const int64_t rw = static_cast<int64_t>(r.right) - r.left, rh = static_cast<int64_t>(r.bottom) - r.top;
  const double s = static_cast<uint64_t>(width) * static_cast<uint64_t>(rh) <
                           static_cast<uint64_t>(height) * static_cast<uint64_t>(rw)
                       ? static_cast<double>(rh) / height
                       : static_cast<double>(rw) / width;
  const int64_t w = static_cast<int64_t>(width * s), h = static_cast<int64_t>(height * s);
  plat::Rect out;
  out.left = static_cast<int32_t>(r.left + rw / 2 - w / 2);
  out.top = static_cast<int32_t>(r.top + rh / 2 - h / 2);
  out.right = static_cast<int32_t>(out.left + w);
  out.bottom = static_cast<int32_t>(out.top + h);
  return out;
}

uint32_t BlendPixel(uint32_t s, uint32_t d, uint32_t a) {
  // Full coverage takes the source as opaque, and zero leaves the destination untouched. Other
  // values round each channel. For example, a = 128 blending 255 over 0 gives (32640 + 127) / 255
  // = 128.
  if (a >= 255) return (s & 0x00FFFFFFu) | 0xFF000000u;
  if (a == 0) return d;
  uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const uint32_t sc = s >> shift & 0xFF, dc = d >> shift & 0xFF;
    out |= ((sc * a + dc * (255 - a) + 127) / 255) << shift;
  }
  const uint32_t da = d >> 24;
  // The resulting alpha is a plus the destination's alpha scaled by 255 - a.
  return out | ((255 * a + da * (255 - a) + 127) / 255) << 24;
}

int DeviceContext::SetStretchBltMode(int mode) {
  const int previous = stretch_mode_;
  // A mode outside kBlackOnWhite to kHalftone is ignored, but the current mode is still returned.
  if (mode >= kBlackOnWhite && mode <= kHalftone) stretch_mode_ = mode;
  return previous;
}

bool DeviceContext::StretchBlock(int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx, int32_t sy, int32_t sw,
                                 int32_t sh, const void* bits, const BitmapInfoHeader& header, int mode,
                                 plat::Rect& visible, std::vector<uint32_t>& block) const {
  DibReader src;
  if (!src.Init(bits, header) || w <= 0 || h <= 0 || sw <= 0 || sh <= 0) return false;
  // The right and bottom edges are held at INT32_MAX so that x + w cannot overflow.
  const plat::Rect target{x, y, static_cast<int32_t>(std::min<int64_t>(int64_t{x} + w, INT32_MAX)),
                          static_cast<int32_t>(std::min<int64_t>(int64_t{y} + h, INT32_MAX))};
  if (!Intersect(target, GetClipBox(), visible)) return false;
  // The source rectangle's top row, counted from the top of the picture.
  const int64_t top = src.bottomUp ? int64_t{src.height} - sy - sh : sy;
  const int32_t vw = visible.Width(), vh = visible.Height();
  block.assign(static_cast<size_t>(vw) * static_cast<size_t>(vh), 0);
  if (mode != kHalftone) {
    // Each target pixel takes the source pixel under its centre.
    std::vector<int32_t> cols(static_cast<size_t>(vw));
    for (int32_t i = 0; i < vw; ++i) {
      const int64_t dx = int64_t{visible.left} + i - x;
      // Maps each target pixel's centre, (2dx + 1) / 2w, into the source. For example, w = 4 and
      // sw = 2 give columns 0, 0, 1, 1.
      cols[static_cast<size_t>(i)] = ClampTo(sx + (2 * dx + 1) * sw / (2 * int64_t{w}), src.width);
    }
    for (int32_t j = 0; j < vh; ++j) {
      const int64_t dy = int64_t{visible.top} + j - y;
      const int32_t row = ClampTo(top + (2 * dy + 1) * sh / (2 * int64_t{h}), src.height);
      uint32_t* out = &block[static_cast<size_t>(j) * vw];
      for (int32_t i = 0; i < vw; ++i) out[i] = src.At(cols[static_cast<size_t>(i)], row);
    }
    return true;
  }
  // Halftone: the average of the source pixels the target pixel covers.
  for (int32_t j = 0; j < vh; ++j) {
    const int64_t dy = int64_t{visible.top} + j - y;
    // Each target pixel covers the source span [y0, y1), widened to at least one row so that
    // magnifying still reads a pixel.
    const int64_t y0 = top + dy * sh / h, y1 = std::max(y0 + 1, top + (dy + 1) * sh / h);
    for (int32_t i = 0; i < vw; ++i) {
      const int64_t dx = int64_t{visible.left} + i - x;
      const int64_t x0 = sx + dx * sw / w, x1 = std::max(x0 + 1, sx + (dx + 1) * sw / w);
      uint64_t sum[4] = {0, 0, 0, 0};
      uint64_t n = 0;
      for (int64_t yy = y0; yy < y1; ++yy)
        for (int64_t xx = x0; xx < x1; ++xx) {
          const uint32_t v = src.At(ClampTo(xx, src.width), ClampTo(yy, src.height));
          for (int c = 0; c < 4; ++c) sum[c] += v >> (8 * c) & 0xFF;
          ++n;
        }
      uint32_t v = 0;
      // Each channel, alpha included, is the rounded mean of the covered pixels. The span is never
      // empty, so n is at least 1.
      for (int c = 0; c < 4; ++c) v |= static_cast<uint32_t>((sum[c] + n / 2) / n) << (8 * c);
      block[static_cast<size_t>(j) * vw + i] = v;
    }
  }
  return true;
}

bool DeviceContext::BlendBlock(int32_t x, int32_t y, int32_t w, int32_t h, const void* bits,
                               const BitmapInfoHeader& header, int32_t sx, int32_t sy, int32_t sw, int32_t sh,
                               uint8_t constantAlpha, bool perPixelAlpha, plat::Rect& visible,
                               std::vector<uint32_t>& block) const {
  DibReader src;
  // A bad header is refused as false. A call that merely shows nothing returns true with an empty
  // block.
  if (!src.Init(bits, header)) return false;
  block.clear();
  if (!StretchBlock(x, y, w, h, sx, sy, sw, sh, bits, header, kColorOnColor, visible, block)) return true;
  for (uint32_t& v : block) {
    // Per-pixel alpha is scaled by the constant. For example, 200 with a constant of 128 gives
    // (25600 + 127) / 255 = 100. A 24-bit source reads as alpha 255, so its alpha becomes the
    // constant.
    const uint32_t a = perPixelAlpha ? ((v >> 24) * constantAlpha + 127) / 255 : constantAlpha;
    v = (v & 0x00FFFFFFu) | a << 24;
  }
  return true;
}

void PixelDC::Attach(uint8_t* bits, const BitmapInfoHeader& header) {
  Detach();
  // Only bottom-up 24- and 32-bit buffers are attached. Anything else leaves the context detached,
  // with an empty clip box.
  if (!bits || header.biWidth <= 0 || header.biHeight <= 0) return;
  if (header.biBitCount != 24 && header.biBitCount != 32) return;
  bits_ = bits;
  width_ = header.biWidth;
  height_ = header.biHeight;
  bytes_ = header.biBitCount / 8;
  stride_ = (static_cast<size_t>(header.biBitCount) * static_cast<size_t>(width_) + 31) / 32 * 4;
}

void PixelDC::Detach() {
  bits_ = nullptr;
  width_ = height_ = 0;
}

plat::Rect PixelDC::GetClipBox() const { return plat::Rect{0, 0, width_, height_}; }

uint8_t* PixelDC::At(int32_t x, int32_t y) const {
  // y counts from the top of a bottom-up buffer. There is no bounds check here, so callers stay
  // inside the clip box.
  return bits_ + static_cast<size_t>(height_ - 1 - y) * stride_ + static_cast<size_t>(x) * bytes_;
}

uint32_t PixelDC::Read(const uint8_t* p) const {
  uint32_t v = p[0] | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16;
  return v | (bytes_ == 4 ? static_cast<uint32_t>(p[3]) << 24 : 0xFF000000u);
}

void PixelDC::Write(uint8_t* p, uint32_t v) const {
  // Writes the low bytes_ bytes in little-endian order, so a 24-bit buffer drops the alpha byte.
  for (int i = 0; i < bytes_; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t PixelDC::GetPixel(int32_t x, int32_t y) const {
  // A detached context or a point outside the buffer reads as 0.
  if (!bits_ || x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  return Read(At(x, y));
}

int PixelDC::StretchDIBits(int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx, int32_t sy, int32_t sw,
                           int32_t sh, const void* bits, const BitmapInfoHeader& header, uint32_t rop) {
  plat::Rect vis;
  std::vector<uint32_t> block;
  if (!bits_ || !StretchBlock(x, y, w, h, sx, sy, sw, sh, bits, header, GetStretchBltMode(), vis, block)) return 0;
  // The brush is the pattern operand for the raster operation.
  const uint32_t pattern = OpaqueOf(brush_);
  const uint32_t* in = block.data();
  for (int32_t j = vis.top; j < vis.bottom; ++j)
    for (int32_t i = vis.left; i < vis.right; ++i, ++in) {
      uint8_t* p = At(i, j);
      Write(p, ApplyRasterOperation(rop, pattern, *in, Read(p)));
    }
  // Returns the number of rows written, or 0 when nothing was drawn.
  return vis.Height();
}

bool PixelDC::AlphaBlend(int32_t x, int32_t y, int32_t w, int32_t h, const void* bits,
                         const BitmapInfoHeader& header, int32_t sx, int32_t sy, int32_t sw, int32_t sh,
                         uint8_t constantAlpha, bool perPixelAlpha) {
  plat::Rect vis;
  std::vector<uint32_t> block;
  if (!BlendBlock(x, y, w, h, bits, header, sx, sy, sw, sh, constantAlpha, perPixelAlpha, vis, block)) return false;
  // Nothing to draw, or no buffer attached, still counts as success once the header has been
  // accepted.
  if (!bits_ || block.empty()) return true;
  const uint32_t* in = block.data();
  for (int32_t j = vis.top; j < vis.bottom; ++j)
    for (int32_t i = vis.left; i < vis.right; ++i, ++in) {
      uint8_t* p = At(i, j);
      // The block's alpha byte, set by BlendBlock, is the coverage for each pixel.
      Write(p, BlendPixel(*in, Read(p), *in >> 24));
    }
  return true;
}

void PixelDC::FillSolidRect(const plat::Rect& r, uint32_t colour) {
  plat::Rect vis;
  if (!bits_ || !Intersect(r, GetClipBox(), vis)) return;
  const uint32_t v = OpaqueOf(colour);
  for (int32_t j = vis.top; j < vis.bottom; ++j)
    for (int32_t i = vis.left; i < vis.right; ++i) Write(At(i, j), v);
}

WindowDC::WindowDC(plat::WindowId window) {
  plat::UiHost& host = plat::GetUiHost();
  // Without a live window, canvas_ stays unset and every drawing call does nothing.
  if (window == 0 || !host.IsWindow(window)) return;
  canvas_ = host.OpenCanvas(window);
  if (canvas_) client_ = host.GetClientRect(window);
}

int WindowDC::StretchDIBits(int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx, int32_t sy, int32_t sw,
                            int32_t sh, const void* bits, const BitmapInfoHeader& header, uint32_t rop) {
  plat::Rect vis;
  std::vector<uint32_t> block;
  // Only kSrcCopy is drawn to a window. Any other raster operation draws nothing and returns 0.
  if (!canvas_ || rop != kSrcCopy) return 0;
  if (!StretchBlock(x, y, w, h, sx, sy, sw, sh, bits, header, GetStretchBltMode(), vis, block)) return 0;
  canvas_->DrawBitmap(vis, block, false);
  return vis.Height();
}

bool WindowDC::AlphaBlend(int32_t x, int32_t y, int32_t w, int32_t h, const void* bits,
                          const BitmapInfoHeader& header, int32_t sx, int32_t sy, int32_t sw, int32_t sh,
                          uint8_t constantAlpha, bool perPixelAlpha) {
  plat::Rect vis;
  std::vector<uint32_t> block;
  if (!BlendBlock(x, y, w, h, bits, header, sx, sy, sw, sh, constantAlpha, perPixelAlpha, vis, block)) return false;
  if (canvas_ && !block.empty()) canvas_->DrawBitmap(vis, block, true);
  return true;
}

void WindowDC::FillSolidRect(const plat::Rect& r, uint32_t colour) {
  // The colour and rectangle go to the canvas as given, without the clipping or COLORREF
  // conversion PixelDC applies.
  if (canvas_) canvas_->FillRect(r, colour);
}

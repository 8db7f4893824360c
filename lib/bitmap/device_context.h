// Device contexts: the targets pictures are drawn on. A DC is a 32-bit (or
// 24-bit) picture of our own (PixelDC, what a memory DC draws into) or a
// window's canvas (WindowDC); it keeps the GDI attributes the drawing code
// asks for: its technology, whether it records a metafile, the stretch mode.
// Coordinates run top-down from the DC's top-left corner; source bitmaps are
// DIBs (BI_RGB, 24 or 32 bits, bottom-up for a positive height).
//
//   MemoryDC mem;  mem.Create(100, 50, 32);
//   mem.GetDC().FillSolidRect({0, 0, 100, 50}, 0xFFFFFF);
//   mem.GetDC().StretchDIBits(0, 0, 100, 50, 0, 0, w, h, bits, header, kSrcCopy);
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "lib/bitmap/bitmap_info.h"
#include "platform/ui_host.h"

// Device technologies (GetDeviceCaps TECHNOLOGY).
enum : int { kDtPlotter = 0, kDtRasDisplay = 1, kDtRasPrinter = 2, kDtMetafile = 5 };
// Stretch modes: 1 and 2 keep dark or light pixels on monochrome targets and
// sample like 3 here; 4 averages the source pixels a target pixel covers.
enum : int { kBlackOnWhite = 1, kWhiteOnBlack = 2, kColorOnColor = 3, kHalftone = 4 };
// Raster operations: the ternary codes of GDI (bits 16..23 the truth table
// over pattern, source and destination).
enum : uint32_t {
  kSrcCopy = 0x00CC0020,
  kSrcPaint = 0x00EE0086,
  kSrcAnd = 0x008800C6,
  kSrcInvert = 0x00660046,
  kNotSrcCopy = 0x00330008,
  kBlackness = 0x00000042,
  kWhiteness = 0x00FF0062,
};

// The raster operation on one 32-bit pixel (pattern p, source s, destination d).
uint32_t ApplyRasterOperation(uint32_t rop, uint32_t p, uint32_t s, uint32_t d);

// The picture's place when it is fitted into r with its aspect ratio kept and
// centred; an empty r is the picture's own rectangle (0, 0, w, h).
plat::Rect FitPicture(const plat::Rect& r, int32_t width, int32_t height);

// Source-over of a straight-alpha colour s with opacity a onto d: each colour
// byte (s * a + d * (255 - a) + 127) / 255, alpha (255 * a + dA * (255 - a) + 127) / 255.
uint32_t BlendPixel(uint32_t s, uint32_t d, uint32_t a);

class DeviceContext {
 public:
  virtual ~DeviceContext() = default;

  // GetDeviceCaps(TECHNOLOGY) of the attribute DC.
  virtual int GetTechnology() const { return kDtRasDisplay; }
  virtual bool HasAttributeDC() const { return true; }
  // True for a DC that records an enhanced metafile.
  virtual bool IsEnhMetafile() const { return false; }
  // The previous mode.
  virtual int SetStretchBltMode(int mode);
  virtual int GetStretchBltMode() const { return stretch_mode_; }
  // The drawable area, in DC coordinates.
  virtual plat::Rect GetClipBox() const = 0;

  // The source rectangle (sx, sy, sw, sh) of the DIB (sy from the bottom row
  // of a bottom-up DIB) drawn onto (x, y, w, h); the number of target rows
  // drawn, 0 when the DIB cannot be read or nothing is visible.
  virtual int StretchDIBits(int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx, int32_t sy, int32_t sw,
                            int32_t sh, const void* bits, const BitmapInfoHeader& header, uint32_t rop) = 0;
  // The source rectangle blended over (x, y, w, h): each pixel's alpha times
  // constantAlpha / 255 with perPixelAlpha, else constantAlpha. False when
  // the DIB cannot be read.
  virtual bool AlphaBlend(int32_t x, int32_t y, int32_t w, int32_t h, const void* bits,
                          const BitmapInfoHeader& header, int32_t sx, int32_t sy, int32_t sw, int32_t sh,
                          uint8_t constantAlpha, bool perPixelAlpha) = 0;
  // An opaque colour (COLORREF, red in the low byte).
  virtual void FillSolidRect(const plat::Rect& r, uint32_t colour) = 0;

 protected:
  // The visible part of (x, y, w, h) sampled from the DIB: a block of
  // visible.Width() x visible.Height() pixels, rows top-down. False when the
  // DIB cannot be read or nothing is visible.
  bool StretchBlock(int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx, int32_t sy, int32_t sw, int32_t sh,
                    const void* bits, const BitmapInfoHeader& header, int mode, plat::Rect& visible,
                    std::vector<uint32_t>& block) const;
  // The source of a blend: the sampled block (kColorOnColor) with each
  // pixel's alpha replaced by its opacity. False when the DIB cannot be read;
  // an empty block when nothing is visible.
  bool BlendBlock(int32_t x, int32_t y, int32_t w, int32_t h, const void* bits, const BitmapInfoHeader& header,
                  int32_t sx, int32_t sy, int32_t sw, int32_t sh, uint8_t constantAlpha, bool perPixelAlpha,
                  plat::Rect& visible, std::vector<uint32_t>& block) const;

 private:
  int stretch_mode_ = kBlackOnWhite;
};

// A DC over a DIB section in memory: 24 or 32 bits, rows bottom-up, each
// padded to 4 bytes. Without a picture it draws nothing.
class PixelDC : public DeviceContext {
 public:
  // The picture to draw into (null bits: none).
  void Attach(uint8_t* bits, const BitmapInfoHeader& header);
  void Detach();
  // What the DC reports itself as (printers and metafiles exist only as such
  // attributes here).
  void SetTechnology(int technology) { technology_ = technology; }
  void SetEnhMetafile(bool on) { metafile_ = on; }
  void SetAttributeDC(bool on) { attribute_dc_ = on; }
  // The brush a raster operation takes as its pattern (COLORREF).
  void SetBrushColour(uint32_t colour) { brush_ = colour; }

  int GetTechnology() const override { return technology_; }
  bool HasAttributeDC() const override { return attribute_dc_; }
  bool IsEnhMetafile() const override { return metafile_; }
  plat::Rect GetClipBox() const override;
  int StretchDIBits(int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx, int32_t sy, int32_t sw, int32_t sh,
                    const void* bits, const BitmapInfoHeader& header, uint32_t rop) override;
  bool AlphaBlend(int32_t x, int32_t y, int32_t w, int32_t h, const void* bits, const BitmapInfoHeader& header,
                  int32_t sx, int32_t sy, int32_t sw, int32_t sh, uint8_t constantAlpha, bool perPixelAlpha) override;
  void FillSolidRect(const plat::Rect& r, uint32_t colour) override;

  // The pixel at (x, y) as 0xAARRGGBB (24-bit pictures read opaque); 0 outside.
  uint32_t GetPixel(int32_t x, int32_t y) const;

 private:
  uint8_t* At(int32_t x, int32_t y) const;
  uint32_t Read(const uint8_t* p) const;
  void Write(uint8_t* p, uint32_t v) const;

  uint8_t* bits_ = nullptr;
  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t bytes_ = 4;
  size_t stride_ = 0;
  int technology_ = kDtRasDisplay;
  bool metafile_ = false;
  bool attribute_dc_ = true;
  uint32_t brush_ = 0xFFFFFF;
};

// A DC on a window's client area, drawn through the window's canvas
// (plat::UiHost::OpenCanvas). Only kSrcCopy draws; other raster operations
// need the window's pixels, which a canvas does not give back.
class WindowDC : public DeviceContext {
 public:
  explicit WindowDC(plat::WindowId window);
  bool IsOpen() const { return canvas_ != nullptr; }

  plat::Rect GetClipBox() const override { return client_; }
  int StretchDIBits(int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx, int32_t sy, int32_t sw, int32_t sh,
                    const void* bits, const BitmapInfoHeader& header, uint32_t rop) override;
  bool AlphaBlend(int32_t x, int32_t y, int32_t w, int32_t h, const void* bits, const BitmapInfoHeader& header,
                  int32_t sx, int32_t sy, int32_t sw, int32_t sh, uint8_t constantAlpha, bool perPixelAlpha) override;
  void FillSolidRect(const plat::Rect& r, uint32_t colour) override;

 private:
  std::unique_ptr<plat::Canvas> canvas_;
  plat::Rect client_;
};

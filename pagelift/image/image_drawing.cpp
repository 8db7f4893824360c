/*
 * Draws ImageRoot's 32-bit picture into a rectangle of a device context, fitted by FitPicture, and
 * saves a memory DC as an image file. Draw and DrawAlphaBlend call UpdateBitmapInfo first. They
 * then either draw the pixels straight onto the DC or draw them into a white 32-bit memory DC the
 * size of the rectangle. That memory DC is copied onto the target with the raster operation from
 * the settings. DrawsThroughMemory decides this for Draw; DrawAlphaBlend makes its own test, which
 * also sends metafile-technology DCs the direct way. The stretch mode is set from the settings
 * before anything is drawn.
 */
#include "pagelift/image/image_drawing.h"

#include "lib/bitmap/device_context.h"
#include "lib/bitmap/dib.h"
#include "lib/files/paths.h"
#include "lib/registry/product_key.h"
#include "lib/settings/profile.h"
#include "pagelift/image/image.h"
#include "pagelift/image/image_root.h"
#include "pagelift/image/thumbnail_maker.h"

// The Profile is built on the first call and never deleted, so later calls reuse it. GetProfileInt
// is asked on every call, with kSrcCopy as the default.
uint32_t GetRasterOperation() {
  static Profile* profile = new Profile();  // lives to the end of the program
  return static_cast<uint32_t>(profile->GetProfileInt(TX("Draw"), TX("RasterOperation"), static_cast<int32_t>(kSrcCopy)));
}

// As GetRasterOperation, but with an Env built from the product family on the first call and
// kColorOnColor as the default.
int GetStretchBltMode() {
  static Env* env = new Env(GetProductFamily());  // lives to the end of the program
  return env->GetProfileInt(TX("Draw"), TX("StretchBltMode"), kColorOnColor);
}

namespace {

// What Draw does on a DC: printers and metafiles get the picture through a
// memory DC (a bitmap they can take whole), screens and memory pictures directly.
bool DrawsThroughMemory(const DeviceContext& dc) {
  // A DC with no attribute DC counts as a raster printer, so it is drawn through memory.
  const int technology = dc.HasAttributeDC() ? dc.GetTechnology() : kDtRasPrinter;
  return dc.IsEnhMetafile() || technology != kDtRasDisplay;
}

}  // namespace

int ImageRoot::Draw(DeviceContext* dc, const plat::Rect& r, bool alpha) {
  return alpha ? DrawAlphaBlend(dc, r) : Draw(dc, r);
}

int ImageRoot::Draw(DeviceContext* dc, const plat::Rect& r) {
  // Returns 0 for a null DC, an empty picture, or when UpdateBitmapInfo fails; on success that
  // call gives m_DrawInfo, which StretchDIBits uses below.
  if (!dc || m_Pixels.empty() || !UpdateBitmapInfo()) return 0;
  const int32_t W = GetWidth(), H = GetHeight();
  const plat::Rect fit = FitPicture(r, W, H);
  dc->SetStretchBltMode(GetStretchBltMode());
  if (DrawsThroughMemory(*dc)) {
    MemoryDC memory;
    if (!memory.Create(r.Width(), r.Height(), 32)) return 0;
    memory.GetDC().FillSolidRect(plat::Rect{0, 0, r.Width(), r.Height()}, 0xFFFFFF);
    // The picture is fitted inside the memory rectangle at 0,0, so the white fill shows around it.
    // The copy onto dc places that whole rectangle at r. The recursive call's result is not
    // checked.
    Draw(&memory.GetDC(), plat::Rect{0, 0, r.Width(), r.Height()});
    memory.Draw(dc, r, GetRasterOperation());
    return 1;
  }
  dc->StretchDIBits(fit.left, fit.top, fit.Width(), fit.Height(), 0, 0, W, H, m_Pixels.data(), m_DrawInfo.bmiHeader,
                    kSrcCopy);
  return 1;
}

int ImageRoot::Draw(plat::WindowId window) {
  if (window == 0) return 0;
  WindowDC dc(window);
  if (!dc.IsOpen()) return 0;
  return Draw(&dc, dc.GetClipBox());
}

int ImageRoot::DrawAlphaBlend(DeviceContext* dc, const plat::Rect& r) {
  if (!dc || m_Pixels.empty() || !UpdateBitmapInfo()) return 0;
  const int32_t W = GetWidth(), H = GetHeight();
  const BitmapInfoHeader header = MakeHeader32(W, H);
  // Per-pixel alpha is used only for 32-bit pictures; other pictures blend with the constant alpha
  // 255 alone.
  const bool perPixel = GetBitCount() == 32;
  const int technology = dc->HasAttributeDC() ? dc->GetTechnology() : kDtRasPrinter;
  // Enhanced metafiles, displays and metafile-technology DCs take AlphaBlend directly. Every other
  // DC, such as a printer, goes through the white memory DC below.
  if (dc->IsEnhMetafile() || technology == kDtRasDisplay || technology == kDtMetafile) {
    const plat::Rect fit = FitPicture(r, W, H);
    dc->AlphaBlend(fit.left, fit.top, fit.Width(), fit.Height(), m_Pixels.data(), header, 0, 0, W, H, 255, perPixel);
    return 1;
  }
  MemoryDC memory;
  if (!memory.Create(r.Width(), r.Height(), 32)) return 0;
  const plat::Rect inner{0, 0, r.Width(), r.Height()};
  memory.GetDC().FillSolidRect(inner, 0xFFFFFF);
  const plat::Rect fit = FitPicture(inner, W, H);
  memory.GetDC().AlphaBlend(fit.left, fit.top, fit.Width(), fit.Height(), m_Pixels.data(), header, 0, 0, W, H, 255,
                            perPixel);
  memory.Draw(dc, r, GetRasterOperation());
  return 1;
}

int SaveMemoryDC(const MemoryDC& dc, const Text& path) {
  Image image = ImageFromDib(DibFromMemoryDC(dc));
  // A DIB that gives no pixels means no file is written and the result is 0.
  if (image.GetPixelCount() == 0) return 0;
  // The own writers only where they exist, so no empty file is left behind.
  const Text ext = GetExtLower(path);
  // For "bmp" and "tga" only the own writer is tried; there is no fallback through the codecs.
  if (ext == TX("bmp") || ext == TX("tga")) return image.HasOwnWriter(ext) ? image.SerializeFile(true, path) : 0;
  if (image.SaveWithGdiPlus(path)) return 1;
  // When the codecs fail, a TGA is written next to the requested name; for example "shot.png"
  // becomes "shot.png.tga".
  return image.HasOwnWriter(TX("tga")) ? image.SerializeFile(true, path + TX(".tga")) : 0;
}

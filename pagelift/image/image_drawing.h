// Drawing pictures onto device contexts (the ImageRoot::Draw operations are
// in image_drawing.cpp): fitted into a rectangle with the aspect ratio kept
// and centred, straight onto screens and memory pictures, through a white
// memory DC onto printers and metafiles. Two settings choose the stretch mode
// and the raster operation; a memory DC is saved through the image library.
//
//   img.Draw(&memoryDc.GetDC(), plat::Rect{0, 0, 100, 100});
//   SaveMemoryDC(memoryDc, TX("shot.png"));
#pragma once
#include <cstdint>

#include "lib/bitmap/memory_dc.h"
#include "lib/text/text.h"

// "Draw" / "RasterOperation" of the program's settings (default SRCCOPY).
uint32_t GetRasterOperation();
// "Draw" / "StretchBltMode" of the product settings (default COLORONCOLOR).
int GetStretchBltMode();

// The memory DC's picture as an image file: "bmp" and "tga" through the own
// writers, others through the codecs and, when they fail, as path + ".tga".
// 1 when a file was written.
int SaveMemoryDC(const MemoryDC& dc, const Text& path);

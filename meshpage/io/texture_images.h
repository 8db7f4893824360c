// Whether a file a model names as its texture holds an image the page can
// draw, told by its first bytes alone.
//
//   if (IsTextureImage(found)) ...   // PNG, JPEG, GIF, BMP, WebP, or a plausible ".tga"
//   UnshownImageFormat(found)        // "SGI image": an image, though not one the page shows
//
// The conversion copies only such files beside the page; a url list takes
// its first entry that is one (texture_urls.h).
#pragma once
#include "lib/text/text.h"

// True when the file holds an image the viewer can show (by its first bytes:
// PNG, JPEG, GIF, BMP, WebP), or a plausible TGA image with that extension.
// Only the signature is looked at: a file cut short after it is still taken
// (a browser may draw what it holds; the page draws the part in its colour
// when it cannot).
bool IsTextureImage(const Text& path);

// The name of an image format the file holds that the page cannot show, told
// by its first bytes: "SGI image" (the magic 01 DA and a header of sane
// fields); empty for any other file, so that a file of such a name that holds
// something else is never called an image.
Text UnshownImageFormat(const Text& path);

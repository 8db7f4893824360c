// Thumbnails: a small picture file for any file. Pictures the image library
// reads (the codecs' formats and the own readers') are scaled down to fit the
// size; any other file gets its plain icon on a light background, 10 pixels
// from every edge. The thumbnail is written in the format its extension names.
//
//   EnsureThumbnail(photo, GetThumbPath(photo), 1000);   // made when missing or stale
//
// A thumbnail made from the picture takes the source's modification time, so
// it counts as current; one made from an icon does not, so it is made again
// at the next check.
#pragma once
#include <cstdint>
#include <memory>

#include "lib/bitmap/dib.h"
#include "lib/text/text.h"
#include "pagelift/image/image.h"

// Removes a thumbnail whose time is not the source's (whole 4-second steps),
// then makes it when it is missing; true when it exists afterwards. The
// caller names the thumbnail (the index page's thumbnail path).
bool EnsureThumbnail(const Text& source, const Text& thumbnail, int32_t size);
// Makes the thumbnail of size x size pixels at most (size at least 10); true
// when it exists afterwards. "Debug" / "dump_dib" also writes its bitmap as
// thumbnail + ".dib".
bool MakeThumbnail(const Text& source, const Text& thumbnail, int32_t size);
// The file's own picture fitted into width x height (never enlarged), rows
// top-down, 32 bits; null when the file is not a picture the library reads.
std::unique_ptr<BitmapData> GetShellThumbnail(const Text& path, int32_t width, int32_t height);
// The file's icon stretched over (10, 10, size - 10, size - 10) of a size x
// size picture filled with 0xFFF0F0; empty when the path has no icon.
q_DIB DibFromFileIcon(const Text& path, int32_t size);
// An image of bit depth 32 with the DIB's pixels; empty for an empty DIB.
Image ImageFromDib(const q_DIB& dib);

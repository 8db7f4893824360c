// File icons: the plain pictures drawn for files that have no thumbnail of
// their own (a page for a file, a folder for a folder), and drawing an icon
// fitted into a box. An icon is a 32-bit picture with alpha, 32 x 32 pixels.
//
//   FileIcon icon = GetFileIcon(path);             // empty for a missing path
//   DrawIconFit(dc, 10, 10, 90, 90, icon, true, true);
#pragma once
#include <cstdint>
#include <vector>

#include "lib/bitmap/device_context.h"
#include "lib/text/text.h"

struct FileIcon {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> pixels;  // 0xAARRGGBB, rows bottom-up
  bool IsEmpty() const { return pixels.empty(); }
};

// The icon of an existing file or folder; empty when the path does not exist.
FileIcon GetFileIcon(const Text& path);
// The size of the icon's picture; (0, 0) when it has none.
plat::Point GetIconSize(const FileIcon& icon);
// Draws the icon into the box (left, top, right, bottom): stretched to fill it
// when fit and stretch are set and the box is not empty; otherwise scaled
// down (or, with fit, up) to fit with its aspect kept, or at its own size,
// centred. False without an icon.
bool DrawIconFit(DeviceContext& dc, int32_t left, int32_t top, int32_t right, int32_t bottom, const FileIcon& icon,
                 bool fit, bool stretch);

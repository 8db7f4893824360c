/*
 * Draws two fixed 32 x 32 icons in code, a page with a folded corner and a folder, by painting
 * colours into an IconCanvas and moving its buffer out as a FileIcon. GetFileIcon picks one by
 * whether the path is a folder. DrawIconFit alpha-blends an icon into a box, either stretched or
 * scaled with its aspect kept and centred. The canvas takes y growing downward but stores rows
 * bottom-up, so pictures are described top-down while the buffer keeps the bottom-up order.
 */
#include "pagelift/image/file_icon.h"

#include <algorithm>
#include <cstdlib>

#include "lib/bitmap/bitmap_info.h"
#include "lib/files/file_ops.h"

namespace {

constexpr int32_t kIconSize = 32;
constexpr uint32_t kOutline = 0xFF808080u;
constexpr uint32_t kPaper = 0xFFFFFFFFu;
constexpr uint32_t kFold = 0xFFD8D8D8u;
constexpr uint32_t kLines = 0xFFB0B0B0u;
constexpr uint32_t kFolder = 0xFFF0C850u;
constexpr uint32_t kFolderEdge = 0xFFB08820u;

// Drawn top-down, kept bottom-up.
class IconCanvas {
 public:
  // Every pixel starts at 0, fully transparent, so whatever is not painted lets the background
  // show through when blended.
  IconCanvas() : pixels_(kIconSize * kIconSize, 0) {}
  // Picture row y lands at stored row kIconSize - 1 - y, so y = 0 fills the last 32 entries of the
  // buffer; x and y must stay in 0..31.
  void Put(int32_t x, int32_t y, uint32_t v) { pixels_[static_cast<size_t>((kIconSize - 1 - y) * kIconSize + x)] = v; }
  // A filled box with a one-pixel edge, corners inclusive.
  void Box(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t fill, uint32_t edge) {
    for (int32_t y = y0; y <= y1; ++y)
      for (int32_t x = x0; x <= x1; ++x) Put(x, y, x == x0 || x == x1 || y == y0 || y == y1 ? edge : fill);
  }
  // Moves the buffer out, so a canvas gives one icon.
  FileIcon Take() { return FileIcon{kIconSize, kIconSize, std::move(pixels_)}; }

 private:
  std::vector<uint32_t> pixels_;
};

// A sheet of paper with its top right corner folded over and four lines of text.
FileIcon PageIcon() {
  IconCanvas c;
  constexpr int32_t kLeft = 6, kRight = 25, kTop = 2, kBottom = 29, kFoldX = 19, kFoldY = 8;
  for (int32_t y = kTop; y <= kBottom; ++y)
    for (int32_t x = kLeft; x <= kRight; ++x) {
      // The corner region is x 19..25, y 2..8; d is the distance right of x 19 minus the distance
      // below y 2, so d > 0 (e.g. x 25, y 2 gives 6) lies above the diagonal from (19,2) to (25,8)
      // and stays transparent.
      const bool corner = x >= kFoldX && y <= kFoldY;
      const int32_t d = (x - kFoldX) - (y - kTop);
      if (corner && d > 0) continue;  // cut off
      // The diagonal d == 0 is outlined as the cut edge of the fold.
      const bool edge = x == kLeft || x == kRight || y == kTop || y == kBottom || (corner && d == 0);
      // The fold's inner edges at x 19 and y 8 are outlined too; the rest of the corner takes the
      // fold shade.
      const bool flap = corner && (x == kFoldX || y == kFoldY);
      c.Put(x, y, edge || flap ? kOutline : corner ? kFold : kPaper);
    }
  // Four text lines at y 13, 17, 21 and 25, painted over the paper.
  for (int32_t y = 13; y <= 25; y += 4)
    for (int32_t x = 10; x <= 21; ++x) c.Put(x, y, kLines);
  return c.Take();
}

FileIcon FolderIcon() {
  IconCanvas c;
  // The tab first, then the body; the body's top edge at row 9 paints over the tab's rows 9 and
  // 10, leaving rows 6..8 of the tab above it.
  c.Box(3, 6, 13, 10, kFolder, kFolderEdge);
  c.Box(3, 9, 28, 26, kFolder, kFolderEdge);
  return c.Take();
}

}  // namespace

FileIcon GetFileIcon(const Text& path) {
  // An empty or missing path gives an empty FileIcon, which DrawIconFit refuses and GetIconSize
  // reports as (0, 0).
  if (path.empty() || !FileExists(path, false)) return FileIcon();
  return FolderExists(path) ? FolderIcon() : PageIcon();
}

plat::Point GetIconSize(const FileIcon& icon) {
  if (icon.IsEmpty()) return plat::Point{0, 0};
  return plat::Point{icon.width, icon.height};
}

bool DrawIconFit(DeviceContext& dc, int32_t left, int32_t top, int32_t right, int32_t bottom, const FileIcon& icon,
                 bool fit, bool stretch) {
  if (icon.IsEmpty()) return false;
  // The corners may come in either order; x, y is the top-left and cx, cy the size.
  const int32_t x = std::min(left, right), y = std::min(top, bottom);
  int32_t cx = std::abs(right - left), cy = std::abs(bottom - top);
  const BitmapInfoHeader header = MakeHeader32(icon.width, icon.height);
  auto draw = [&](int32_t dx, int32_t dy, int32_t w, int32_t h) {
    return dc.AlphaBlend(dx, dy, w, h, icon.pixels.data(), header, 0, 0, icon.width, icon.height, 255, true);
  };
  // Stretching ignores the aspect.
  if (fit && stretch && cx > 0 && cy > 0) return draw(x, y, cx, cy);
  const plat::Point own = GetIconSize(icon);
  // A zero side takes the icon's own size, so a zero-width box centres the icon on x + 16.
  if (cx == 0) cx = own.x;
  if (cy == 0) cy = own.y;
  int32_t w = own.x, h = own.y;
  // With fit the icon scales up or down; without it only shrinks when larger than the box.
  // Example: box 80 x 40, sx 2.5, sy 1.25, s 1.25, so w = h = 40, drawn at x + 20.
  if (fit || w > cx || h > cy) {
    const double sx = static_cast<double>(cx) / own.x, sy = static_cast<double>(cy) / own.y;
    const double s = sx < sy ? sx : sy;
    w = static_cast<int32_t>(own.x * s);
    h = static_cast<int32_t>(own.y * s);
  }
  // Integer halves: an odd leftover pixel goes to the right or bottom.
  return draw(x + cx / 2 - w / 2, y + cy / 2 - h / 2, w, h);
}

/*
 * Gives the default command handling, the dialog-unit arithmetic, and the process-wide runner and
 * hook through which RunDialog reaches a toolkit.
 */
#include "platform/dialog.h"

#include <cstdlib>

namespace plat {

void DialogHandler::OnCommand(DialogWindow& window, int id) {
  if (id == kIdOk || id == kIdCancel) window.EndDialog(id);
}

// An alphabet of 312 pixels: 312 / 26 = 12, plus 1 is 13, halved gives 6.
int32_t DialogBaseX(int32_t alphabetWidth) { return (alphabetWidth / 26 + 1) / 2; }

int32_t MulDiv(int32_t a, int32_t b, int32_t c) {
  if (c == 0) return 0;
  const int64_t n = static_cast<int64_t>(a) * b;
  const int64_t d = c;
  // Rounds half away from zero: 5 x 1 / 2 gives (5 + 1) / 2 = 3; the sign is applied afterwards,
  // so -5 gives -3.
  const int64_t q = (std::llabs(n) + std::llabs(d) / 2) / std::llabs(d);
  return static_cast<int32_t>((n < 0) != (d < 0) ? -q : q);
}

Rect DialogUnitsToPixels(int32_t x, int32_t y, int32_t cx, int32_t cy, int32_t baseX, int32_t baseY) {
  // A horizontal dialog unit is a quarter of baseX and a vertical one an eighth of baseY.
  const int32_t left = MulDiv(x, baseX, 4), top = MulDiv(y, baseY, 8);
  return Rect{left, top, left + MulDiv(cx, baseX, 4), top + MulDiv(cy, baseY, 8)};
}

// 9 points at 96 dpi: 864 / 72 = 12 pixels.
int32_t PointsToPixels(int32_t points, int32_t dpi) { return MulDiv(points, dpi, 72); }

namespace {
DialogRunner g_runner = nullptr;

DialogHook& Hook() {
  static DialogHook hook;
  return hook;
}
}  // namespace

int RunDialog(const DialogTemplate& dialog, DialogHandler& handler) {
  // Without an installed runner no window opens and the answer is -1.
  return g_runner ? g_runner(dialog, handler) : -1;
}

DialogRunner SetDialogRunner(DialogRunner runner) {
  DialogRunner prev = g_runner;
  g_runner = runner;
  return prev;
}

void SetDialogHook(DialogHook hook) { Hook() = std::move(hook); }
const DialogHook& GetDialogHook() { return Hook(); }

}  // namespace plat

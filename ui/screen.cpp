#include "ui/screen.h"

namespace ui {

int ScreenWidth() { return GetSystemMetrics(SM_CXSCREEN); }

int ScreenHeight() { return GetSystemMetrics(SM_CYSCREEN); }

COLORREF ColourFromValue(int value) {
  const auto bits = static_cast<unsigned int>(value);
  if ((bits & 0xFF000000u) == 0xFF000000u) return GetSysColor(static_cast<int>(bits & 0xFFu));
  return bits & 0x00FFFFFFu;
}

COLORREF ButtonFaceColour() { return GetSysColor(COLOR_BTNFACE); }

}  // namespace ui

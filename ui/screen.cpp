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

namespace {
// -1: ask Windows; 0 or 1: the answer of a HighContrastOverride.
int highContrastAnswer = -1;
}  // namespace

bool HighContrastOn() {
  if (highContrastAnswer >= 0) return highContrastAnswer == 1;
  HIGHCONTRASTW contrast{};
  contrast.cbSize = sizeof(contrast);
  return SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof(contrast), &contrast, 0) &&
         (contrast.dwFlags & HCF_HIGHCONTRASTON) != 0;
}

HighContrastOverride::HighContrastOverride(bool on) : previous_(highContrastAnswer) {
  highContrastAnswer = on ? 1 : 0;
}

HighContrastOverride::~HighContrastOverride() { highContrastAnswer = previous_; }

}  // namespace ui

// The primary screen as the system metrics report it, and framework colour values.
#pragma once

#include <windows.h>

namespace ui {

int ScreenWidth();
int ScreenHeight();

// A colour value as the language and design files give it: 0x00BBGGRR for plain RGB colours,
// or a system colour (high byte 0xFF, the COLOR_* index in the low byte, as clBtnFace =
// 0xFF00000F).
COLORREF ColourFromValue(int value);

// The face colour of buttons and dialogs: the colour of the setup's windows.
COLORREF ButtonFaceColour();

// Windows runs a high-contrast theme (SPI_GETHIGHCONTRAST): the setup shows no background
// picture and paints its labels in the system's colours.
bool HighContrastOn();

// Makes HighContrastOn answer `on` while it lives (Wine keeps no high-contrast setting, so its
// answer cannot be changed from outside). User interface thread only.
class HighContrastOverride {
 public:
  explicit HighContrastOverride(bool on);
  ~HighContrastOverride();
  HighContrastOverride(const HighContrastOverride&) = delete;
  HighContrastOverride& operator=(const HighContrastOverride&) = delete;

 private:
  int previous_;
};

}  // namespace ui

// Fonts by name, character height and weight. A height is in design pixels (at 96 DPI) and is
// scaled to the DPI of the window that uses the font; sizes in points become design pixels at
// 72 points to 96 pixels, and so follow the DPI as Windows scales point sizes.
#pragma once

#include <string>

#include "ui/gdi_handles.h"

namespace ui {

struct FontSpec {
  std::wstring name = L"Tahoma";
  int height = 11;  // character height in design pixels (the em size, not the cell)
  bool bold = false;

  bool operator==(const FontSpec& other) const {
    return name == other.name && height == other.height && bold == other.bold;
  }
  bool operator!=(const FontSpec& other) const { return !(*this == other); }
};

// Design pixels of a character height of the given points.
int PointsToPixels(int points);

// Creates the font at `dpi`; a font GDI cannot make gives an empty owner (the control keeps the
// system font then).
FontHandle CreateFontFor(const FontSpec& spec, int dpi);

}  // namespace ui

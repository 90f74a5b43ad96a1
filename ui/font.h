// Fonts by name, character height and weight. Sizes in points become pixels at the screen's
// logical DPI, as GDI scales them.
#pragma once

#include <string>

#include "ui/gdi_handles.h"

namespace ui {

struct FontSpec {
  std::wstring name = L"Tahoma";
  int height = 11;  // character height in pixels (the em size, not the cell)
  bool bold = false;

  bool operator==(const FontSpec& other) const {
    return name == other.name && height == other.height && bold == other.bold;
  }
  bool operator!=(const FontSpec& other) const { return !(*this == other); }
};

// Pixels of a character height of the given points on this screen.
int PointsToPixels(int points);

// Creates the font; a font GDI cannot make gives an empty owner (the control keeps the system
// font then).
FontHandle CreateFontFor(const FontSpec& spec);

}  // namespace ui

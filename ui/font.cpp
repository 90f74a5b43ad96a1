#include "ui/font.h"

#include "base/trace.h"
#include "system/display_dpi.h"

namespace ui {

int PointsToPixels(int points) { return MulDiv(points, kDesignDpi, 72); }

FontHandle CreateFontFor(const FontSpec& spec, int dpi) {
  LOGFONTW description{};
  // A negative height asks for the character (em) height rather than the cell height.
  description.lfHeight = -MulDiv(spec.height, dpi, kDesignDpi);
  description.lfWeight = spec.bold ? FW_BOLD : FW_NORMAL;
  description.lfCharSet = DEFAULT_CHARSET;
  description.lfOutPrecision = OUT_DEFAULT_PRECIS;
  description.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  description.lfQuality = DEFAULT_QUALITY;
  description.lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
  // LOGFONTW holds LF_FACESIZE characters with the terminator; longer names are cut.
  spec.name.copy(description.lfFaceName, LF_FACESIZE - 1);
  FontHandle font(CreateFontIndirectW(&description));
  if (!font) Trace(L"***** Create Font FAIL! (%ls, %d) *****\n", spec.name.c_str(), spec.height);
  return font;
}

}  // namespace ui

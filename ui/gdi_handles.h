// Owners for the GDI and USER resources the window layer holds: fonts, bitmaps, brushes and
// icons, on the same UniqueOwner template as every other system resource of the setup.
#pragma once

#include <windows.h>

#include "base/unique_owner.h"

namespace ui {

using FontHandle = UniqueOwner<NullEmptyTraits<HFONT, &DeleteObject>>;
using BitmapHandle = UniqueOwner<NullEmptyTraits<HBITMAP, &DeleteObject>>;
using BrushHandle = UniqueOwner<NullEmptyTraits<HBRUSH, &DeleteObject>>;
using IconHandle = UniqueOwner<NullEmptyTraits<HICON, &DestroyIcon>>;
using MemoryDc = UniqueOwner<NullEmptyTraits<HDC, &DeleteDC>>;  // from CreateCompatibleDC

// A DC borrowed with GetDC, given back with ReleaseDC.
class ScreenDc {
 public:
  ScreenDc() noexcept : dc_(GetDC(nullptr)) {}
  ~ScreenDc() {
    if (dc_ != nullptr) ReleaseDC(nullptr, dc_);
  }
  ScreenDc(const ScreenDc&) = delete;
  ScreenDc& operator=(const ScreenDc&) = delete;
  HDC Get() const noexcept { return dc_; }

 private:
  HDC dc_;
};

// Selects an object into a DC for one scope and puts the old one back.
class SelectedObject {
 public:
  SelectedObject(HDC dc, HGDIOBJ object) noexcept : dc_(dc), old_(SelectObject(dc, object)) {}
  ~SelectedObject() {
    if (old_ != nullptr && old_ != HGDI_ERROR) SelectObject(dc_, old_);
  }
  SelectedObject(const SelectedObject&) = delete;
  SelectedObject& operator=(const SelectedObject&) = delete;

 private:
  HDC dc_;
  HGDIOBJ old_;
};

}  // namespace ui

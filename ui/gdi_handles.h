// Owners for the GDI and USER resources the window layer holds: fonts, bitmaps, brushes and
// icons, on the same UniqueOwner template as every other system resource of the setup.
#pragma once

#include <windows.h>

#include "base/unique_owner.h"

namespace ui {
namespace gdi_traits {

template <typename ObjectHandle>
struct GdiObject {  // HFONT, HBITMAP, HBRUSH: all let go through DeleteObject
  using Value = ObjectHandle;
  static Value Empty() noexcept { return nullptr; }
  static bool IsValid(Value v) noexcept { return v != nullptr; }
  static void Close(Value v) noexcept { DeleteObject(v); }
};

struct Icon {
  using Value = HICON;
  static Value Empty() noexcept { return nullptr; }
  static bool IsValid(Value v) noexcept { return v != nullptr; }
  static void Close(Value v) noexcept { DestroyIcon(v); }
};

struct MemoryDc {  // from CreateCompatibleDC
  using Value = HDC;
  static Value Empty() noexcept { return nullptr; }
  static bool IsValid(Value v) noexcept { return v != nullptr; }
  static void Close(Value v) noexcept { DeleteDC(v); }
};

}  // namespace gdi_traits

using FontHandle = UniqueOwner<gdi_traits::GdiObject<HFONT>>;
using BitmapHandle = UniqueOwner<gdi_traits::GdiObject<HBITMAP>>;
using BrushHandle = UniqueOwner<gdi_traits::GdiObject<HBRUSH>>;
using IconHandle = UniqueOwner<gdi_traits::Icon>;
using MemoryDc = UniqueOwner<gdi_traits::MemoryDc>;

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

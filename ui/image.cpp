#include "ui/image.h"

namespace ui {

void Image::Create(Window& parent, const Rect& bounds) {
  CreateHandle(OwnClassName(), 0, WS_CHILD | WS_VISIBLE, std::wstring(), bounds, &parent);
}

bool Image::LoadFromFile(const std::wstring& path) {
  Picture picture;
  if (!LoadPicture(path, Colour(), picture)) return false;
  picture_ = std::move(picture);
  InvalidateRect(Handle(), nullptr, TRUE);
  return true;
}

void Image::Clear() {
  picture_ = Picture();
  InvalidateRect(Handle(), nullptr, TRUE);
}

bool Image::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (message) {
    case WM_ERASEBKGND:
      if (!HasPicture()) break;
      result = 1;  // the picture covers everything: no flicker from erasing first
      return true;
    case WM_PAINT: {
      PAINTSTRUCT paint{};
      HDC dc = BeginPaint(Handle(), &paint);
      Paint(dc);
      EndPaint(Handle(), &paint);
      result = 0;
      return true;
    }
    case WM_SIZE: InvalidateRect(Handle(), nullptr, TRUE); break;
    default: break;
  }
  return Window::HandleMessage(message, wParam, lParam, result);
}

void Image::Paint(HDC dc) {
  if (!HasPicture()) return;
  RECT area{};
  GetClientRect(Handle(), &area);
  MemoryDc source(CreateCompatibleDC(dc));
  if (!source) return;
  SelectedObject selected(source.Get(), picture_.bitmap.Get());
  // HALFTONE averages the source pixels when shrinking; it needs the brush origin reset.
  SetStretchBltMode(dc, HALFTONE);
  SetBrushOrgEx(dc, 0, 0, nullptr);
  StretchBlt(dc, 0, 0, area.right, area.bottom, source.Get(), 0, 0, picture_.width, picture_.height,
             SRCCOPY);
}

}  // namespace ui

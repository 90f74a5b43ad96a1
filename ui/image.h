// A picture control: shows a picture stretched to the control's size (or nothing).
#pragma once

#include <string>

#include "ui/picture.h"
#include "ui/window.h"

namespace ui {

class Image : public Window {
 public:
  void Create(Window& parent, const Rect& bounds);

  // Loads the picture; false (and the old picture kept) when the file is missing or cannot be
  // decoded. The caller decides what a failure means.
  bool LoadFromFile(const std::wstring& path);
  void Clear();
  bool HasPicture() const noexcept { return static_cast<bool>(picture_.bitmap); }
  int PictureWidth() const noexcept { return picture_.width; }
  int PictureHeight() const noexcept { return picture_.height; }

 protected:
  bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  void Paint(HDC dc);

  Picture picture_;
};

}  // namespace ui

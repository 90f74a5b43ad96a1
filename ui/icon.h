// Icons from .ico files, in the two sizes a window shows (caption and taskbar / Alt+Tab).
#pragma once

#include <string>

#include "ui/gdi_handles.h"

namespace ui {

struct WindowIcons {
  IconHandle big;
  IconHandle small;
};

// Throws ui::Error ("Cannot open file ...") when the file cannot be loaded as an icon.
WindowIcons LoadIconFile(const std::wstring& path);

// Gives the window both icons; the caller keeps them alive as long as the window shows them.
void SetWindowIcons(HWND window, const WindowIcons& icons);

}  // namespace ui

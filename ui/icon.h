// Icons from .ico files, in the two sizes a window shows (caption and taskbar / Alt+Tab).
#pragma once

#include <string>

#include "ui/gdi_handles.h"

namespace ui {

struct WindowIcons {
  IconHandle big;
  IconHandle small;
};

// Loads both sizes into `icons`. False when the file cannot be loaded as an icon: `icons` is
// unchanged and `error` says "Cannot open file "<path>"." with the system's reason (traced).
bool LoadIconFile(const std::wstring& path, WindowIcons& icons, std::wstring& error);

// Gives the window both icons; the caller keeps them alive as long as the window shows them.
void SetWindowIcons(HWND window, const WindowIcons& icons);

}  // namespace ui

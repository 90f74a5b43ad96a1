// The display's DPI as Windows gives it to a DPI-aware program. The functions that tell it per
// window and per monitor came with Windows 8.1 (shcore.dll) and Windows 10 1607 (user32.dll);
// they are looked up at run time, shcore.dll loaded from the system folder only, and where none
// is there (Windows 7) the screen's DPI stands for every window.
#pragma once

#include <windows.h>

#include "base/result.h"

// The DPI of design values: a design position, size or font height in pixels is one at 96 DPI.
constexpr int kDesignDpi = 96;

// The screen's DPI (the system DPI; on Windows 7 the only one).
int SystemDpi();

// The DPI the window is drawn at: its monitor's under per-monitor awareness, else the system's;
// 96 in a program that is not DPI-aware (its manifest says so: cmake/manifest.cmake).
int WindowDpi(HWND window);

// The outer rectangle of a window whose client area is `area`, with the frame of that style at
// `dpi` (captions and borders grow with the DPI); AdjustWindowRectEx where Windows cannot say.
Result AdjustWindowRectForDpi(RECT& area, DWORD style, DWORD exStyle, int dpi);

// The primary screen's size in the pixels a 96-DPI program sees: the physical size scaled back
// from the system DPI, as Windows virtualises it for a program that is not DPI-aware. Folders
// chosen by screen size keep their meaning on a screen with display scaling: 3840x2160 at 200 %
// reads as 1920x1080.
SIZE ScreenSizeAtDesignDpi();

// Messages the install worker posts to the wizard window; they are never sent.
#pragma once

#include <windows.h>

// wParam: the new progress position, 0 to 100.
constexpr UINT WM_INSTALL_PROGRESS = WM_USER + 0x20;
constexpr UINT WM_INSTALL_DONE = WM_USER + 0x21;

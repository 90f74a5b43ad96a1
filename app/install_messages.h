// Messages the install worker posts to the wizard window; they are never sent.
#pragma once

#include <windows.h>

// wParam: the new progress position, 0 to 100.
constexpr UINT WM_INSTALL_PROGRESS = WM_USER + 0x20;
constexpr UINT WM_INSTALL_DONE = WM_USER + 0x21;

// Registered message that asks running device applications to exit.
constexpr const wchar_t* kAppExitMessageName = L"WM_NVQ73xxAPP_EXIT";
// How long each top-level window gets to answer the exit broadcast.
constexpr UINT kAppExitTimeoutMs = 100;

// Broadcasts the exit message to all top-level windows; the answers are not used.
void BroadcastAppExit();

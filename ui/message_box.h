// The setup's message boxes: caption "Install", one OK button, owned by the given window.
// MessageBoxW may be called from any thread; a worker passes the wizard's handle as the owner
// and touches nothing else of the window.
#pragma once

#include <windows.h>

#include <string>

namespace ui {

constexpr const wchar_t* kMessageCaption = L"Install";

void ShowMessage(HWND owner, const std::wstring& text);

// The layer's display of a handler's error: the same box with the error icon.
void ShowErrorMessage(HWND owner, const std::wstring& text);

}  // namespace ui

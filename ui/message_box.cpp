#include "ui/message_box.h"

namespace ui {

void ShowMessage(HWND owner, const std::wstring& text) {
  MessageBoxW(owner, text.c_str(), kMessageCaption, MB_OK);
}

void ShowErrorMessage(HWND owner, const std::wstring& text) {
  MessageBoxW(owner, text.c_str(), kMessageCaption, MB_OK | MB_ICONERROR);
}

}  // namespace ui

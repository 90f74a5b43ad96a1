#include "ui/icon.h"

#include "base/trace.h"
#include "ui/error.h"

namespace ui {
namespace {

HICON LoadIconOfSize(const std::wstring& path, int sizeMetric) {
  const int size = GetSystemMetrics(sizeMetric);
  return static_cast<HICON>(
      LoadImageW(nullptr, path.c_str(), IMAGE_ICON, size, size, LR_LOADFROMFILE));
}

}  // namespace

WindowIcons LoadIconFile(const std::wstring& path) {
  WindowIcons icons;
  SetLastError(ERROR_SUCCESS);
  icons.big.Reset(LoadIconOfSize(path, SM_CXICON));
  const DWORD error = GetLastError();
  icons.small.Reset(LoadIconOfSize(path, SM_CXSMICON));
  if (!icons.big || !icons.small) {
    Trace(L"***** Load Icon FAIL! (%ls) *****\n", path.c_str());
    std::wstring message = L"Cannot open file \"" + path + L"\".";
    const std::wstring reason = error != ERROR_SUCCESS ? SystemErrorText(error) : std::wstring();
    if (!reason.empty()) message += L" " + reason;
    throw Error(message);
  }
  return icons;
}

void SetWindowIcons(HWND window, const WindowIcons& icons) {
  SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icons.big.Get()));
  SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icons.small.Get()));
}

}  // namespace ui

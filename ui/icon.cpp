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

bool LoadIconFile(const std::wstring& path, WindowIcons& icons, std::wstring& error) {
  WindowIcons loaded;
  SetLastError(ERROR_SUCCESS);
  loaded.big.Reset(LoadIconOfSize(path, SM_CXICON));
  const DWORD code = GetLastError();
  loaded.small.Reset(LoadIconOfSize(path, SM_CXSMICON));
  if (!loaded.big || !loaded.small) {
    Trace(L"***** Load Icon FAIL! (%ls) *****\n", path.c_str());
    error = L"Cannot open file \"" + path + L"\".";
    const std::wstring reason = code != ERROR_SUCCESS ? SystemErrorText(code) : std::wstring();
    if (!reason.empty()) error += L" " + reason;
    return false;
  }
  icons = std::move(loaded);
  return true;
}

void SetWindowIcons(HWND window, const WindowIcons& icons) {
  SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icons.big.Get()));
  SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icons.small.Get()));
}

}  // namespace ui

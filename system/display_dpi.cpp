#include "system/display_dpi.h"

#include "base/handles.h"
#include "system/safe_loading.h"

namespace {

// user32.dll is in the program's import table (a Known DLL, always from the system folder), so
// it is loaded already; its newer functions are only looked up.
template <typename Function>
Function User32Function(const char* name) {
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  if (user32 == nullptr) return nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(user32, name)));
}

int ScreenDcDpi() {
  HDC screen = GetDC(nullptr);
  if (screen == nullptr) return kDesignDpi;
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : kDesignDpi;
}

// Windows 8.1: the monitor's effective DPI from shcore.dll.
int MonitorDpi(HWND window) {
  constexpr int kEffectiveDpi = 0;  // MDT_EFFECTIVE_DPI
  using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
  const ModuleHandle shcore = LoadSystemLibrary(L"shcore.dll");
  const auto getDpiForMonitor = ModuleFunction<GetDpiForMonitorFn>(shcore, "GetDpiForMonitor");
  if (getDpiForMonitor == nullptr) return 0;
  UINT x = 0;
  UINT y = 0;
  HMONITOR monitor = MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY);
  if (FAILED(getDpiForMonitor(monitor, kEffectiveDpi, &x, &y))) return 0;
  return static_cast<int>(y);
}

}  // namespace

int SystemDpi() {
  using GetDpiForSystemFn = UINT(WINAPI*)();
  const auto getDpiForSystem = User32Function<GetDpiForSystemFn>("GetDpiForSystem");
  if (getDpiForSystem != nullptr) {
    const UINT dpi = getDpiForSystem();
    if (dpi > 0) return static_cast<int>(dpi);
  }
  return ScreenDcDpi();
}

int WindowDpi(HWND window) {
  if (window == nullptr) return SystemDpi();
  using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
  const auto getDpiForWindow = User32Function<GetDpiForWindowFn>("GetDpiForWindow");
  if (getDpiForWindow != nullptr) {
    const UINT dpi = getDpiForWindow(window);
    if (dpi > 0) return static_cast<int>(dpi);
    return SystemDpi();
  }
  // A program that has not declared itself DPI-aware is laid out at 96 DPI, and Windows scales
  // it (Windows 7 at 125 % does not, and draws it as it is, as before).
  using IsProcessDPIAwareFn = BOOL(WINAPI*)();
  const auto isAware = User32Function<IsProcessDPIAwareFn>("IsProcessDPIAware");
  if (isAware == nullptr || !isAware()) return kDesignDpi;
  // Windows 8.1 has no GetDpiForWindow; its per-monitor DPI comes from shcore.dll. Asked only
  // there, so that Windows 10 never loads the DLL for it.
  const int dpi = MonitorDpi(window);
  return dpi > 0 ? dpi : SystemDpi();
}

Result AdjustWindowRectForDpi(RECT& area, DWORD style, DWORD exStyle, int dpi) {
  using AdjustForDpiFn = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
  const auto adjust = User32Function<AdjustForDpiFn>("AdjustWindowRectExForDpi");
  const BOOL adjusted = adjust != nullptr
                            ? adjust(&area, style, FALSE, exStyle, static_cast<UINT>(dpi))
                            : AdjustWindowRectEx(&area, style, FALSE, exStyle);
  return adjusted ? Result::Success() : Result::LastError();
}

SIZE ScreenSizeAtDesignDpi() {
  const int dpi = SystemDpi();
  return SIZE{MulDiv(GetSystemMetrics(SM_CXSCREEN), kDesignDpi, dpi),
              MulDiv(GetSystemMetrics(SM_CYSCREEN), kDesignDpi, dpi)};
}

// A small stand-in for the wizard with the same window class, control identifiers and page
// behaviour, so that the end-to-end driver can be checked on its own: a language page with a
// combo box and a one-time tip box at the first Next, an install page whose progress bar runs to
// 100 and ends with a box, and a finish page whose Finish button ends the program. It sends
// trace lines both wide and narrow.
#include <windows.h>
#include <commctrl.h>

#include "app/control_ids.h"

namespace {

// OnCommand starts the timer and OnTimer kills it by this same number. OnTimer does not look at
// the id, so a second timer on this window would also move the bar.
constexpr UINT_PTR kProgressTimer = 1;

// Lives on wWinMain's stack and is reached through GWLP_USERDATA, so it has to outlast the message
// loop. position runs from 0 to 100 in steps of 10; tipShown is never reset.
struct Controls {
  HWND combo;
  HWND next;
  HWND finish;
  HWND cancel;
  HWND progress;
  HWND install;
  bool tipShown;
  int position;
};

// The id travels in the menu argument, which CreateWindowExW takes as the control identifier of a
// child window. WS_VISIBLE is left to the caller.
HWND Child(HWND parent, const wchar_t* className, const wchar_t* text, DWORD style, int x, int y,
           int width, int height, int id) {
  return CreateWindowExW(0, className, text, WS_CHILD | style, x, y, width, height, parent,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                         GetModuleHandleW(nullptr), nullptr);
}

// Null until wWinMain stores the pointer. WindowProc has to check for that, because messages
// already arrive while the window and its controls are being created.
Controls* ControlsOf(HWND window) {
  return reinterpret_cast<Controls*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

void OnCommand(HWND window, Controls& controls, int id, int code) {
  if (id == kComboBoxId && code == CBN_SELCHANGE) {
    // Index 1 is Deutsch: it is added second, and the combo box has no CBS_SORT to reorder it.
    LRESULT selected = SendMessageW(controls.combo, CB_GETCURSEL, 0, 0);
    SetWindowTextW(controls.next, selected == 1 ? L"Weiter >" : L"Next >");
    OutputDebugStringA("==> TMainForm::ComboBoxChange\n");
  } else if (id == kNextBitBtnId && IsWindowVisible(controls.combo)) {
    if (!controls.tipShown) {
      // Set before the box opens, since the box runs its own message loop and can let another Next
      // through. The first Next thus ends here, and the second starts the install.
      controls.tipShown = true;
      MessageBoxW(window, L"Stand-in tip", L"Install", MB_OK);
      return;
    }
    OutputDebugStringW(L"==> TMainForm::Install\n");
    // Next acts only while the combo box is visible, so hiding it also keeps a later Next from
    // starting the install again.
    ShowWindow(controls.combo, SW_HIDE);
    ShowWindow(controls.progress, SW_SHOW);
    ShowWindow(controls.install, SW_SHOW);
    EnableWindow(controls.next, FALSE);
    // At 10 per tick the bar needs ten ticks, so the install page lasts at least about 300 ms.
    SetTimer(window, kProgressTimer, 30, nullptr);
  } else if (id == kFinishBitBtnId || id == kCancelBitBtnId) {
    DestroyWindow(window);
  }
}

void OnTimer(HWND window, Controls& controls) {
  controls.position += 10;
  SendMessageW(controls.progress, PBM_SETPOS, static_cast<WPARAM>(controls.position), 0);
  if (controls.position < 100) return;
  // Must come before the box, whose message loop goes on dispatching WM_TIMER: each further tick
  // would find position past 100 and open another box.
  KillTimer(window, kProgressTimer);
  OutputDebugStringW(L"===== Install STEP9 =====\n");
  // Has no newline, so a reader that splits the trace at line breaks finds the next text joined to
  // it.
  OutputDebugStringW(L"C:\\no line break");
  MessageBoxW(window, L"Stand-in failure text(Code = 0x80000008)", L"Install", MB_OK);
  ShowWindow(controls.progress, SW_HIDE);
  ShowWindow(controls.install, SW_HIDE);
  ShowWindow(controls.next, SW_HIDE);
  ShowWindow(controls.cancel, SW_HIDE);
  EnableWindow(controls.cancel, FALSE);
  EnableWindow(controls.finish, TRUE);
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Controls* controls = ControlsOf(window);
  switch (message) {
    case WM_COMMAND:
      if (controls != nullptr) OnCommand(window, *controls, LOWORD(wParam), HIWORD(wParam));
      return 0;
    case WM_TIMER:
      if (controls != nullptr) OnTimer(window, *controls);
      return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: return DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  INITCOMMONCONTROLSEX common{sizeof(common), ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&common);
  OutputDebugStringW(L"\n");
  OutputDebugStringW(L"==> TMainForm::TMainForm\n");
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = kMainFormClass;
  RegisterClassW(&windowClass);
  HWND window =
      CreateWindowExW(0, kMainFormClass, L"Stand-in Setup (V1.0.0.0)", WS_CAPTION | WS_SYSMENU, 100,
                      100, 436, 182, nullptr, nullptr, instance, nullptr);
  Controls controls{};
  controls.combo =
      Child(window, L"COMBOBOX", L"", WS_VISIBLE | CBS_DROPDOWNLIST, 16, 74, 153, 100, kComboBoxId);
  SendMessageW(controls.combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"English"));
  SendMessageW(controls.combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"Deutsch"));
  SendMessageW(controls.combo, CB_SETCURSEL, 0, 0);
  controls.next = Child(window, L"BUTTON", L"Next >", WS_VISIBLE, 120, 119, 75, 25, kNextBitBtnId);
  controls.finish = Child(window, L"BUTTON", L"Finish", WS_VISIBLE | WS_DISABLED, 232, 119, 75, 25,
                          kFinishBitBtnId);
  controls.cancel =
      Child(window, L"BUTTON", L"Cancel", WS_VISIBLE, 339, 119, 75, 25, kCancelBitBtnId);
  controls.install = Child(window, L"STATIC", L"Installing...", 0, 16, 24, 63, 16, kInstallLabelId);
  controls.progress = Child(window, PROGRESS_CLASSW, L"", 0, 16, 60, 361, 25, kProgressBarId);
  // Stored only once all the handles are filled in, so OnCommand and OnTimer never see a half-made
  // Controls.
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&controls));
  ShowWindow(window, SW_SHOW);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  // The setup's last trace line, which the wizard cases look for.
  OutputDebugStringW(L"##### Exit code 0 #####\n");
  return 0;
}

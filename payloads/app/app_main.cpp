// Stand-in for the NVQ audio applications (main, effect and sound-effect application). It keeps
// one top-level window, so that the setup's broadcast of "WM_NVQ73xxAPP_EXIT" reaches it, and
// ends when that message arrives. Started by the system ("-boot", "-servicestart",
// "-serviceboot") the window stays hidden; started otherwise it shows a small window with its
// arguments. Every start and the exit message are recorded in the log beside the program.
#include <windows.h>

#include <string>

#include "base/log_file.h"
#include "payloads/common/run_log.h"

namespace {

constexpr wchar_t kWindowClass[] = L"NvqAudioStandInApp";

struct AppWindow {
  UINT exitMessage = 0;
  std::wstring logPath;
};

bool HasBackgroundArgument(const std::wstring& arguments) {
  for (const wchar_t* word : {L"-boot", L"-servicestart", L"-serviceboot"}) {
    const std::wstring text(word);
    for (size_t at = arguments.find(text); at != std::wstring::npos;
         at = arguments.find(text, at + 1)) {
      const size_t end = at + text.size();
      const bool startsWord = at == 0 || arguments[at - 1] == L' ' || arguments[at - 1] == L'"';
      const bool endsWord = end == arguments.size() || arguments[end] == L' ';
      if (startsWord && endsWord) return true;
    }
  }
  return false;
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  const auto* app = reinterpret_cast<const AppWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (app != nullptr && message == app->exitMessage) {
    AppendUtf8Line(app->logPath, L"exit message");
    // Posted, so that the broadcasting setup is not held up while this window closes.
    PostMessageW(window, WM_CLOSE, 0, 0);
    return 0;
  }
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, wchar_t* commandLine, int showCommand) {
  const std::wstring modulePath = OwnModulePath();
  const std::wstring arguments = commandLine == nullptr ? std::wstring() : commandLine;
  AppWindow app;
  app.logPath = LogPathBeside(modulePath);
  app.exitMessage = RegisterWindowMessageW(L"WM_NVQ73xxAPP_EXIT");
  if (app.exitMessage == 0) return 1;
  AppendUtf8Line(app.logPath, L"started: " + arguments);

  WNDCLASSEXW windowClass = {};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  windowClass.lpszClassName = kWindowClass;
  if (RegisterClassExW(&windowClass) == 0) return 1;

  const size_t nameStart = modulePath.find_last_of(L'\\');
  const std::wstring title =
      nameStart == std::wstring::npos ? modulePath : modulePath.substr(nameStart + 1);
  HWND window = CreateWindowExW(0, kWindowClass, title.c_str(), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                CW_USEDEFAULT, 420, 140, nullptr, nullptr, instance, &app);
  if (window == nullptr) return 1;
  const std::wstring text = L"NVQ 73xx audio application (stand-in)\r\nArguments: " + arguments;
  CreateWindowExW(0, L"STATIC", text.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT, 10, 10, 390, 80,
                  window, nullptr, instance, nullptr);
  ShowWindow(window, HasBackgroundArgument(arguments) ? SW_HIDE : showCommand);

  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}

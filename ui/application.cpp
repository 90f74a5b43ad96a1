#include "ui/application.h"

#include <commctrl.h>

#include <vector>

#include "ui/message_box.h"

namespace ui {
namespace {

// Tab, Enter (the default button) and the arrow keys within a form, as in a dialog.
void Dispatch(MSG& message) {
  HWND root = message.hwnd != nullptr ? GetAncestor(message.hwnd, GA_ROOT) : nullptr;
  const Window* window = root != nullptr ? Window::FromHandle(root) : nullptr;
  if (window != nullptr && window->TakesDialogKeys() && IsDialogMessageW(root, &message)) {
    return;
  }
  TranslateMessage(&message);
  DispatchMessageW(&message);
}

}  // namespace

Application::Application() {
  INITCOMMONCONTROLSEX classes{};
  classes.dwSize = sizeof(classes);
  classes.dwICC = ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS;
  InitCommonControlsEx(&classes);
}

std::wstring Application::ExeName() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD length =
        GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return std::wstring();
    // A cut-off path fills the whole buffer: try again with a larger one.
    if (length < buffer.size()) return std::wstring(buffer.data(), length);
    buffer.resize(buffer.size() * 2);
  }
}

void Application::SetMainForm(Form& form) {
  mainForm_ = &form;
  form.SetQuitOnDestroy(true);
  if (!title_.empty()) form.SetText(title_);
  if (icons_.big) SetWindowIcons(form.Handle(), icons_);
}

void Application::SetTitle(const std::wstring& title) {
  title_ = title;
  if (mainForm_ != nullptr) mainForm_->SetText(title_);
}

void Application::SetIconFromFile(const std::wstring& path) {
  WindowIcons icons;
  std::wstring error;
  if (!LoadIconFile(path, icons, error)) {
    SetStartupError(error);
    return;
  }
  if (mainForm_ != nullptr) SetWindowIcons(mainForm_->Handle(), icons);
  icons_ = std::move(icons);
}

void Application::Terminate() {
  terminated_ = true;
  PostQuitMessage(0);
}

int Application::Run() {
  if (terminated_) return 0;
  if (!startupError_.empty()) {
    // Nothing has been shown yet: the box takes the main form's place.
    terminated_ = true;
    ShowErrorMessage(nullptr, startupError_);
    return 0;
  }
  if (mainForm_ != nullptr && showMainForm_) mainForm_->Show();
  MSG message{};
  for (;;) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0 || got == -1) break;
    Dispatch(message);
  }
  terminated_ = true;
  return static_cast<int>(message.wParam);
}

void Application::ProcessMessages() {
  MSG message{};
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    Dispatch(message);
  }
}

}  // namespace ui

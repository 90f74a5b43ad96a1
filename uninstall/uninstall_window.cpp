#include "uninstall/uninstall_window.h"

#include <windows.h>

namespace {

constexpr UINT kProgressMessage = WM_APP + 1;  // wParam: 0 to 100
constexpr UINT kDoneMessage = WM_APP + 2;
// The worker has posted its last message when the window hears of it; this only covers the
// thread's own exit.
constexpr DWORD kWorkerEndWaitMs = 10000;

void SetControlId(ui::Window& control, int id) { SetWindowLongPtrW(control.Handle(), GWLP_ID, id); }

}  // namespace

UninstallWindow::UninstallWindow(const UninstallTexts& texts, bool offerProfileChoice)
    : texts_(texts) {
  ui::FormDesign design;
  design.className = kUninstallWindowClass;
  design.caption = texts.Get(UiText::kTitle);
  design.clientWidth = 400;
  design.clientHeight = 170;
  design.taskbarButton = true;
  Create(design);

  message_.Create(*this, texts.Get(UiText::kConfirm), {16, 14, 368, 44});
  message_.SetWordWrap(true);
  message_.SetAutoSize(false);
  message_.SetBounds({16, 14, 368, 48});
  keepProfile_.Create(*this, texts.Get(UiText::kKeepProfile), {16, 66, 368, 18});
  removeProfileChoice_.Create(*this, texts.Get(UiText::kRemoveProfile), {16, 86, 368, 18});
  keepProfile_.SetChecked(true);
  keepProfile_.SetVisible(offerProfileChoice);
  removeProfileChoice_.SetVisible(offerProfileChoice);
  progress_.Create(*this, {16, 110, 368, 14});
  uninstall_.Create(*this, texts.Get(UiText::kUninstallButton), {208, 134, 84, 25});
  close_.Create(*this, texts.Get(UiText::kCancelButton), {300, 134, 84, 25});
  SetControlId(message_, uninstall_ids::kMessage);
  SetControlId(keepProfile_, uninstall_ids::kKeepProfile);
  SetControlId(removeProfileChoice_, uninstall_ids::kRemoveProfile);
  SetControlId(progress_, uninstall_ids::kProgress);
  SetControlId(uninstall_, uninstall_ids::kUninstall);
  SetControlId(close_, uninstall_ids::kClose);
  SetDefaultButton(uninstall_);

  uninstall_.OnClick = [this] { StartWork(); };
  close_.OnClick = [this] { Close(); };
  // The removal is not interrupted halfway: the window stays until it has finished.
  OnCloseQuery = [this] { return !working_; };
  OnMessage(kProgressMessage,
            [this](WPARAM percent, LPARAM) { progress_.SetPosition(static_cast<int>(percent)); });
  OnMessage(kDoneMessage, [this](WPARAM, LPARAM) { WorkDone(); });
}

UninstallWindow::~UninstallWindow() { DestroyHandle(); }

int UninstallWindow::RunLoop() {
  SetQuitOnDestroy(true);
  Show();
  MSG message{};
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (IsDialogMessageW(Handle(), &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return exitCode_;
}

int UninstallWindow::RunConfirmation(Work work) {
  work_ = std::move(work);
  exitCode_ = exit_code::kCancelled;
  return RunLoop();
}

int UninstallWindow::RunMessage(const std::wstring& message, int exitCode) {
  ShowResultText(message);
  keepProfile_.SetVisible(false);
  removeProfileChoice_.SetVisible(false);
  progress_.SetVisible(false);
  uninstall_.SetVisible(false);
  close_.SetText(texts_.Get(UiText::kCloseButton));
  SetDefaultButton(close_);
  exitCode_ = exitCode;
  return RunLoop();
}

void UninstallWindow::ShowResultText(const std::wstring& text) {
  // The result may list kept files: it takes the room of the choice as well.
  message_.SetText(text);
  message_.SetBounds({16, 14, 368, 92});
}

void UninstallWindow::StartWork() {
  if (working_ || !work_) return;
  removeProfile_ = removeProfileChoice_.Checked();
  working_ = true;
  uninstall_.SetEnabled(false);
  close_.SetEnabled(false);
  keepProfile_.SetEnabled(false);
  removeProfileChoice_.SetEnabled(false);
  message_.SetText(texts_.Get(UiText::kRemoving));
  thread_.Reset(CreateThread(nullptr, 0, WorkThread, this, 0, nullptr));
  if (!thread_) {
    working_ = false;
    result_ = WorkResult{exit_code::kFailed, texts_.Get(UiText::kFailed)};
    WorkDone();
  }
}

DWORD WINAPI UninstallWindow::WorkThread(LPVOID parameter) {
  auto* self = static_cast<UninstallWindow*>(parameter);
  const HWND window = self->Handle();
  self->result_ = self->work_(self->removeProfile_, [window](int percent) {
    PostMessageW(window, kProgressMessage, static_cast<WPARAM>(percent), 0);
  });
  PostMessageW(window, kDoneMessage, 0, 0);
  return 0;
}

void UninstallWindow::WorkDone() {
  // The thread's end orders its write of the result before the reads below.
  if (thread_) WaitForSingleObject(thread_.Get(), kWorkerEndWaitMs);
  working_ = false;
  exitCode_ = result_.exitCode;
  ShowResultText(result_.message);
  keepProfile_.SetVisible(false);
  removeProfileChoice_.SetVisible(false);
  uninstall_.SetVisible(false);
  close_.SetText(texts_.Get(UiText::kCloseButton));
  close_.SetEnabled(true);
  SetDefaultButton(close_);
  SetFocus(close_.Handle());
}

/*
 * Runs the uninstaller's window from either a confirmation or a bare message through to the exit
 * code of the run. The constructor builds the controls and wires their handlers; RunConfirmation
 * or RunMessage then sets the starting state and pumps messages until the window is destroyed. A
 * click on Uninstall starts a worker thread, which calls the given work and reports back through
 * posted messages, so the controls are touched on the window's thread only. The result passes
 * through result_, written by the worker and read in WorkDone after waiting for the thread.
 */
#include "uninstall/uninstall_window.h"

#include <windows.h>

namespace {

// Numbers from WM_APP upward are left to applications, so these two cannot be mistaken for system
// messages.
constexpr UINT kProgressMessage = WM_APP + 1;  // wParam: 0 to 100
constexpr UINT kDoneMessage = WM_APP + 2;
// The worker has posted its last message when the window hears of it; this only covers the
// thread's own exit.
constexpr DWORD kWorkerEndWaitMs = 10000;

void SetControlId(ui::Window& control, int id) { SetWindowLongPtrW(control.Handle(), GWLP_ID, id); }

}  // namespace

// The controls' places at 96 DPI, scaled to the window's DPI where they are laid out.
constexpr ui::Rect kMessageBounds{16, 14, 368, 48};
// The result may list kept files: it takes the room of the choice as well.
constexpr ui::Rect kResultBounds{16, 14, 368, 92};
// The two choices span 66 to 104, inside the result text's 14 to 106, so they have to be hidden
// once a result is shown.
constexpr ui::Rect kKeepProfileBounds{16, 66, 368, 18};
constexpr ui::Rect kRemoveProfileBounds{16, 86, 368, 18};
constexpr ui::Rect kProgressBounds{16, 110, 368, 14};
constexpr ui::Rect kUninstallBounds{208, 134, 84, 25};
constexpr ui::Rect kCloseBounds{300, 134, 84, 25};

UninstallWindow::UninstallWindow(const UninstallTexts& texts, bool offerProfileChoice)
    : texts_(texts) {
  ui::FormDesign design;
  design.className = kUninstallWindowClass;
  design.caption = texts.Get(UiText::kTitle);
  design.clientWidth = 400;
  design.clientHeight = 170;
  design.taskbarButton = true;
  Create(design);

  message_.Create(*this, texts.Get(UiText::kConfirm), Scale(kMessageBounds));
  message_.SetWordWrap(true);
  message_.SetAutoSize(false);
  keepProfile_.Create(*this, texts.Get(UiText::kKeepProfile), Scale(kKeepProfileBounds));
  removeProfileChoice_.Create(*this, texts.Get(UiText::kRemoveProfile),
                              Scale(kRemoveProfileBounds));
  // Set even when the pair stays hidden: with no way to pick the other button, the run then keeps
  // the profile.
  keepProfile_.SetChecked(true);
  keepProfile_.SetVisible(offerProfileChoice);
  removeProfileChoice_.SetVisible(offerProfileChoice);
  progress_.Create(*this, Scale(kProgressBounds));
  uninstall_.Create(*this, texts.Get(UiText::kUninstallButton), Scale(kUninstallBounds));
  close_.Create(*this, texts.Get(UiText::kCancelButton), Scale(kCloseBounds));
  LayOut();
  // On a monitor of another DPI the form has its new size and fonts; its controls follow.
  OnDpiChanged = [this] { LayOut(); };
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

// Destroys the window here, while the controls and state its handlers use still exist; members go
// only after this body.
UninstallWindow::~UninstallWindow() { DestroyHandle(); }

int UninstallWindow::RunLoop() {
  SetQuitOnDestroy(true);
  Show();
  MSG message{};
  // Zero means WM_QUIT and -1 an error; both end the loop.
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    // Gives Tab, Enter and Esc their dialog meaning. A message it handled is already dispatched
    // and must not be dispatched twice.
    if (IsDialogMessageW(Handle(), &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return exitCode_;
}

int UninstallWindow::RunConfirmation(Work work) {
  work_ = std::move(work);
  // Stands unless WorkDone replaces it, so closing the window before a removal reports a cancel.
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

void UninstallWindow::LayOut() {
  message_.SetBounds(Scale(resultShown_ ? kResultBounds : kMessageBounds));
  keepProfile_.SetBounds(Scale(kKeepProfileBounds));
  removeProfileChoice_.SetBounds(Scale(kRemoveProfileBounds));
  progress_.SetBounds(Scale(kProgressBounds));
  uninstall_.SetBounds(Scale(kUninstallBounds));
  close_.SetBounds(Scale(kCloseBounds));
}

// The flag is set before LayOut, which picks the taller bounds by it, and it stays set so that a
// later DPI change keeps them.
void UninstallWindow::ShowResultText(const std::wstring& text) {
  message_.SetText(text);
  resultShown_ = true;
  LayOut();
}

void UninstallWindow::StartWork() {
  // work_ is empty when the window was opened by RunMessage.
  if (working_ || !work_) return;
  // Read here on the window's thread and before the worker exists, so the worker needs no access
  // to the control.
  removeProfile_ = removeProfileChoice_.Checked();
  working_ = true;
  uninstall_.SetEnabled(false);
  close_.SetEnabled(false);
  keepProfile_.SetEnabled(false);
  removeProfileChoice_.SetEnabled(false);
  message_.SetText(texts_.Get(UiText::kRemoving));
  thread_.Reset(CreateThread(nullptr, 0, WorkThread, this, 0, nullptr));
  // Without a thread no done message will come, so the failure result goes to WorkDone directly,
  // which skips the wait for the empty handle.
  if (!thread_) {
    working_ = false;
    result_ = WorkResult{exit_code::kFailed, texts_.Get(UiText::kFailed)};
    WorkDone();
  }
}

// Posts rather than sends: the worker never waits for the window's thread, which may itself be
// waiting for the worker in WorkDone. The done message goes last, after result_ is complete.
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
  // Starting the work disabled the buttons, so the keyboard focus is placed on the one that
  // remains.
  SetFocus(close_.Handle());
}

// The uninstaller's one window, in the setup's look: a text, the choice about the per-user
// settings (keep by default), a progress bar and two buttons. The removal runs on a worker
// thread; the window shows its progress and then its result, and the Close button ends the run.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "base/exit_codes.h"
#include "base/handles.h"
#include "uninstall/uninstall_texts.h"
#include "ui/controls.h"
#include "ui/form.h"

// Fixed control ids, so that a test can find each control (tests/e2e drives them).
namespace uninstall_ids {
constexpr int kMessage = 1001;
constexpr int kKeepProfile = 1002;
constexpr int kRemoveProfile = 1003;
constexpr int kProgress = 1004;
constexpr int kUninstall = 1005;
constexpr int kClose = 1006;  // "Cancel" before the removal, "Close" after it
}  // namespace uninstall_ids

// The window class, so that a test can find the window.
constexpr const wchar_t* kUninstallWindowClass = L"NvqUninstallForm";

// What the removal hands back to the window: the exit code and the text to show.
struct WorkResult {
  int exitCode = 0;
  std::wstring message;
};

class UninstallWindow : public ui::Form {
 public:
  // Runs on the worker thread; `progress` may be called from there with 0 to 100.
  using Work =
      std::function<WorkResult(bool removeProfile, const std::function<void(int)>& progress)>;

  // The program holds a ui::Application (common controls) while the window lives.
  UninstallWindow(const UninstallTexts& texts, bool offerProfileChoice);
  ~UninstallWindow() override;

  // Shows the confirmation; Uninstall runs `work`. The exit code of the run: 1602 when the user
  // cancelled before anything was removed.
  int RunConfirmation(Work work);
  // Shows a message and the Close button only; returns `exitCode` once it is closed.
  int RunMessage(const std::wstring& message, int exitCode);

 private:
  void StartWork();
  void WorkDone();
  void ShowResultText(const std::wstring& text);
  // Places every control at the window's DPI.
  void LayOut();
  int RunLoop();
  static DWORD WINAPI WorkThread(LPVOID self);

  const UninstallTexts& texts_;
  Work work_;
  KernelHandle thread_;
  bool working_ = false;
  bool removeProfile_ = false;
  bool resultShown_ = false;
  WorkResult result_;
  int exitCode_ = exit_code::kCancelled;

  ui::Label message_;
  ui::RadioButton keepProfile_;
  ui::RadioButton removeProfileChoice_;
  ui::ProgressBar progress_;
  ui::Button uninstall_;
  ui::Button close_;
};

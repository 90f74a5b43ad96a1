// The application object: common controls, the main form, title and icon, the message loop
// and the display of errors that escape it.
//
// Threads: the Application, its forms and their controls are used from the user interface
// thread only. A worker thread talks to a form by PostMessageW(form.Handle(), message, ...)
// and nothing else.
#pragma once

#include <string>

#include "ui/form.h"
#include "ui/icon.h"

namespace ui {

class Application {
 public:
  Application();  // registers the common control classes
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // The full path of the running program.
  static std::wstring ExeName();

  // The main form: closing it ends the message loop; its taskbar button stands for the
  // application, so it also shows the application's title and icon.
  void SetMainForm(Form& form);
  Form* MainForm() const noexcept { return mainForm_; }
  // Whether Run shows the main form (true by default).
  void SetShowMainForm(bool show) noexcept { showMainForm_ = show; }

  void SetTitle(const std::wstring& title);
  const std::wstring& Title() const noexcept { return title_; }
  // The application's icon. A file that cannot be loaded is the application's start-up error
  // (StartupError): nothing is thrown, and Run shows the error in place of the main form.
  void SetIconFromFile(const std::wstring& path);
  // Empty while the start-up went well.
  const std::wstring& StartupError() const noexcept { return startupError_; }
  // A start-up error found by the program itself; the first one recorded is the one shown.
  void SetStartupError(const std::wstring& message) {
    if (startupError_.empty()) startupError_ = message;
  }

  // Ends the message loop: Run returns at once, or when it next looks at the queue.
  void Terminate();
  bool Terminated() const noexcept { return terminated_; }

  // Shows the main form (unless switched off) and runs the message loop until the main form is
  // closed or Terminate is called. Returns the quit code. After a start-up error it shows the
  // error in an unowned box instead, and returns 0 when the box is closed.
  int Run();

  // Handles every message that is waiting, then returns (a quit request is kept for Run).
  static void ProcessMessages();

 private:
  Form* mainForm_ = nullptr;
  bool showMainForm_ = true;
  bool terminated_ = false;
  std::wstring title_;
  std::wstring startupError_;
  WindowIcons icons_;
};

}  // namespace ui

// The window layer's error: thrown by a handler (or by the layer itself for a window that cannot
// be created) and shown to the user in a message box at the boundary of the window procedure.
// The rest of the throwing handler is skipped; the message loop goes on. No C++ exception ever
// crosses a Win32 callback.
//
// The application's icon, which the program loads while it starts, fails without a throw: its
// error is carried to Application::Run, which shows it. A throw there would unwind through the
// program's start-up frames, and in the 64-bit build (GCC's unwinding through the system's
// exception dispatch) with a debugger attached, the first clean-up on the way ran with a wrong
// callee-saved register: an access violation inside the exception dispatch instead of the box.
#pragma once

#include <exception>
#include <string>

namespace ui {

class Error : public std::exception {
 public:
  explicit Error(std::wstring message) : message_(std::move(message)) {}
  const std::wstring& Message() const noexcept { return message_; }
  const char* what() const noexcept override { return "ui::Error"; }

 private:
  std::wstring message_;
};

// The message of the exception being handled; call only inside a catch block. A ui::Error
// gives its message, a std::exception its what() (read as UTF-8), anything else an empty text.
std::wstring CurrentExceptionMessage();

// The text of a Win32 error code as the system words it, without the trailing line break.
std::wstring SystemErrorText(unsigned long code);

}  // namespace ui

// The window layer's error: thrown by a handler (or by the layer itself for a file, picture or
// icon that cannot be loaded, or a window that cannot be created) and shown to the user in a
// message box at the boundary of the window procedure. The rest of the throwing handler is
// skipped; the message loop goes on. No C++ exception ever crosses a Win32 callback.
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

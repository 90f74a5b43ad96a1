// Errors of the window layer. A handler that cannot finish shows its error through
// Window::ReportError (a message box owned by its top-level window) and returns; the message
// loop goes on. What the layer cannot go on from (a window the system will not make) ends the
// program through EndOnFault (base/fault.h). The programs are built without C++ exceptions.
//
// The application's icon, which the program loads while it starts, fails without ending it: its
// error is carried to Application::Run, which shows it.
#pragma once

#include <string>

namespace ui {

// The text of a Win32 error code as the system words it, without the trailing line break.
std::wstring SystemErrorText(unsigned long code);

}  // namespace ui

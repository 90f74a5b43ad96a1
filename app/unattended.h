// The unattended front end of the install engine: no window and no message box. What the wizard
// would show goes to the trace (and so to the log), and the outcome is the exit code.
#pragma once

#include <string>

#include "app/command_line.h"

// Runs the whole installation for `programPath` as the wizard would after Next, with the
// language of the command line or the remembered one. Returns the exit code.
int RunUnattended(const CommandLine& arguments, const std::wstring& programPath);

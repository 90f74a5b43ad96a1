// The unattended front end of the install engine: no window and no message box. What the wizard
// would show goes to the trace (and so to the log), and the outcome is the exit code.
#pragma once

#include <string>

#include "app/command_line.h"
#include "install/engine.h"

// Prepares `engine` for `programPath` as the wizard does, and chooses the language of the
// command line or the remembered one. 0 when the run can go on; otherwise the exit code (the
// reason is traced).
int PrepareUnattended(const CommandLine& arguments, const std::wstring& programPath,
                      install::InstallEngine& engine);

// Runs the whole installation for `programPath` as the wizard would after Next. Returns the
// exit code.
int RunUnattended(const CommandLine& arguments, const std::wstring& programPath);

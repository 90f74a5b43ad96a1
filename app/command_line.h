// The setup's command-line switches. Without any, the setup is the wizard and returns 0.
#pragma once

#include <string>
#include <vector>

struct CommandLine {
  bool any = false;             // at least one argument was given
  bool silent = false;          // /S or /quiet: no window, no message box
  std::wstring logPath;         // /LOG=<path>
  std::wstring language;        // /LANG=<language folder name>
  bool noRestart = false;       // /NORESTART
  bool forceRestart = false;    // /FORCERESTART
  bool usage = false;           // /? or /help
  bool verify = false;          // /VERIFY: check the distribution, install nothing
  bool allowDowngrade = false;  // /ALLOWDOWNGRADE: install over a newer version
  std::wstring error;           // why the arguments cannot be used; empty when they can
  // Why a run started without /S is silent all the same (session 0); empty otherwise.
  std::wstring silentBecause;
};

// `arguments` without the program's own name (base/command_line.h: ProcessArguments).
CommandLine ParseCommandLine(const std::vector<std::wstring>& arguments);

// The usage text, also the body of the box /? shows.
const wchar_t* UsageText();

// Command-line switches as the setup and its uninstaller take them: "/NAME" or "-NAME", and
// "/NAME=value", the name matched without regard to case.
#pragma once

#include <string>
#include <vector>

struct Switch {
  std::wstring name;  // without its leading '/' or '-' and without "=value"
  bool hasValue = false;
  std::wstring value;  // after the first '='

  // The switch is `switchName` (without regard to case) and has a value or not as asked.
  bool Is(const wchar_t* switchName, bool withValue = false) const;
};

// false when `argument` is no switch: it does not begin with '/' or '-', or has no name.
bool ParseSwitch(const std::wstring& argument, Switch& parsed);

// The process's own arguments, without its name, split as the C runtime splits them.
std::vector<std::wstring> ProcessArguments();

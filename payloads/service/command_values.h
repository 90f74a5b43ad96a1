// The fifteen start commands the setup records for the service under
// HKEY_LOCAL_MACHINE\SOFTWARE\NVQ 73xx Software (the 32-bit program's view of that key).
#pragma once

#include <string>
#include <vector>

struct CommandValue {
  std::wstring name;
  bool present = false;
  std::wstring data;
};

// The commands in the order the setup writes them; absent or non-string values are marked so.
std::vector<CommandValue> ReadCommandValues();

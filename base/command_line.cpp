#include "base/command_line.h"

#include <windows.h>
#include <shellapi.h>

#include "base/handles.h"

bool Switch::Is(const wchar_t* switchName, bool withValue) const {
  return hasValue == withValue && CompareStringOrdinal(name.c_str(), static_cast<int>(name.size()),
                                                       switchName, -1, TRUE) == CSTR_EQUAL;
}

bool ParseSwitch(const std::wstring& argument, Switch& parsed) {
  if (argument.size() < 2 || (argument[0] != L'/' && argument[0] != L'-')) return false;
  const size_t equals = argument.find(L'=');
  parsed.name = argument.substr(1, equals == std::wstring::npos ? std::wstring::npos : equals - 1);
  parsed.hasValue = equals != std::wstring::npos;
  parsed.value = parsed.hasValue ? argument.substr(equals + 1) : std::wstring();
  return !parsed.name.empty();
}

std::vector<std::wstring> ProcessArguments() {
  std::vector<std::wstring> arguments;
  int count = 0;
  const LocalMemory list(CommandLineToArgvW(GetCommandLineW(), &count));
  if (!list) return arguments;
  wchar_t** words = static_cast<wchar_t**>(list.Get());
  for (int index = 1; index < count; ++index) arguments.emplace_back(words[index]);
  return arguments;
}

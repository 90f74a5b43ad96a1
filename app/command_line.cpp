#include "app/command_line.h"

#include <windows.h>
#include <shellapi.h>

#include <cwctype>

#include "base/handles.h"

namespace {

std::wstring Lower(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
  return text;
}

// true, with the value, when `argument` is the switch "NAME=value" (the name in any case).
bool ValueOf(const std::wstring& argument, const wchar_t* name, std::wstring& value) {
  const std::wstring prefix = std::wstring(name) + L"=";
  if (argument.size() < prefix.size() || Lower(argument.substr(0, prefix.size())) != prefix) {
    return false;
  }
  value = argument.substr(prefix.size());
  return true;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::wstring>& arguments) {
  CommandLine line;
  line.any = !arguments.empty();
  for (const std::wstring& argument : arguments) {
    if (argument.size() < 2 || (argument[0] != L'/' && argument[0] != L'-')) {
      line.error = L"Unknown argument: " + argument;
      continue;
    }
    const std::wstring body = argument.substr(1);
    const std::wstring name = Lower(body);
    std::wstring value;
    if (name == L"s" || name == L"quiet") {
      line.silent = true;
    } else if (name == L"norestart") {
      line.noRestart = true;
    } else if (name == L"forcerestart") {
      line.forceRestart = true;
    } else if (name == L"?" || name == L"help") {
      line.usage = true;
    } else if (ValueOf(body, L"log", value)) {
      if (value.empty()) line.error = L"/LOG= needs a file path";
      line.logPath = value;
    } else if (ValueOf(body, L"lang", value)) {
      if (value.empty()) line.error = L"/LANG= needs a language folder name";
      line.language = value;
    } else {
      line.error = L"Unknown argument: " + argument;
    }
  }
  if (line.noRestart && line.forceRestart) {
    line.error = L"/NORESTART and /FORCERESTART exclude each other";
  }
  return line;
}

std::vector<std::wstring> ProcessArguments() {
  std::vector<std::wstring> arguments;
  int count = 0;
  wchar_t** list = CommandLineToArgvW(GetCommandLineW(), &count);
  const LocalMemory owner(list);
  if (list == nullptr) return arguments;
  for (int index = 1; index < count; ++index) arguments.emplace_back(list[index]);
  return arguments;
}

const wchar_t* UsageText() {
  return L"Setup.exe [/S] [/LOG=<file>] [/LANG=<language folder>] [/NORESTART | /FORCERESTART]\n"
         L"\n"
         L"/S, /quiet\tinstall without any window or message\n"
         L"/LOG=<file>\twrite a log (a silent run without it logs to %TEMP%)\n"
         L"/LANG=<name>\tthe language folder to use and remember\n"
         L"/NORESTART\tnever restart Windows (the default of a silent run)\n"
         L"/FORCERESTART\trestart Windows when the installation needs it\n"
         L"\n"
         L"Exit codes: 0 success, 3010 success and a restart is needed, 1641 restart started,\n"
         L"1602 cancelled, 1603 a step failed, 1618 another setup is running,\n"
         L"1620 the distribution is incomplete or damaged, 2404 the audio device is plugged in,\n"
         L"87 bad arguments, 206 the setup's path is too long.";
}

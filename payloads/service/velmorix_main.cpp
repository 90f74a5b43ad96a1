// The device service "Velmorix". Started with "/Service" as its last argument it registers
// itself with the service control manager and ends; started by the service control manager it
// serves start, stop and the control code 128, and records the start commands it finds.
#include <windows.h>

#include <cwchar>
#include <cwctype>
#include <string>

#include "base/product_names.h"
#include "payloads/common/run_log.h"
#include "payloads/service/service_install.h"
#include "payloads/service/service_run.h"

namespace {

// The setup starts the installation run with the program's path unquoted, so a path with
// spaces would split into several arguments: only the last word of the command line counts.
bool EndsWithInstallArgument(const wchar_t* commandLine) {
  std::wstring text = commandLine == nullptr ? std::wstring() : std::wstring(commandLine);
  while (!text.empty() && std::iswspace(text.back())) text.pop_back();
  const size_t space = text.find_last_of(L" \t");
  if (space == std::wstring::npos) return false;
  return _wcsicmp(text.c_str() + space + 1, product::kServiceInstallArgument) == 0;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, wchar_t*, int) {
  if (EndsWithInstallArgument(GetCommandLineW())) {
    const std::wstring programPath = OwnModulePath();
    return static_cast<int>(InstallService(programPath, LogPathBeside(programPath)));
  }
  return RunServiceDispatcher();
}

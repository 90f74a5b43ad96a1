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

// A registration run that takes its time, as a real one may on a busy machine: with
// NVQ_STANDIN_INSTALL_HOLD_MS in its environment (inherited from the setup) it stays that long
// after registering, at most two minutes, so that an end-to-end case can end the setup while it
// runs.
void HoldIfAsked() {
  constexpr unsigned long kLongestHoldMs = 120000;
  wchar_t text[16] = {};
  const DWORD length = GetEnvironmentVariableW(L"NVQ_STANDIN_INSTALL_HOLD_MS", text, 16);
  if (length == 0 || length >= 16) return;
  const unsigned long holdMs = std::wcstoul(text, nullptr, 10);
  Sleep(holdMs < kLongestHoldMs ? holdMs : kLongestHoldMs);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, wchar_t*, int) {
  if (EndsWithInstallArgument(GetCommandLineW())) {
    const std::wstring programPath = OwnModulePath();
    const InstallResult result = InstallService(programPath, LogPathBeside(programPath));
    HoldIfAsked();
    return static_cast<int>(result);
  }
  return RunServiceDispatcher();
}

// Stands in for the service program in the device-service step: appends one line with its own
// path and its command line ("<module>|<command line>") to the file named by the environment
// variable NVQ_INSTALL_RUN_RECORD, then ends.
#include <windows.h>

#include <string>

#include "base/handles.h"

int wmain() {
  wchar_t recordPath[MAX_PATH] = {};
  if (GetEnvironmentVariableW(L"NVQ_INSTALL_RUN_RECORD", recordPath, MAX_PATH) == 0) return 1;
  wchar_t module[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, module, MAX_PATH);
  const std::wstring line = std::wstring(module) + L"|" + GetCommandLineW() + L"\n";

  FileHandle record(CreateFileW(recordPath, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!record) return 1;
  DWORD written = 0;
  WriteFile(record.Get(), line.data(), static_cast<DWORD>(line.size() * sizeof(wchar_t)), &written,
            nullptr);
  return 0;
}

#include "system/app_exit.h"

#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/handles.h"
#include "base/product_names.h"
#include "system/paths.h"

namespace {

std::wstring ImagePath(HANDLE process) {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    DWORD length = static_cast<DWORD>(buffer.size());
    if (QueryFullProcessImageNameW(process, 0, buffer.data(), &length)) {
      return std::wstring(buffer.data(), length);
    }
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || buffer.size() >= 32768) {
      return std::wstring();
    }
    buffer.resize(buffer.size() * 2);
  }
}

// Handles of the processes that run one of the programs.
std::vector<KernelHandle> OpenProgramProcesses(const std::vector<std::wstring>& programPaths) {
  std::vector<KernelHandle> processes;
  KernelHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return processes;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(snapshot.Get(), &entry); more;
       more = Process32NextW(snapshot.Get(), &entry)) {
    KernelHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE,
                                     entry.th32ProcessID));
    if (!process) continue;
    const std::wstring image = ImagePath(process.Get());
    if (std::any_of(programPaths.begin(), programPaths.end(),
                    [&](const std::wstring& path) { return SamePath(image, path); })) {
      processes.push_back(std::move(process));
    }
  }
  return processes;
}

}  // namespace

void AskApplicationsToExit() {
  const UINT exitMessage = RegisterWindowMessageW(product::kAppExitMessageName);
  if (exitMessage == 0) return;
  DWORD_PTR ignored = 0;
  SendMessageTimeoutW(HWND_BROADCAST, exitMessage, 0, 0, SMTO_NORMAL, product::kAppExitTimeoutMs,
                      &ignored);
}

size_t WaitForProgramsToEnd(const std::vector<std::wstring>& programPaths, DWORD timeoutMs) {
  const std::vector<KernelHandle> processes = OpenProgramProcesses(programPaths);
  const ULONGLONG deadline = GetTickCount64() + timeoutMs;
  size_t running = 0;
  for (const KernelHandle& process : processes) {
    const ULONGLONG now = GetTickCount64();
    const DWORD left = now >= deadline ? 0 : static_cast<DWORD>(deadline - now);
    if (WaitForSingleObject(process.Get(), left) != WAIT_OBJECT_0) ++running;
  }
  return running;
}

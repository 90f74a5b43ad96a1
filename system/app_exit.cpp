#include "system/app_exit.h"

#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/handles.h"
#include "base/product_names.h"
#include "base/trace.h"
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

struct ProgramProcess {
  KernelHandle handle;
  DWORD id = 0;
  std::wstring image;
};

// The processes that run one of the programs, this one excepted, each opened with `access` where
// it can be and with the rights to query and wait for it otherwise.
std::vector<ProgramProcess> OpenProgramProcesses(const std::vector<std::wstring>& programPaths,
                                                 DWORD access) {
  constexpr DWORD kWatch = PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE;
  std::vector<ProgramProcess> processes;
  KernelHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return processes;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(snapshot.Get(), &entry); more;
       more = Process32NextW(snapshot.Get(), &entry)) {
    if (entry.th32ProcessID == GetCurrentProcessId()) continue;
    KernelHandle process(OpenProcess(kWatch | access, FALSE, entry.th32ProcessID));
    if (!process) process.Reset(OpenProcess(kWatch, FALSE, entry.th32ProcessID));
    if (!process) continue;
    std::wstring image = ImagePath(process.Get());
    if (std::any_of(programPaths.begin(), programPaths.end(),
                    [&](const std::wstring& path) { return SamePath(image, path); })) {
      processes.push_back({std::move(process), entry.th32ProcessID, std::move(image)});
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
  const std::vector<ProgramProcess> processes = OpenProgramProcesses(programPaths, 0);
  const ULONGLONG deadline = GetTickCount64() + timeoutMs;
  size_t running = 0;
  for (const ProgramProcess& process : processes) {
    const ULONGLONG now = GetTickCount64();
    const DWORD left = now >= deadline ? 0 : static_cast<DWORD>(deadline - now);
    if (WaitForSingleObject(process.handle.Get(), left) != WAIT_OBJECT_0) ++running;
  }
  return running;
}

size_t EndPrograms(const std::vector<std::wstring>& programPaths, DWORD waitMs) {
  if (programPaths.empty()) return 0;
  AskApplicationsToExit();
  if (WaitForProgramsToEnd(programPaths, waitMs) == 0) return 0;
  // How long an ended process gets to be gone: its end is the kernel's, not the program's.
  constexpr DWORD kEndWaitMs = 5000;
  size_t running = 0;
  for (const ProgramProcess& process : OpenProgramProcesses(programPaths, PROCESS_TERMINATE)) {
    if (!TerminateProcess(process.handle.Get(), ERROR_PROCESS_ABORTED) ||
        WaitForSingleObject(process.handle.Get(), kEndWaitMs) != WAIT_OBJECT_0) {
      Trace(L"***** End process %lu (%ls) FAIL!, %lu *****\n", process.id, process.image.c_str(),
            GetLastError());
      ++running;
      continue;
    }
    Trace(L"##### Ended process %lu (%ls): it had not exited when asked #####\n", process.id,
          process.image.c_str());
  }
  return running;
}

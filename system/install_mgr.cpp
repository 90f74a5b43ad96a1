// The install manager's facts about the computer (architecture, Windows version, system
// folder), the WOW64 redirection switch and the extraction of the update package.
#include "system/install_mgr.h"

#include <windows.h>

#include <string>

#include "base/trace.h"
#include "system/files.h"
#include "system/resources.h"

namespace INSTALL_MGR {

namespace {

// The redirection pair is missing before Windows XP x64 and Server 2003 SP1; looking it up at
// every call keeps the program loadable there.
FARPROC Kernel32Export(const char* name) {
  HMODULE kernel32 = GetModuleHandleW(L"kernel32");
  return kernel32 ? GetProcAddress(kernel32, name) : nullptr;
}

// Through the generic function-pointer type, which GCC accepts as a cast source.
template <typename Function>
Function AsFunction(FARPROC proc) {
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(proc));
}

// A folder from one of the GetSystem*Directory calls, with a final backslash; empty when the call
// fails (GetSystemWow64Directory does in a process that WOW64 does not redirect).
std::wstring QueryFolder(UINT(WINAPI* query)(LPWSTR, UINT)) {
  UINT needed = query(nullptr, 0);
  if (needed == 0) return std::wstring();
  std::wstring folder(needed, L'\0');
  UINT length = query(folder.data(), needed);
  if (length == 0 || length >= needed) return std::wstring();
  folder.resize(length);
  if (folder.back() != L'\\') folder += L'\\';
  return folder;
}

}  // namespace

CInstallMgr::CInstallMgr() {
  QueryNativeBitness(&Is64BitWindows);
  SystemFolder = QueryFolder(GetSystemDirectoryW);
  if (SystemFolder.empty()) Trace(L"CInstallMgr::CInstallMgr ***** GetSystemDirectory FAIL! *****\n");
  // SysWOW64, where WOW64 sends the 32-bit setup's writes into the system folder.
  if (sizeof(void*) == 4 && Is64BitWindows != 0) {
    SystemFolderForAnyBitness = QueryFolder(GetSystemWow64DirectoryW);
  }
  if (SystemFolderForAnyBitness.empty()) SystemFolderForAnyBitness = SystemFolder;
  if (VersionInfo.GetWindowsVersion(&WindowsFamily, &WindowsVersionCode, &ServicePackMajor) != 0) {
    Trace(L"CInstallMgr::CInstallMgr ***** GetWindowsVersion FAIL! *****\n");
  }
  VersionInfo.LogWindowsVersion(&WindowsFamily, &WindowsVersionCode, &ServicePackMajor);
}

int CInstallMgr::QueryNativeBitness(int* is64BitWindows) {
  SYSTEM_INFO info{};
  GetNativeSystemInfo(&info);
  int flag = 0;
  switch (info.wProcessorArchitecture) {
    case PROCESSOR_ARCHITECTURE_INTEL:
      flag = 0;
      break;
    case PROCESSOR_ARCHITECTURE_AMD64:
      flag = 1;
      break;
    default:
      return 1;
  }
  if (is64BitWindows) *is64BitWindows = flag;
  Is64BitWindows = flag;
  return 0;
}

int DisableFsRedirection(PVOID* savedState) {
  using DisableFn = BOOL(WINAPI*)(PVOID*);
  FARPROC proc = Kernel32Export("Wow64DisableWow64FsRedirection");
  if (!proc) return 0;
  return AsFunction<DisableFn>(proc)(savedState);
}

int RevertFsRedirection(PVOID savedState) {
  using RevertFn = BOOL(WINAPI*)(PVOID);
  FARPROC proc = Kernel32Export("Wow64RevertWow64FsRedirection");
  if (!proc) return 0;
  return AsFunction<RevertFn>(proc)(savedState);
}

FsRedirectionSwitch SwitchOffFsRedirection(bool wow64) {
  if (!wow64) return FsRedirectionSwitch();
  FsRedirectionState state;
  if (DisableFsRedirection(&state.saved) == 0) return FsRedirectionSwitch();
  state.switchedOff = true;
  return FsRedirectionSwitch(state);
}

}  // namespace INSTALL_MGR

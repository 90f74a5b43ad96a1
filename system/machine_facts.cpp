/*
 * Gathers the computer's facts into one MachineFacts record through small queries, each of which
 * turns a failed system call into 0 or an empty string, so that reading goes on to the end.
 * ReadMachineFacts runs them in an order that matters where one folder falls back on another.
 * UpdateAppliesTo later judges from the finished record without asking Windows again, while
 * ProcessIsElevated and SystemFolderPath need no record at all.
 */
#include "system/machine_facts.h"

#include <windows.h>
#include <shlobj.h>

#include <string>

#include "base/handles.h"
#include "base/trace.h"
#include "system/display_dpi.h"
#include "system/version_info.h"

namespace {

// GetNativeSystemInfo is needed because GetSystemInfo describes an x86 processor to a 32-bit
// process under WOW64.
int QueryIs64BitWindows() {
  SYSTEM_INFO info{};
  GetNativeSystemInfo(&info);
  return info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64 ? 1 : 0;
}

int QueryIsWow64() {
  // IsWow64Process would report FALSE for a 64-bit process, so this build answers before asking.
  if (sizeof(void*) == 8) return 1;
  using IsWow64ProcessFn = BOOL(WINAPI*)(HANDLE, PBOOL);
  HMODULE kernel = GetModuleHandleW(L"kernel32");
  // Through the generic function-pointer type, which GCC accepts as a cast source.
  const auto isWow64Process = kernel == nullptr
                                  ? nullptr
                                  : reinterpret_cast<IsWow64ProcessFn>(reinterpret_cast<void (*)()>(
                                        GetProcAddress(kernel, "IsWow64Process")));
  BOOL wow64 = FALSE;
  // A missing export or a failed call counts as not WOW64, the same answer as on 32-bit Windows.
  if (isWow64Process == nullptr || !isWow64Process(GetCurrentProcess(), &wow64)) return 0;
  return wow64 ? 1 : 0;
}

std::wstring QueryProgramFilesFolder() {
  // SHGetFolderPathW writes at most MAX_PATH characters.
  std::wstring folder(MAX_PATH, L'\0');
  const HRESULT result =
      SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES, nullptr, SHGFP_TYPE_CURRENT, folder.data());
  if (FAILED(result)) {
    Trace(L"***** SHGetFolderPathW(CSIDL_PROGRAM_FILES) FAIL! 0x%.8X *****\n",
          static_cast<unsigned int>(result));
    return std::wstring();
  }
  // Cuts the buffer at the terminator: "C:\Program Files" shrinks it from 260 characters to 16,
  // and the backslash makes 17.
  folder.resize(wcsnlen(folder.c_str(), folder.size()));
  if (folder.empty() || folder.back() != L'\\') folder += L'\\';
  return folder;
}

// A folder from one of the GetSystem*Directory calls, with its trailing backslash; empty when
// the call fails (GetSystemWow64DirectoryW does in a process that WOW64 does not redirect).
std::wstring QuerySystemFolder(UINT(WINAPI* query)(LPWSTR, UINT)) {
  // With no buffer the call returns the size including the terminator; on success it returns the
  // length without it. For "C:\Windows\System32" needed is 20 and copied 19, so copied < needed
  // means the path fitted.
  UINT needed = query(nullptr, 0);
  while (needed != 0) {
    std::wstring folder(needed, L'\0');
    const UINT copied = query(folder.data(), needed);
    if (copied == 0) break;
    if (copied < needed) {
      folder.resize(copied);
      if (folder.back() != L'\\') folder += L'\\';
      return folder;
    }
    // A result not below needed is the new size required, so the loop tries again with a larger
    // buffer.
    needed = copied;  // the folder grew between the two calls
  }
  return std::wstring();
}

}  // namespace

// A token that cannot be opened or queried counts as not elevated.
bool ProcessIsElevated() {
  HANDLE opened = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &opened)) return false;
  // Owned from here on, so the token is closed on every return, after the query has used it.
  const KernelHandle token(opened);
  TOKEN_ELEVATION elevation{};
  DWORD size = 0;
  return GetTokenInformation(token.Get(), TokenElevation, &elevation, sizeof(elevation), &size) &&
         elevation.TokenIsElevated != 0;
}

std::wstring SystemFolderPath() { return QuerySystemFolder(GetSystemDirectoryW); }

MachineFacts ReadMachineFacts() {
  MachineFacts facts;
  facts.Is64BitWindows = QueryIs64BitWindows();
  facts.IsWow64 = QueryIsWow64();
  facts.SystemFolder = SystemFolderPath();
  if (facts.SystemFolder.empty()) {
    Trace(L"CInstallMgr::CInstallMgr ***** GetSystemDirectory FAIL! *****\n");
  }
  // Tests the pointer size rather than IsWow64, which is also 1 in a 64-bit build, where
  // GetSystemWow64DirectoryW would name the 32-bit folder instead of the native one.
  if (sizeof(void*) == 4 && facts.Is64BitWindows != 0) {
    facts.SystemFolderForAnyBitness = QuerySystemFolder(GetSystemWow64DirectoryW);
  }
  // Covers both the cases that skip the query and a query that failed; SystemFolder must already
  // be set.
  if (facts.SystemFolderForAnyBitness.empty()) facts.SystemFolderForAnyBitness = facts.SystemFolder;
  facts.ProgramFilesFolder = QueryProgramFilesFolder();
  const SIZE screen = ScreenSizeAtDesignDpi();
  facts.ScreenWidth = screen.cx;
  facts.ScreenHeight = screen.cy;

  VERSIONINFO_MGR::CVersionInfoMgr version;
  // A failed query is only traced: the record is still returned, and LogWindowsVersion still runs.
  if (version.GetWindowsVersion(&facts.WindowsFamily, &facts.WindowsVersionCode,
                                &facts.ServicePackMajor) != VERSIONINFO_MGR::VersionQuery::kRead) {
    Trace(L"CInstallMgr::CInstallMgr ***** GetWindowsVersion FAIL! *****\n");
  }
  version.LogWindowsVersion(&facts.WindowsFamily, &facts.WindowsVersionCode,
                            &facts.ServicePackMajor);
  return facts;
}

// The tests run in order and stop at the first that fails, so one reason at most is traced: 64-bit
// Windows 7 with ServicePackMajor 0 passes two tests and is refused by the third.
bool UpdateAppliesTo(bool sixtyFourBit, const MachineFacts& machine) {
  if (!sixtyFourBit) {
    Trace(L"##### The OS is 32-Bit #####\n");
    return false;
  }
  if (machine.WindowsFamily != VERSIONINFO_MGR::kWindows7Family) {
    Trace(L"##### The OS is not Win7 #####\n");
    return false;
  }
  if (machine.ServicePackMajor == 0) {
    Trace(L"##### The OS is Win7, but not install the service pack! #####\n");
    return false;
  }
  return true;
}

// The install manager: the facts about the computer that the installation depends on, and the
// object on which the device, update-package and Windows-update operations run.
#pragma once

#include <windows.h>
#include <setupapi.h>

#include <string>
#include <vector>

#include "base/unique_owner.h"
#include "system/version_info.h"

namespace DEVICEID_MGR {
class CDeviceIdMgr;
}

namespace INSTALL_MGR {

class CInstallMgr {
 public:
  CInstallMgr();

  // 0 when the architecture is x86 or x64 (flag and Is64BitWindows set), 1 otherwise.
  int QueryNativeBitness(int* is64BitWindows);

  // Device probe (filter removal and restart of matching devices).
  void DetachFilterAndRestartDevices(const GUID& classGuid, DWORD hardwareIdLength,
                                     const DEVICEID_MGR::CDeviceIdMgr& group,
                                     const std::wstring& filterName, DWORD property);
  int RemoveFilterFromDevices(const GUID& classGuid, DWORD hardwareIdLength,
                              const DEVICEID_MGR::CDeviceIdMgr& group,
                              const std::wstring& filterName, DWORD property);
  int RestartMatchingDevices(const GUID& classGuid, DWORD hardwareIdLength,
                             const DEVICEID_MGR::CDeviceIdMgr& group);
  bool RemoveFromPropertyList(HDEVINFO devices, SP_DEVINFO_DATA* device,
                              const std::wstring& name, DWORD property);
  // The property as a multi-string (with its terminators), or an empty vector when the device
  // has none, it cannot be read, or it is of another type.
  std::vector<wchar_t> GetMultiSzProperty(HDEVINFO devices, SP_DEVINFO_DATA* device,
                                          DWORD property);
  // Characters including every terminator and the final empty string; 0 without entries.
  static size_t MultiSzLength(const wchar_t* list);

  // Windows update KB3033929 on 64-bit Windows 7 with a service pack.
  // 0 installed or nothing to do, 1 the package could not be started. `installerRan`, when
  // given, tells whether the package's installer was run.
  int InstallWindowsUpdate(bool* installerRan = nullptr);
  bool IsUpdatePackageInstalled(const std::wstring& updateName);
  bool IsUpdateApplicabilityCached(const std::wstring& packageIdentity);
  int RunAndWait(const std::wstring& path);

  int Is64BitWindows = 0;
  int WindowsFamily = 0;
  int WindowsVersionCode = 0;
  int ServicePackMajor = 0;
  std::wstring SystemFolder;
  // The same folder by the name that means it to 32-bit and 64-bit programs alike: SysWOW64's
  // own name for the 32-bit setup on 64-bit Windows (whose "System32" WOW64 redirects there),
  // else SystemFolder. The update package is started by it (see InstallWindowsUpdate).
  std::wstring SystemFolderForAnyBitness;
  VERSIONINFO_MGR::CVersionInfoMgr VersionInfo;
};

// WOW64 file-system redirection of the calling thread, looked up by name in kernel32 at every
// call. Results are the system call's (non-zero on success), or 0 when the call is missing.
int DisableFsRedirection(PVOID* savedState);
int RevertFsRedirection(PVOID savedState);

struct FsRedirectionState {
  bool switchedOff = false;
  PVOID saved = nullptr;
};
struct FsRedirectionTraits {
  using Value = FsRedirectionState;
  static Value Empty() noexcept { return FsRedirectionState{}; }
  static bool IsValid(const Value& v) noexcept { return v.switchedOff; }
  static void Close(const Value& v) noexcept { RevertFsRedirection(v.saved); }
};
// Redirection stays off for the calling thread while the owner lives.
using FsRedirectionSwitch = UniqueOwner<FsRedirectionTraits>;

// Switches redirection off when `wow64` (the 32-bit setup on 64-bit Windows); otherwise, or
// when the system lacks the call, returns an owner that holds nothing.
FsRedirectionSwitch SwitchOffFsRedirection(bool wow64);

}  // namespace INSTALL_MGR

// The install manager: the object on which the device and Windows-update operations run, on the
// facts about the computer that the run read once (system/machine_facts.h).
#pragma once

#include <windows.h>
#include <setupapi.h>

#include <functional>
#include <string>
#include <vector>

#include "base/unique_owner.h"
#include "system/machine_facts.h"

namespace INSTALL_MGR {

// Whether a device's first hardware ID belongs to the devices an operation acts on (a device-ID
// group's match rule).
using HardwareIdMatch = std::function<bool(const std::wstring& hardwareId)>;

class CInstallMgr {
 public:
  // The facts must outlive the manager.
  explicit CInstallMgr(const MachineFacts& machine) : machine_(machine) {}

  // Device probe (filter removal and restart of matching devices).
  void DetachFilterAndRestartDevices(const GUID& classGuid, DWORD hardwareIdLength,
                                     const HardwareIdMatch& matches, const std::wstring& filterName,
                                     DWORD property);
  int RemoveFilterFromDevices(const GUID& classGuid, DWORD hardwareIdLength,
                              const HardwareIdMatch& matches, const std::wstring& filterName,
                              DWORD property);
  int RestartMatchingDevices(const GUID& classGuid, DWORD hardwareIdLength,
                             const HardwareIdMatch& matches);
  bool RemoveFromPropertyList(HDEVINFO devices, SP_DEVINFO_DATA* device, const std::wstring& name,
                              DWORD property);
  // The property as a multi-string (with its terminators), or an empty vector when the device
  // has none, it cannot be read, or it is of another type.
  std::vector<wchar_t> GetMultiSzProperty(HDEVINFO devices, SP_DEVINFO_DATA* device,
                                          DWORD property);
  // Characters including every terminator and the final empty string; 0 without entries.
  static size_t MultiSzLength(const wchar_t* list);

  // Windows update KB3033929 from the package in the system folder, for a Windows the caller
  // found it applies to (UpdateAppliesTo). 0 installed or nothing to do, 1 the package could
  // not be started.
  // `installerRan`, when given, tells whether the package's installer was run.
  int InstallWindowsUpdate(bool* installerRan = nullptr);
  bool IsUpdatePackageInstalled(const std::wstring& updateName);
  bool IsUpdateApplicabilityCached(const std::wstring& packageIdentity);
  int RunAndWait(const std::wstring& path);

 private:
  const MachineFacts& machine_;
};

// WOW64 file-system redirection of the calling thread, looked up by name in kernel32 at every
// call. true when the system call succeeded; false when it failed or is missing.
bool DisableFsRedirection(PVOID* savedState);
bool RevertFsRedirection(PVOID savedState);

// What DisableFsRedirection saved, once it has switched redirection off.
struct FsRedirectionState {
  bool switchedOff = false;
  PVOID saved = nullptr;
};
inline bool operator!=(const FsRedirectionState& a, const FsRedirectionState& b) noexcept {
  return a.switchedOff != b.switchedOff || a.saved != b.saved;
}
inline void RevertFsRedirectionState(FsRedirectionState state) noexcept {
  RevertFsRedirection(state.saved);
}
// Redirection stays off for the calling thread while the owner lives.
using FsRedirectionSwitch =
    UniqueOwner<NullEmptyTraits<FsRedirectionState, &RevertFsRedirectionState>>;

// Switches redirection off when `wow64` (the 32-bit setup on 64-bit Windows); otherwise, or
// when the system lacks the call, returns an owner that holds nothing.
FsRedirectionSwitch SwitchOffFsRedirection(bool wow64);

}  // namespace INSTALL_MGR

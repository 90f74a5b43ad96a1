// The install manager: the object on which the device and Windows-update operations run, on the
// facts about the computer that the run read once (system/machine_facts.h).
#pragma once

#include <windows.h>
#include <setupapi.h>

#include <functional>
#include <string>
#include <vector>

#include "base/result.h"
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
  // Each walk fails only when the class's device list cannot be had; what happens to each device
  // is that device's own.
  Result RemoveFilterFromDevices(const GUID& classGuid, DWORD hardwareIdLength,
                                 const HardwareIdMatch& matches, const std::wstring& filterName,
                                 DWORD property);
  Result RestartMatchingDevices(const GUID& classGuid, DWORD hardwareIdLength,
                                const HardwareIdMatch& matches);
  Result RemoveFromPropertyList(HDEVINFO devices, SP_DEVINFO_DATA* device, const std::wstring& name,
                                DWORD property);
  // The property as a multi-string (with its terminators), or an empty vector when the device
  // has none, it cannot be read, or it is of another type.
  std::vector<wchar_t> GetMultiSzProperty(HDEVINFO devices, SP_DEVINFO_DATA* device,
                                          DWORD property);
  // Characters including every terminator and the final empty string; 0 without entries.
  static size_t MultiSzLength(const wchar_t* list);

  // Windows update KB3033929 from the package in the system folder, for a Windows the caller
  // found it applies to (UpdateAppliesTo). Succeeds when installed or there is nothing to do;
  // fails when the package could not be started. The installer's own outcome is not examined.
  // `installerRan`, when given, tells whether the package's installer was run.
  Result InstallWindowsUpdate(bool* installerRan = nullptr);
  bool IsUpdatePackageInstalled(const std::wstring& updateName);
  bool IsUpdateApplicabilityCached(const std::wstring& packageIdentity);
  // Starts `path` through the shell and waits for the process it started, if any, to end.
  Result RunAndWait(const std::wstring& path);

 private:
  const MachineFacts& machine_;
};

// WOW64 file-system redirection of the calling thread, looked up by name in kernel32 at every
// call. Fails when the system call failed or is missing (ERROR_PROC_NOT_FOUND).
Result DisableFsRedirection(PVOID* savedState);
Result RevertFsRedirection(PVOID savedState);

// What DisableFsRedirection saved, once it has switched redirection off.
struct FsRedirectionState {
  bool switchedOff = false;
  PVOID saved = nullptr;
};
inline bool operator!=(const FsRedirectionState& a, const FsRedirectionState& b) noexcept {
  return a.switchedOff != b.switchedOff || a.saved != b.saved;
}
inline void RevertFsRedirectionState(FsRedirectionState state) noexcept {
  // Nothing is left to do when the thread's redirection cannot be switched back on.
  static_cast<void>(RevertFsRedirection(state.saved));
}
// Redirection stays off for the calling thread while the owner lives.
using FsRedirectionSwitch =
    UniqueOwner<NullEmptyTraits<FsRedirectionState, &RevertFsRedirectionState>>;

// Switches redirection off when `wow64` (the 32-bit setup on 64-bit Windows); otherwise, or
// when the system lacks the call, returns an owner that holds nothing.
FsRedirectionSwitch SwitchOffFsRedirection(bool wow64);

}  // namespace INSTALL_MGR

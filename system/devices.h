// Device registry properties and the state change of single devices, through SetupAPI. The
// device walks themselves are operations of INSTALL_MGR::CInstallMgr.
#pragma once

#include <windows.h>
#include <setupapi.h>

#include <string>
#include <vector>

#include "base/result.h"

namespace INSTALL_MGR {

// The property's data and its registry type, or an empty vector when the device has no such
// property or it cannot be read.
std::vector<BYTE> GetDeviceRegistryProperty(HDEVINFO devices, SP_DEVINFO_DATA* device,
                                            DWORD property, DWORD* type);

// The data as wide text followed by two terminators of its own, so that a string or list whose
// stored form lacks its terminators still ends.
std::vector<wchar_t> TerminatedWideText(const std::vector<BYTE>& data);

// True when the property is a multi-string with an entry equal to `name`, letters a to z
// compared without case.
bool PropertyListContains(HDEVINFO devices, SP_DEVINFO_DATA* device, const std::wstring& name,
                          DWORD property);

// Takes `name` (letters a to z compared without case) out of the device's multi-string
// property. The kept entries are written back upper-cased; a list left empty is deleted.
// Succeeds when the device has no such list or it was written; fails for a list without
// entries (ERROR_INVALID_DATA) or a failed write.
Result RemoveNameFromPropertyList(HDEVINFO devices, SP_DEVINFO_DATA* device,
                                  const std::wstring& name, DWORD property);

enum class [[nodiscard]] DeviceDisable{
    kDone = 0,
    kNotRequested = 1,  // the disable request could not be set
    kClassInstallerFailed = 2,
};
DeviceDisable DisableDevice(HDEVINFO devices, SP_DEVINFO_DATA* device);

enum class [[nodiscard]] DeviceEnable{
    kDone = 0,
    kGlobalNotRequested = 1,  // the global enable could not be set
    kGlobalFailed = 2,
    kProfileNotRequested = 3,  // the same for the enable in the current hardware profile
    kProfileFailed = 4,
    kParametersNotRead = 5,  // the install parameters could not be read
    kNeedsRestart = 6,       // Windows needs a restart to finish the change
};
DeviceEnable EnableDevice(HDEVINFO devices, SP_DEVINFO_DATA* device);

// Disables the device, waits a second and enables it: the enable's outcome.
DeviceEnable RestartDevice(HDEVINFO devices, SP_DEVINFO_DATA* device);

}  // namespace INSTALL_MGR

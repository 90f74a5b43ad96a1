// Device registry properties and the state change of single devices, through SetupAPI. The
// device walks themselves are operations of INSTALL_MGR::CInstallMgr.
#pragma once

#include <windows.h>
#include <setupapi.h>

#include <string>
#include <vector>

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
// property. The kept entries are written back upper-cased; a list left empty is deleted. True
// when the device has no such list or it was written; false for a list without entries or a
// failed write.
bool RemoveNameFromPropertyList(HDEVINFO devices, SP_DEVINFO_DATA* device, const std::wstring& name,
                                DWORD property);

// 0 done; 1 the disable request could not be set; 2 the class installer failed.
int DisableDevice(HDEVINFO devices, SP_DEVINFO_DATA* device);

// 0 done; 1 or 2 the global enable could not be set or failed; 3 or 4 the same for the
// enable in the current hardware profile; 5 the install parameters could not be read;
// 6 Windows needs a reboot to finish the change.
int EnableDevice(HDEVINFO devices, SP_DEVINFO_DATA* device);

// Disables the device, waits a second and enables it; true when the enable returned 0.
bool RestartDevice(HDEVINFO devices, SP_DEVINFO_DATA* device);

}  // namespace INSTALL_MGR

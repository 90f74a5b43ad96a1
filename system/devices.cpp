#include "system/devices.h"

#include <windows.h>
#include <setupapi.h>

#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "base/handles.h"
#include "system/install_mgr.h"

namespace INSTALL_MGR {

namespace {

constexpr DWORD kRestartPauseMs = 1000;

// Only a to z change case: the comparison must not depend on the locale of the computer.
wchar_t UpperAscii(wchar_t c) {
  return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - L'a' + L'A') : c;
}

std::wstring UpperAscii(const std::wstring& text) {
  std::wstring upper(text);
  for (wchar_t& c : upper) c = UpperAscii(c);
  return upper;
}

bool EqualsIgnoringCase(const wchar_t* entry, const std::wstring& name) {
  size_t i = 0;
  for (; entry[i] != L'\0' && i < name.size(); ++i) {
    if (UpperAscii(entry[i]) != UpperAscii(name[i])) return false;
  }
  return entry[i] == L'\0' && i == name.size();
}

// The entries of a multi-string up to the empty one that ends it.
std::vector<std::wstring> MultiSzEntries(const std::vector<wchar_t>& list) {
  std::vector<std::wstring> entries;
  const wchar_t* entry = list.data();
  while (*entry != L'\0') {
    entries.emplace_back(entry);
    entry += entries.back().size() + 1;
  }
  return entries;
}

bool ChangeState(HDEVINFO devices, SP_DEVINFO_DATA* device, DWORD stateChange, DWORD scope) {
  SP_PROPCHANGE_PARAMS params = {};
  params.ClassInstallHeader.cbSize = sizeof(SP_CLASSINSTALL_HEADER);
  params.ClassInstallHeader.InstallFunction = DIF_PROPERTYCHANGE;
  params.StateChange = stateChange;
  params.Scope = scope;
  params.HwProfile = 0;
  return SetupDiSetClassInstallParamsW(devices, device, &params.ClassInstallHeader,
                                       sizeof(params)) != FALSE;
}

bool RunPropertyChange(HDEVINFO devices, SP_DEVINFO_DATA* device) {
  return SetupDiCallClassInstaller(DIF_PROPERTYCHANGE, devices, device) != FALSE;
}

// Calls `visit` for every device of the set whose first hardware ID has the given length and
// matches the group. The class GUID narrows nothing: with DIGCF_ALLCLASSES Windows lists every
// class. 1 when no set could be obtained, else 0.
template <typename Visit>
Result ForEachMatchingDevice(const GUID& classGuid, DWORD flags, DWORD hardwareIdLength,
                             const HardwareIdMatch& matches, Visit visit) {
  DeviceInfoSet devices(SetupDiGetClassDevsW(&classGuid, nullptr, nullptr, flags));
  if (!devices) return Result::LastError();
  SP_DEVINFO_DATA device = {};
  device.cbSize = sizeof(device);
  for (DWORD index = 0; SetupDiEnumDeviceInfo(devices.Get(), index, &device); ++index) {
    DWORD type = 0;
    const std::vector<BYTE> ids =
        GetDeviceRegistryProperty(devices.Get(), &device, SPDRP_HARDWAREID, &type);
    if (ids.empty()) continue;
    const std::wstring firstId(TerminatedWideText(ids).data());
    if (firstId.size() != hardwareIdLength) continue;
    if (!matches(firstId)) continue;
    visit(devices.Get(), &device);
  }
  return Result::Success();
}

}  // namespace

std::vector<BYTE> GetDeviceRegistryProperty(HDEVINFO devices, SP_DEVINFO_DATA* device,
                                            DWORD property, DWORD* type) {
  DWORD required = 0;
  if (SetupDiGetDeviceRegistryPropertyW(devices, device, property, nullptr, nullptr, 0,
                                        &required) ||
      GetLastError() != ERROR_INSUFFICIENT_BUFFER || required == 0) {
    return {};
  }
  std::vector<BYTE> data(required);
  DWORD size = 0;
  if (!SetupDiGetDeviceRegistryPropertyW(devices, device, property, type, data.data(), required,
                                         &size)) {
    return {};
  }
  if (size < data.size()) data.resize(size);
  return data;
}

std::vector<wchar_t> TerminatedWideText(const std::vector<BYTE>& data) {
  std::vector<wchar_t> text((data.size() + 1) / sizeof(wchar_t) + 2, L'\0');
  if (!data.empty()) std::memcpy(text.data(), data.data(), data.size());
  return text;
}

bool PropertyListContains(HDEVINFO devices, SP_DEVINFO_DATA* device, const std::wstring& name,
                          DWORD property) {
  DWORD type = 0;
  const std::vector<BYTE> data = GetDeviceRegistryProperty(devices, device, property, &type);
  if (data.empty() || type != REG_MULTI_SZ) return false;
  const std::vector<wchar_t> list = TerminatedWideText(data);
  for (const wchar_t* entry = list.data(); *entry != L'\0'; entry += std::wcslen(entry) + 1) {
    if (EqualsIgnoringCase(entry, name)) return true;
  }
  return false;
}

DeviceDisable DisableDevice(HDEVINFO devices, SP_DEVINFO_DATA* device) {
  if (!ChangeState(devices, device, DICS_DISABLE, DICS_FLAG_CONFIGSPECIFIC)) {
    return DeviceDisable::kNotRequested;
  }
  if (!RunPropertyChange(devices, device)) return DeviceDisable::kClassInstallerFailed;
  return DeviceDisable::kDone;
}

DeviceEnable EnableDevice(HDEVINFO devices, SP_DEVINFO_DATA* device) {
  if (!ChangeState(devices, device, DICS_ENABLE, DICS_FLAG_GLOBAL)) {
    return DeviceEnable::kGlobalNotRequested;
  }
  if (!RunPropertyChange(devices, device)) return DeviceEnable::kGlobalFailed;
  if (!ChangeState(devices, device, DICS_ENABLE, DICS_FLAG_CONFIGSPECIFIC)) {
    return DeviceEnable::kProfileNotRequested;
  }
  if (!RunPropertyChange(devices, device)) return DeviceEnable::kProfileFailed;
  SP_DEVINSTALL_PARAMS_W params = {};
  params.cbSize = sizeof(params);
  if (!SetupDiGetDeviceInstallParamsW(devices, device, &params)) {
    return DeviceEnable::kParametersNotRead;
  }
  return (params.Flags & DI_NEEDREBOOT) != 0 ? DeviceEnable::kNeedsRestart : DeviceEnable::kDone;
}

Result RemoveNameFromPropertyList(HDEVINFO devices, SP_DEVINFO_DATA* device,
                                  const std::wstring& name, DWORD property) {
  DWORD type = 0;
  const std::vector<BYTE> data = GetDeviceRegistryProperty(devices, device, property, &type);
  if (data.empty() || type != REG_MULTI_SZ) return Result::Success();
  const std::vector<std::wstring> entries = MultiSzEntries(TerminatedWideText(data));
  if (entries.empty()) return Result::Failure(ERROR_INVALID_DATA);

  // Kept entries are written back upper-cased, as the filter list has always been stored.
  const std::wstring upperName = UpperAscii(name);
  std::vector<wchar_t> rebuilt;
  for (const std::wstring& entry : entries) {
    const std::wstring upperEntry = UpperAscii(entry);
    if (upperEntry == upperName) continue;
    rebuilt.insert(rebuilt.end(), upperEntry.begin(), upperEntry.end());
    rebuilt.push_back(L'\0');
  }
  rebuilt.push_back(L'\0');

  const size_t length = CInstallMgr::MultiSzLength(rebuilt.data());
  if (length == 0) {
    // Deleting a list that is already gone is no failure.
    SetupDiSetDeviceRegistryPropertyW(devices, device, property, nullptr, 0);
    return Result::Success();
  }
  if (!SetupDiSetDeviceRegistryPropertyW(devices, device, property,
                                         reinterpret_cast<const BYTE*>(rebuilt.data()),
                                         static_cast<DWORD>(length * sizeof(wchar_t)))) {
    return Result::LastError();
  }
  return Result::Success();
}

DeviceEnable RestartDevice(HDEVINFO devices, SP_DEVINFO_DATA* device) {
  // A device that would not disable is still enabled again: the enable is what must not fail.
  static_cast<void>(DisableDevice(devices, device));
  Sleep(kRestartPauseMs);
  return EnableDevice(devices, device);
}

void CInstallMgr::DetachFilterAndRestartDevices(const GUID& classGuid, DWORD hardwareIdLength,
                                                const HardwareIdMatch& matches,
                                                const std::wstring& filterName, DWORD property) {
  if (RemoveFilterFromDevices(classGuid, hardwareIdLength, matches, filterName, property)
          .Failed()) {
    return;
  }
  // Each device's restart is its own: one that fails leaves the others to restart.
  static_cast<void>(RestartMatchingDevices(classGuid, hardwareIdLength, matches));
}

Result CInstallMgr::RemoveFilterFromDevices(const GUID& classGuid, DWORD hardwareIdLength,
                                            const HardwareIdMatch& matches,
                                            const std::wstring& filterName, DWORD property) {
  return ForEachMatchingDevice(classGuid, DIGCF_ALLCLASSES, hardwareIdLength, matches,
                               [&](HDEVINFO devices, SP_DEVINFO_DATA* device) {
                                 if (PropertyListContains(devices, device, filterName, property)) {
                                   // The driver adds the name again when it is installed.
                                   static_cast<void>(RemoveFromPropertyList(devices, device,
                                                                            filterName, property));
                                 }
                               });
}

Result CInstallMgr::RestartMatchingDevices(const GUID& classGuid, DWORD hardwareIdLength,
                                           const HardwareIdMatch& matches) {
  return ForEachMatchingDevice(classGuid, DIGCF_ALLCLASSES | DIGCF_PRESENT, hardwareIdLength,
                               matches, [](HDEVINFO devices, SP_DEVINFO_DATA* device) {
                                 static_cast<void>(RestartDevice(devices, device));
                               });
}

Result CInstallMgr::RemoveFromPropertyList(HDEVINFO devices, SP_DEVINFO_DATA* device,
                                           const std::wstring& name, DWORD property) {
  return RemoveNameFromPropertyList(devices, device, name, property);
}

std::vector<wchar_t> CInstallMgr::GetMultiSzProperty(HDEVINFO devices, SP_DEVINFO_DATA* device,
                                                     DWORD property) {
  DWORD type = 0;
  const std::vector<BYTE> data = GetDeviceRegistryProperty(devices, device, property, &type);
  if (data.empty() || type != REG_MULTI_SZ) return {};
  return TerminatedWideText(data);
}

size_t CInstallMgr::MultiSzLength(const wchar_t* list) {
  if (list == nullptr || *list == L'\0') return 0;
  size_t length = 0;
  while (list[length] != L'\0') length += std::wcslen(list + length) + 1;
  return length + 1;
}

}  // namespace INSTALL_MGR

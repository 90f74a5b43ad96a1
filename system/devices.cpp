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
int ForEachMatchingDevice(const GUID& classGuid, DWORD flags, DWORD hardwareIdLength,
                          const HardwareIdMatch& matches, Visit visit) {
  DeviceInfoSet devices(SetupDiGetClassDevsW(&classGuid, nullptr, nullptr, flags));
  if (!devices) return 1;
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
  return 0;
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

int DisableDevice(HDEVINFO devices, SP_DEVINFO_DATA* device) {
  if (!ChangeState(devices, device, DICS_DISABLE, DICS_FLAG_CONFIGSPECIFIC)) return 1;
  if (!RunPropertyChange(devices, device)) return 2;
  return 0;
}

int EnableDevice(HDEVINFO devices, SP_DEVINFO_DATA* device) {
  if (!ChangeState(devices, device, DICS_ENABLE, DICS_FLAG_GLOBAL)) return 1;
  if (!RunPropertyChange(devices, device)) return 2;
  if (!ChangeState(devices, device, DICS_ENABLE, DICS_FLAG_CONFIGSPECIFIC)) return 3;
  if (!RunPropertyChange(devices, device)) return 4;
  SP_DEVINSTALL_PARAMS_W params = {};
  params.cbSize = sizeof(params);
  if (!SetupDiGetDeviceInstallParamsW(devices, device, &params)) return 5;
  return (params.Flags & DI_NEEDREBOOT) != 0 ? 6 : 0;
}

bool RemoveNameFromPropertyList(HDEVINFO devices, SP_DEVINFO_DATA* device, const std::wstring& name,
                                DWORD property) {
  DWORD type = 0;
  const std::vector<BYTE> data = GetDeviceRegistryProperty(devices, device, property, &type);
  if (data.empty() || type != REG_MULTI_SZ) return true;
  const std::vector<std::wstring> entries = MultiSzEntries(TerminatedWideText(data));
  if (entries.empty()) return false;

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
    SetupDiSetDeviceRegistryPropertyW(devices, device, property, nullptr, 0);
    return true;
  }
  return SetupDiSetDeviceRegistryPropertyW(devices, device, property,
                                           reinterpret_cast<const BYTE*>(rebuilt.data()),
                                           static_cast<DWORD>(length * sizeof(wchar_t))) != FALSE;
}

bool RestartDevice(HDEVINFO devices, SP_DEVINFO_DATA* device) {
  DisableDevice(devices, device);
  Sleep(kRestartPauseMs);
  return EnableDevice(devices, device) == 0;
}

void CInstallMgr::DetachFilterAndRestartDevices(const GUID& classGuid, DWORD hardwareIdLength,
                                                const HardwareIdMatch& matches,
                                                const std::wstring& filterName, DWORD property) {
  if (RemoveFilterFromDevices(classGuid, hardwareIdLength, matches, filterName, property) != 0) {
    return;
  }
  RestartMatchingDevices(classGuid, hardwareIdLength, matches);
}

int CInstallMgr::RemoveFilterFromDevices(const GUID& classGuid, DWORD hardwareIdLength,
                                         const HardwareIdMatch& matches,
                                         const std::wstring& filterName, DWORD property) {
  return ForEachMatchingDevice(classGuid, DIGCF_ALLCLASSES, hardwareIdLength, matches,
                               [&](HDEVINFO devices, SP_DEVINFO_DATA* device) {
                                 if (PropertyListContains(devices, device, filterName, property)) {
                                   RemoveFromPropertyList(devices, device, filterName, property);
                                 }
                               });
}

int CInstallMgr::RestartMatchingDevices(const GUID& classGuid, DWORD hardwareIdLength,
                                        const HardwareIdMatch& matches) {
  return ForEachMatchingDevice(classGuid, DIGCF_ALLCLASSES | DIGCF_PRESENT, hardwareIdLength,
                               matches, [](HDEVINFO devices, SP_DEVINFO_DATA* device) {
                                 RestartDevice(devices, device);
                               });
}

bool CInstallMgr::RemoveFromPropertyList(HDEVINFO devices, SP_DEVINFO_DATA* device,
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

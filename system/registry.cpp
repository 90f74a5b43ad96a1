// Registry writes under HKEY_LOCAL_MACHINE\SOFTWARE in the setup's view of that hive.
#include "system/registry.h"

#include <windows.h>

#include <string>

#include "base/handles.h"
#include "base/registry_view.h"

namespace {

constexpr wchar_t kRunKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";

// REG_SZ data is stored with its terminating zero counted in the size.
LONG SetString(HKEY key, const std::wstring& name, const std::wstring& data) {
  if (data.size() >= MAXDWORD / sizeof(wchar_t)) return ERROR_INVALID_PARAMETER;
  const auto bytes = static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t));
  return RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                        bytes);
}

LONG CreateSoftwareKey(const std::wstring& subkey, REGSAM access, RegKey& key) {
  const std::wstring path = L"SOFTWARE\\" + subkey;
  return RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                         access | kSetupSoftwareView, nullptr, key.Receive(), nullptr);
}

}  // namespace

LONG WriteSoftwareString(const std::wstring& subkey, const std::wstring& name,
                         const std::wstring& data) {
  RegKey key;
  LONG status = CreateSoftwareKey(subkey, KEY_ALL_ACCESS, key);
  if (status != ERROR_SUCCESS) return status;
  return SetString(key.Get(), name, data);
}

LONG WriteSoftwareDword(const std::wstring& subkey, const std::wstring& name, DWORD data) {
  RegKey key;
  LONG status = CreateSoftwareKey(subkey, KEY_ALL_ACCESS, key);
  if (status != ERROR_SUCCESS) return status;
  return RegSetValueExW(key.Get(), name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data),
                        sizeof(data));
}

int AddRunEntry(const std::wstring& name, const std::wstring& commandLine) {
  RegKey key;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kRunKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_READ | KEY_WRITE | kSetupSoftwareView, nullptr, key.Receive(),
                      nullptr) != ERROR_SUCCESS) {
    return 1;
  }
  SetString(key.Get(), name, commandLine);
  return 0;
}

bool WriteUninstallEntry(const INSTALL_MGR::_REG_UNINSTALL_INFO& info) {
  RegKey key;
  constexpr REGSAM access = KEY_QUERY_VALUE | KEY_SET_VALUE | kSetupSoftwareView;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, info.KeyPath.c_str(), 0, access, key.Receive()) !=
          ERROR_SUCCESS &&
      RegCreateKeyExW(HKEY_LOCAL_MACHINE, info.KeyPath.c_str(), 0, nullptr,
                      REG_OPTION_NON_VOLATILE, access, nullptr, key.Receive(),
                      nullptr) != ERROR_SUCCESS) {
    return false;
  }
  SetString(key.Get(), L"DisplayName", info.DisplayName);
  SetString(key.Get(), L"UninstallString", info.UninstallString);
  SetString(key.Get(), L"DisplayIcon", info.DisplayIcon);
  SetString(key.Get(), L"DisplayVersion", info.DisplayVersion);
  SetString(key.Get(), L"Publisher", info.Publisher);
  return true;
}

/*
 * Reads and removes registry data below HKEY_LOCAL_MACHINE for the install tests, in the view the
 * caller names. The readers and the existence check share one read-only open, whose empty handle
 * stands for a key that could not be opened, whatever the reason. Deletion opens the key itself
 * with full access and reports nothing, so it can be called for a key that does not exist. No
 * state is kept between calls.
 */
#include "tests/install/install_test_support.h"

#include <windows.h>

#include <string>
#include <vector>

#include "base/handles.h"

namespace install_test {

std::wstring UniqueName(const std::wstring& tag) {
  return L"NvqInstallTest_" + tag + L"_" + std::to_wstring(GetCurrentProcessId());
}

namespace {

RegKey OpenForRead(const std::wstring& key, REGSAM view) {
  RegKey opened;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ | view, opened.Receive()) !=
      ERROR_SUCCESS) {
    return RegKey();
  }
  return opened;
}

}  // namespace

std::optional<DWORD> ReadDword(const std::wstring& key, const std::wstring& name, REGSAM view) {
  RegKey opened = OpenForRead(key, view);
  if (!opened) return std::nullopt;
  DWORD type = 0;
  DWORD data = 0;
  DWORD size = sizeof(data);
  // A value of another type or size counts as absent; one longer than four bytes already fails the
  // call.
  if (RegQueryValueExW(opened.Get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&data),
                       &size) != ERROR_SUCCESS ||
      type != REG_DWORD || size != sizeof(data)) {
    return std::nullopt;
  }
  return data;
}

std::optional<std::wstring> ReadString(const std::wstring& key, const std::wstring& name,
                                       REGSAM view) {
  RegKey opened = OpenForRead(key, view);
  if (!opened) return std::nullopt;
  DWORD type = 0;
  DWORD size = 0;
  if (RegQueryValueExW(opened.Get(), name.c_str(), nullptr, &type, nullptr, &size) !=
          ERROR_SUCCESS ||
      type != REG_SZ) {
    return std::nullopt;
  }
  // The size is in bytes, and the registry may hold text without its terminator. The extra zeroed
  // element ends it: 6 bytes of "abc" get 3 + 1 elements.
  std::vector<wchar_t> data(size / sizeof(wchar_t) + 1, L'\0');
  if (RegQueryValueExW(opened.Get(), name.c_str(), nullptr, &type,
                       reinterpret_cast<BYTE*>(data.data()), &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  return std::wstring(data.data());
}

bool KeyExists(const std::wstring& key, REGSAM view) { return OpenForRead(key, view).Valid(); }

void DeleteKeyTree(const std::wstring& key, REGSAM view) {
  RegKey opened;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_ALL_ACCESS | view, opened.Receive()) !=
      ERROR_SUCCESS) {
    return;
  }
  // With no subkey named, this empties the key but leaves the key itself. It must come first,
  // since RegDeleteKeyExW refuses a key that still has subkeys.
  RegDeleteTreeW(opened.Get(), nullptr);
  opened.Reset();
  RegDeleteKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), view, 0);
}

}  // namespace install_test

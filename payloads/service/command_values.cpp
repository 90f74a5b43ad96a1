#include "payloads/service/command_values.h"

#include <windows.h>

#include "base/handles.h"
#include "base/product_names.h"
#include "base/registry_view.h"

namespace {

// The value's text, or false when it is missing or not a string. The stored data need not end
// with a terminator, so the text is cut at the first one and never read past the data.
bool ReadStringValue(HKEY key, const wchar_t* name, std::wstring& text) {
  DWORD type = 0;
  DWORD size = 0;
  if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return false;
  for (;;) {
    if (type != REG_SZ && type != REG_EXPAND_SZ) return false;
    std::wstring buffer(size / sizeof(wchar_t) + 1, L'\0');
    DWORD capacity = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
    const LONG result =
        RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&buffer[0]), &capacity);
    if (result == ERROR_MORE_DATA) {  // changed between the two calls
      size = capacity;
      continue;
    }
    if (result != ERROR_SUCCESS) return false;
    buffer.resize(capacity / sizeof(wchar_t));
    text.assign(buffer.c_str());
    return true;
  }
}

}  // namespace

std::vector<CommandValue> ReadCommandValues() {
  std::vector<CommandValue> values;
  RegKey key;
  const std::wstring path = std::wstring(L"SOFTWARE\\") + product::kSoftwareKey;
  const bool opened =
      RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_QUERY_VALUE | kSetupSoftwareView,
                    key.Receive()) == ERROR_SUCCESS;
  for (const product::ServiceCommandValueNames& app : product::kServiceCommandValues) {
    for (const wchar_t* name :
         {app.userStart, app.adminStart, app.systemStart, app.systemBoot, app.adminBoot}) {
      CommandValue value;
      value.name = name;
      value.present = opened && ReadStringValue(key.Get(), name, value.data);
      values.push_back(std::move(value));
    }
  }
  return values;
}

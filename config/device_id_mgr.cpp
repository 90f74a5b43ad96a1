#include "config/device_id_mgr.h"

#include <windows.h>

#include <string>
#include <vector>

#include "base/handles.h"
#include "base/registry_view.h"
#include "base/trace.h"
#include "config/decipher.h"
#include "config/text.h"

namespace DEVICEID_MGR {

namespace {

// The code's UTF-16 units narrowed to their low bytes, as the Base64 step reads single bytes.
std::vector<char> NarrowLowBytes(const std::wstring& text) {
  std::vector<char> narrow(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    narrow[i] = static_cast<char>(static_cast<unsigned int>(text[i]) & 0xFFu);
  }
  return narrow;
}

// The device ID a code stands for, or false when it does not decipher.
bool DecipherCode(GroupCodeDecipherer& decipherer, const std::wstring& code, std::wstring& plain) {
  const std::vector<char> narrow = NarrowLowBytes(code);
  std::vector<unsigned char> buffer(kPlainBufferBytes);
  size_t length = buffer.size();
  if (decipherer.Decipher(narrow.data(), narrow.size(), buffer.data(), length) != kDecipherOk) {
    return false;
  }
  // The ID ends at the first NUL of the plain text.
  plain.clear();
  for (size_t i = 0; i < length && buffer[i] != 0; ++i) plain.push_back(WidenSignedByte(buffer[i]));
  return true;
}

// The values an earlier run published ("1", "2", ...): an ID that the configuration no longer
// lists must not stay published. Values of other names are not the setup's and stay.
void RemoveNumberedValues(HKEY key) {
  DWORD count = 0;
  DWORD longest = 0;
  if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count,
                       &longest, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
    return;
  }
  std::vector<std::wstring> numbered;
  std::vector<wchar_t> name(longest + 1);
  for (DWORD index = 0; index < count; ++index) {
    DWORD length = static_cast<DWORD>(name.size());
    if (RegEnumValueW(key, index, name.data(), &length, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS) {
      continue;
    }
    const std::wstring text(name.data(), length);
    if (!text.empty() && text.find_first_not_of(L"0123456789") == std::wstring::npos) {
      numbered.push_back(text);
    }
  }
  for (const std::wstring& text : numbered) RegDeleteValueW(key, text.c_str());
}

}  // namespace

int CDeviceIdMgr::OpenFromFile(const std::wstring& configPath, const std::wstring& section) {
  GroupCodeDecipherer decipherer;
  return OpenFromFile(configPath, section, decipherer);
}

int CDeviceIdMgr::OpenFromFile(const std::wstring& configPath, const std::wstring& section,
                               GroupCodeDecipherer& decipherer) {
  if (ini_.OpenFromFile(configPath) != REGINI_MGR::kIniOk) return 1;
  Clear();
  if (!ini_.HasSection(section)) return 2;
  std::vector<std::wstring> names;
  ini_.GetValueNames(section, names);
  if (names.empty()) return 3;
  for (const std::wstring& name : names) entries_.push_back(ini_.GetValue(section, name));

  for (const std::wstring& entry : entries_) {
    const size_t comma = entry.find(L',');
    if (comma == std::wstring::npos) continue;
    std::wstring hardwareId = entry.substr(0, comma);
    std::wstring code = entry.substr(comma + 1);
    TrimChar(hardwareId, L' ');
    TrimChar(code, L' ');
    if (hardwareId.empty() || code.empty()) return 4;
    std::wstring plain;
    if (!DecipherCode(decipherer, code, plain) || plain != hardwareId) continue;
    ids_.emplace(hardwareId, code);
  }
  return ids_.empty() ? 5 : 0;
}

void CDeviceIdMgr::Clear() {
  entries_.clear();
  ids_.clear();
}

int CDeviceIdMgr::SaveToRegistry(const std::wstring& keyName) const {
  const std::wstring path = L"SOFTWARE\\" + keyName;
  RegKey key;
  const LSTATUS created =
      RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_ALL_ACCESS | kSetupSoftwareView, nullptr, key.Receive(), nullptr);
  if (created != ERROR_SUCCESS) {
    Trace(L"***** Create Key %ls FAIL! %ld *****\n", path.c_str(), static_cast<long>(created));
    return 0;
  }
  RemoveNumberedValues(key.Get());
  int number = 1;
  for (const auto& [hardwareId, code] : ids_) {
    const std::wstring name = DecimalText(number);
    const std::wstring data = hardwareId + L"," + code;
    const auto bytes = static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t));
    RegSetValueExW(key.Get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                   bytes);
    ++number;
  }
  return 0;
}

bool CDeviceIdMgr::IsMatch(const std::wstring& hardwareId) const {
  std::wstring upper = hardwareId;
  for (wchar_t& ch : upper) {
    if (ch >= L'a' && ch <= L'z') ch = static_cast<wchar_t>(ch - L'a' + L'A');
  }
  for (const auto& entry : ids_) {
    const std::wstring& pattern = entry.first;
    if (pattern.size() != upper.size()) continue;
    std::wstring candidate = upper;
    for (size_t i = 0; i < pattern.size(); ++i) {
      if (pattern[i] == L'X') candidate[i] = L'X';
    }
    if (candidate == pattern) return true;
  }
  return false;
}

}  // namespace DEVICEID_MGR

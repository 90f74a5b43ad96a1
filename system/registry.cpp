// Registry writes under HKEY_LOCAL_MACHINE\SOFTWARE in the setup's view of that hive.
#include "system/registry.h"

#include <windows.h>

#include <cwchar>
#include <string>
#include <vector>

#include "base/decimal.h"
#include "base/handles.h"
#include "base/registry_view.h"

namespace {

// Writes string and DWORD values for an installation and can read the recorded version back. A
// public function opens or creates its key into a local RegKey, hands the handle to SetString or
// SetDword and turns the Win32 status into a Result. Where several values are written, a
// FirstFailure gathers the statuses, so one refusal does not stop the rest. Nothing is kept
// between calls, but WriteUninstallEstimatedSize needs an existing key, so for a new entry
// WriteUninstallEntry has to come first.
constexpr wchar_t kRunKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";

// REG_SZ data is stored with its terminating zero counted in the size.
LONG SetString(HKEY key, const std::wstring& name, const std::wstring& data) {
  // Keeps the byte count below within a DWORD: 2147483646 characters give 4294967294 bytes, while
  // one more would wrap to 0.
  if (data.size() >= MAXDWORD / sizeof(wchar_t)) return ERROR_INVALID_PARAMETER;
  // "abc" gives (3 + 1) * 2 = 8 bytes.
  const auto bytes = static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t));
  return RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                        bytes);
}

LONG SetDword(HKEY key, const std::wstring& name, DWORD data) {
  return RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data),
                        sizeof(data));
}

// `subkey` is relative to SOFTWARE, and the view flag is added here, so callers pass plain access
// rights. An existing key is opened with its values intact.
LONG CreateSoftwareKey(const std::wstring& subkey, REGSAM access, RegKey& key) {
  const std::wstring path = L"SOFTWARE\\" + subkey;
  return RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                         access | kSetupSoftwareView, nullptr, key.Receive(), nullptr);
}

// The values an earlier run published ("1", "2", ...): an ID that the configuration no longer
// lists must not stay published. Values of other names are not the setup's and stay.
void RemoveNumberedValues(HKEY key) {
  DWORD count = 0;
  DWORD longest = 0;
  // `longest` counts characters without the terminating zero, hence the extra one in the buffer.
  if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, &longest,
                       nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
    return;
  }
  // Names are collected first and deleted after the loop, because a deletion shifts the indexes:
  // with "1", "2", "3", deleting index 0 moves "2" there, and index 1 would then read "3".
  std::vector<std::wstring> numbered;
  std::vector<wchar_t> name(longest + 1);
  for (DWORD index = 0; index < count; ++index) {
    // In and out: the call replaces the capacity with the name's length, so it is set again for
    // each value.
    DWORD length = static_cast<DWORD>(name.size());
    if (RegEnumValueW(key, index, name.data(), &length, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS) {
      continue;
    }
    const std::wstring text(name.data(), length);
    // The key's default value has an empty name, which the digit test alone would accept. "12" is
    // taken, "1a" stays.
    if (!text.empty() && text.find_first_not_of(L"0123456789") == std::wstring::npos) {
      numbered.push_back(text);
    }
  }
  for (const std::wstring& text : numbered) RegDeleteValueW(key, text.c_str());
}

// The first failure of a run of value writes, which all go on: an entry with one value missing
// is still better than one with every later value missing too, but it is not written whole.
class FirstFailure {
 public:
  // Statuses 0, 5, 0, 2 leave 5: a later success does not clear a failure, nor does a later
  // failure replace it.
  void Note(LONG status) noexcept {
    if (status_ == ERROR_SUCCESS) status_ = status;
  }
  Result Outcome() const noexcept { return Result::FromStatus(status_); }

 private:
  LONG status_ = ERROR_SUCCESS;
};

}  // namespace

Result WriteSoftwareString(const std::wstring& subkey, const std::wstring& name,
                           const std::wstring& data) {
  RegKey key;
  const LONG status = CreateSoftwareKey(subkey, KEY_ALL_ACCESS, key);
  if (status != ERROR_SUCCESS) return Result::FromStatus(status);
  return Result::FromStatus(SetString(key.Get(), name, data));
}

Result WriteSoftwareDword(const std::wstring& subkey, const std::wstring& name, DWORD data) {
  RegKey key;
  const LONG status = CreateSoftwareKey(subkey, KEY_ALL_ACCESS, key);
  if (status != ERROR_SUCCESS) return Result::FromStatus(status);
  return Result::FromStatus(SetDword(key.Get(), name, data));
}

// The command line is stored as given, so any quotes around a path with spaces must already be in
// it.
Result AddRunEntry(const std::wstring& name, const std::wstring& commandLine) {
  RegKey key;
  const LONG created =
      RegCreateKeyExW(HKEY_LOCAL_MACHINE, kRunKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_READ | KEY_WRITE | kSetupSoftwareView, nullptr, key.Receive(), nullptr);
  if (created != ERROR_SUCCESS) return Result::FromStatus(created);
  return Result::FromStatus(SetString(key.Get(), name, commandLine));
}

// Unlike the `subkey` of the software writers, `info.KeyPath` starts at the hive's root, so it
// must include SOFTWARE itself.
Result WriteUninstallEntry(const INSTALL_MGR::_REG_UNINSTALL_INFO& info) {
  RegKey key;
  constexpr REGSAM access = KEY_QUERY_VALUE | KEY_SET_VALUE | kSetupSoftwareView;
  // Any failure to open leads to the attempt to create, and it is the status of that attempt which
  // is reported.
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, info.KeyPath.c_str(), 0, access, key.Receive()) !=
      ERROR_SUCCESS) {
    const LONG created =
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, info.KeyPath.c_str(), 0, nullptr,
                        REG_OPTION_NON_VOLATILE, access, nullptr, key.Receive(), nullptr);
    if (created != ERROR_SUCCESS) return Result::FromStatus(created);
  }
  FirstFailure written;
  // The first element spells out the pair type so that the list's type can be deduced. The
  // pointers refer to `info`, which outlives the loop.
  for (const auto& [name, data] :
       {std::pair<const wchar_t*, const std::wstring*>{L"DisplayName", &info.DisplayName},
        {L"UninstallString", &info.UninstallString},
        {L"DisplayIcon", &info.DisplayIcon},
        {L"DisplayVersion", &info.DisplayVersion},
        {L"Publisher", &info.Publisher},
        {L"QuietUninstallString", &info.QuietUninstallString},
        {L"InstallLocation", &info.InstallLocation},
        {L"InstallDate", &info.InstallDate}}) {
    // An empty string here is written as an empty value, not removed as the links below are.
    written.Note(SetString(key.Get(), name, *data));
  }
  // The uninstaller is the only maintenance there is: no Modify or Repair button.
  for (const auto& [name, data] : {std::pair<const wchar_t*, DWORD>{L"NoModify", 1},
                                   {L"NoRepair", 1},
                                   {L"VersionMajor", info.VersionMajor},
                                   {L"VersionMinor", info.VersionMinor}}) {
    written.Note(SetDword(key.Get(), name, data));
  }
  // A link the configuration no longer gives goes, so that a re-install does not keep it.
  for (const auto& [name, data] :
       {std::pair<const wchar_t*, const std::wstring*>{L"URLInfoAbout", &info.URLInfoAbout},
        {L"HelpLink", &info.HelpLink}}) {
    if (data->empty()) {
      const LONG deleted = RegDeleteValueW(key.Get(), name);
      // On a first install there is no link to delete; without this mapping, that would be noted
      // as a failure.
      written.Note(deleted == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : deleted);
    } else {
      written.Note(SetString(key.Get(), name, *data));
    }
  }
  return written.Outcome();
}

// A missing key or value, another type and an overlong text all give the same empty string.
std::wstring ReadUninstallVersion(const std::wstring& keyPath) {
  RegKey key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_QUERY_VALUE | kSetupSoftwareView,
                    key.Receive()) != ERROR_SUCCESS) {
    return std::wstring();
  }
  // A version is short: anything longer than this is no version of ours.
  wchar_t text[64] = {};
  DWORD type = 0;
  // One character is held back: 128 - 2 = 126 bytes, so the zeroed last element still ends the
  // text. Longer data makes the query fail.
  DWORD bytes = sizeof(text) - sizeof(wchar_t);
  if (RegQueryValueExW(key.Get(), L"DisplayVersion", nullptr, &type, reinterpret_cast<BYTE*>(text),
                       &bytes) != ERROR_SUCCESS ||
      type != REG_SZ) {
    return std::wstring();
  }
  // Registry strings may lack their terminating zero, so the search is bounded by the bytes
  // returned: "1.2" stored in 8 bytes gives a bound of 4 and a length of 3.
  return std::wstring(text, wcsnlen(text, bytes / sizeof(wchar_t)));
}

// Opens without creating, so a missing entry returns its status and no entry holding just a size
// appears.
Result WriteUninstallEstimatedSize(const std::wstring& keyPath, DWORD kilobytes) {
  RegKey key;
  const LONG opened = RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0,
                                    KEY_SET_VALUE | kSetupSoftwareView, key.Receive());
  return Result::FromStatus(
      opened != ERROR_SUCCESS ? opened : SetDword(key.Get(), L"EstimatedSize", kilobytes));
}

Result PublishNumberedValues(const std::wstring& keyName, const std::vector<std::wstring>& values) {
  RegKey key;
  const LONG created = CreateSoftwareKey(keyName, KEY_ALL_ACCESS, key);
  if (created != ERROR_SUCCESS) return Result::FromStatus(created);
  // Must precede the writes, or it would delete the new values too. With "1" to "3" present and
  // two values given, "3" is gone afterwards; an empty list leaves no numbered value.
  RemoveNumberedValues(key.Get());
  FirstFailure written;
  for (size_t index = 0; index < values.size(); ++index) {
    written.Note(SetString(key.Get(), DecimalText(index + 1), values[index]));
  }
  return written.Outcome();
}

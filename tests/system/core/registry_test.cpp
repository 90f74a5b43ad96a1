// Where the setup's registry writes land: HKEY_LOCAL_MACHINE\SOFTWARE in the 32-bit view, which
// the 64-bit view shows under SOFTWARE\WOW6432Node.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/handles.h"
#include "system/registry.h"
#include "tests/system/core/core_test_support.h"

namespace {

// Checks the setup's registry writers against the real machine hive, down to the stored bytes.
// Each test calls the functions under test and reads back with ReadNative, which asks for the
// 64-bit view by name, so that data under WOW6432Node and data in the native branch cannot be
// mistaken for each other. The fixtures take a name from UniqueName and remove it from both
// branches in TearDown, so a write that landed in the wrong branch is cleared as well. The process
// needs write access to HKEY_LOCAL_MACHINE.
constexpr wchar_t kRunKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";

// The type is already filled by the size query, so it and the bytes count only when found is true.
// A missing key and a missing value look the same here.
struct Value {
  DWORD type = REG_NONE;
  std::vector<BYTE> bytes;
  bool found = false;
};

// Reads through the 64-bit view, as native Windows keeps the hive.
Value ReadNative(const std::wstring& keyPath, const std::wstring& name) {
  Value value;
  RegKey key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_QUERY_VALUE | KEY_WOW64_64KEY,
                    key.Receive()) != ERROR_SUCCESS) {
    return value;
  }
  // Without a buffer, the first query gives only the type and the size in bytes, which then sizes
  // the buffer for the second.
  DWORD size = 0;
  if (RegQueryValueExW(key.Get(), name.c_str(), nullptr, &value.type, nullptr, &size) !=
      ERROR_SUCCESS) {
    return value;
  }
  value.bytes.resize(size);
  value.found = RegQueryValueExW(key.Get(), name.c_str(), nullptr, &value.type, value.bytes.data(),
                                 &size) == ERROR_SUCCESS;
  // The second query sets size to what it really copied; if the value shrank in between, this cuts
  // off the zero bytes left at the end.
  value.bytes.resize(size);
  return value;
}

// REG_SZ data as it should be stored, with its terminator: L"abc" gives (3 + 1) * 2 = 8 bytes.
// Comparing whole vectors then catches a lost or doubled terminator.
std::vector<BYTE> StringBytes(const std::wstring& text) {
  const auto* first = reinterpret_cast<const BYTE*>(text.c_str());
  return std::vector<BYTE>(first, first + (text.size() + 1) * sizeof(wchar_t));
}

// Any failure to open counts as absent, a refused access included.
bool NativeKeyExists(const std::wstring& keyPath) {
  RegKey key;
  return RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_READ | KEY_WOW64_64KEY,
                       key.Receive()) == ERROR_SUCCESS;
}

// Removes the key with everything below it. Failures are ignored, because the name is normally
// absent from at least one of the two branches TearDown visits.
void DeleteNativeTree(const std::wstring& parent, const std::wstring& name) {
  RegKey key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, parent.c_str(), 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY,
                    key.Receive()) == ERROR_SUCCESS) {
    RegDeleteTreeW(key.Get(), name.c_str());
  }
}

class SoftwareValues : public ::testing::Test {
 protected:
  void TearDown() override {
    DeleteNativeTree(L"SOFTWARE\\WOW6432Node", name_);
    DeleteNativeTree(L"SOFTWARE", name_);
  }
  // GoogleTest builds a new fixture object for each test, so this is made once and the test body
  // and TearDown use the same name.
  const std::wstring name_ = core_test::UniqueName(L"Software");
};

TEST_F(SoftwareValues, LandInThe32BitBranchWithTerminatedStrings) {
  // None of these three levels exists yet, so the first write has to create the whole path.
  const std::wstring subkey = name_ + L"\\Nested\\Level";
  EXPECT_TRUE(WriteSoftwareString(subkey, L"Text", L"abc").Succeeded());
  EXPECT_TRUE(WriteSoftwareString(subkey, L"Empty", L"").Succeeded());
  EXPECT_TRUE(WriteSoftwareDword(subkey, L"Number", 0x12345678).Succeeded());
  // The second text is longer than the first, 18 bytes against 8, so a leftover of the old data or
  // size would show.
  EXPECT_TRUE(WriteSoftwareString(subkey, L"Text", L"replaced").Succeeded());

  const std::wstring wow = L"SOFTWARE\\WOW6432Node\\" + subkey;
  Value text = ReadNative(wow, L"Text");
  ASSERT_TRUE(text.found);
  EXPECT_EQ(text.type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(text.bytes, StringBytes(L"replaced"));  // (8 + 1) * 2 bytes
  Value empty = ReadNative(wow, L"Empty");
  ASSERT_TRUE(empty.found);
  // An empty string is stored as its terminator alone, not as zero bytes.
  EXPECT_EQ(empty.bytes.size(), 2u);
  Value number = ReadNative(wow, L"Number");
  ASSERT_TRUE(number.found);
  EXPECT_EQ(number.type, static_cast<DWORD>(REG_DWORD));
  // Stops the test here on any other size, as the copy below reads four bytes from the vector.
  ASSERT_EQ(number.bytes.size(), 4u);
  DWORD stored = 0;
  std::memcpy(&stored, number.bytes.data(), 4);
  EXPECT_EQ(stored, 0x12345678u);

  // Looks for the topmost key of the path, so even a partly created path in the native branch
  // fails the test.
  EXPECT_FALSE(NativeKeyExists(L"SOFTWARE\\" + name_));
}

constexpr wchar_t kWowRunKey[] = L"SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Run";

// Other programs keep values in the Run keys, so TearDown deletes the single value by name and
// never the key.
class RunEntry : public ::testing::Test {
 protected:
  void TearDown() override {
    for (const wchar_t* keyPath : {kRunKey, kWowRunKey}) {
      RegKey run;
      if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_SET_VALUE | KEY_WOW64_64KEY,
                        run.Receive()) == ERROR_SUCCESS) {
        RegDeleteValueW(run.Get(), name.c_str());
      }
    }
  }
  const std::wstring name = core_test::UniqueName(L"Run");
};

TEST_F(RunEntry, WritesOneValueInThe32BitRunKey) {
  EXPECT_TRUE(AddRunEntry(name, L"\"C:\\Program Files\\First\\app.exe\" -boot").Succeeded());
  EXPECT_TRUE(AddRunEntry(name, L"\"C:\\Program Files\\Second\\app.exe\" -boot").Succeeded());

  Value value = ReadNative(kWowRunKey, name);
  ASSERT_TRUE(value.found);
  EXPECT_EQ(value.type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(value.bytes, StringBytes(L"\"C:\\Program Files\\Second\\app.exe\" -boot"));
  EXPECT_FALSE(ReadNative(kRunKey, name).found);

  RegKey run;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kWowRunKey, 0, KEY_SET_VALUE | KEY_WOW64_64KEY,
                          run.Receive()),
            ERROR_SUCCESS);
  // The value is already gone when TearDown runs; its own delete then fails without harm.
  EXPECT_EQ(RegDeleteValueW(run.Get(), name.c_str()), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueW(run.Get(), name.c_str()), ERROR_FILE_NOT_FOUND);  // was only one
}

// A value the registry will not take (a name longer than any value name may be) is a failure,
// though the key opened: the start-up entry must not be reported written when it is not.
TEST_F(RunEntry, AWriteTheRegistryRefusesIsAFailure) {
  // Value names end at 16,383 characters, so 20,000 is refused whatever the data.
  const std::wstring tooLong(20000, L'n');
  EXPECT_TRUE(AddRunEntry(tooLong, L"\"C:\\Program Files\\First\\app.exe\" -boot").Failed());
  EXPECT_FALSE(ReadNative(kWowRunKey, tooLong).found);
}

constexpr wchar_t kUninstallKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
constexpr wchar_t kWowUninstallKey[] =
    L"SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

class UninstallEntry : public ::testing::Test {
 protected:
  void TearDown() override {
    DeleteNativeTree(kWowUninstallKey, name);
    DeleteNativeTree(kUninstallKey, name);
  }
  const std::wstring uninstall = kUninstallKey;
  const std::wstring name = core_test::UniqueName(L"Uninstall");
};

// Writes the same entry twice with different fields: values given again are replaced, one that
// became empty is removed, and one the writer does not know stays.
TEST_F(UninstallEntry, ReplacesItsValuesAndKeepsOthers) {
  INSTALL_MGR::_REG_UNINSTALL_INFO info;
  // The path is given in its native spelling, without WOW6432Node; the checks below expect the
  // writer to end up in the 32-bit branch by itself.
  info.KeyPath = uninstall + L"\\" + name;
  info.DisplayName = L"First";
  info.UninstallString = L"C:\\Program Files\\NVQ\\Uninstall.exe";
  info.DisplayIcon = info.UninstallString;
  info.DisplayVersion = L"3.37.2019.116";
  info.Publisher = L"";
  info.URLInfoAbout = L"https://example.com/nvq";
  ASSERT_TRUE(WriteUninstallEntry(info).Succeeded());

  // Another value of the key, written by someone else, survives the second run.
  const std::wstring wow = std::wstring(kWowUninstallKey) + L"\\" + name;
  {
    RegKey key;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, wow.c_str(), 0, KEY_SET_VALUE | KEY_WOW64_64KEY,
                            key.Receive()),
              ERROR_SUCCESS);
    DWORD size = 1234;
    RegSetValueExW(key.Get(), L"Comments", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&size),
                   sizeof(size));
  }
  info.DisplayName = L"Second";
  info.Publisher = L"NVQ";
  info.QuietUninstallString = L"\"C:\\Program Files\\NVQ\\Uninstall.exe\" /S";
  info.InstallLocation = L"C:\\Program Files\\NVQ";
  info.InstallDate = L"20261218";
  info.VersionMajor = 3;
  info.VersionMinor = 37;
  info.URLInfoAbout.clear();  // no longer configured: the first run's value goes
  info.HelpLink = L"https://example.com/help";
  ASSERT_TRUE(WriteUninstallEntry(info).Succeeded());
  ASSERT_TRUE(WriteUninstallEstimatedSize(info.KeyPath, 2048).Succeeded());

  const std::pair<const wchar_t*, std::wstring> expected[] =
      {{L"DisplayName", L"Second"},
       {L"UninstallString", info.UninstallString},
       {L"DisplayIcon", info.DisplayIcon},
       {L"DisplayVersion", L"3.37.2019.116"},
       {L"Publisher", L"NVQ"},
       {L"QuietUninstallString", info.QuietUninstallString},
       {L"InstallLocation", info.InstallLocation},
       {L"InstallDate", L"20261218"},
       {L"HelpLink", L"https://example.com/help"}};
  for (const auto& [valueName, data] : expected) {
    Value value = ReadNative(wow, valueName);
    EXPECT_TRUE(value.found) << valueName;
    EXPECT_EQ(value.type, static_cast<DWORD>(REG_SZ)) << valueName;
    EXPECT_EQ(value.bytes, StringBytes(data)) << valueName;
  }
  // NoModify and NoRepair are never set in info, so the writer has to supply both. EstimatedSize
  // comes from the separate call made after the entry exists.
  const std::pair<const wchar_t*, DWORD> numbers[] = {{L"NoModify", 1},
                                                      {L"NoRepair", 1},
                                                      {L"VersionMajor", 3},
                                                      {L"VersionMinor", 37},
                                                      {L"EstimatedSize", 2048}};
  for (const auto& [valueName, number] : numbers) {
    Value value = ReadNative(wow, valueName);
    EXPECT_TRUE(value.found) << valueName;
    EXPECT_EQ(value.type, static_cast<DWORD>(REG_DWORD)) << valueName;
    // Takes the four bytes of the number as they lie in memory, low byte first: 2048 is 0x800, so
    // 00 08 00 00.
    EXPECT_EQ(value.bytes, std::vector<BYTE>(reinterpret_cast<const BYTE*>(&number),
                                             reinterpret_cast<const BYTE*>(&number + 1)))
        << valueName;
  }
  // The cleared field must leave no value at all, not an empty string.
  EXPECT_FALSE(ReadNative(wow, L"URLInfoAbout").found);
  EXPECT_TRUE(ReadNative(wow, L"Comments").found);
  EXPECT_FALSE(NativeKeyExists(uninstall + L"\\" + name));
}

}  // namespace

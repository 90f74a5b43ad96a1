#include "config/device_id_mgr.h"
#include "system/registry.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "base/handles.h"
#include "tests/config/test_folder.h"
#include "tools/devid_codec.h"

using DEVICEID_MGR::CDeviceIdMgr;

namespace {

const std::string kUsbId = "USB\\VID_0D5E&PID_73XX&REV_0100&MI_00";
const std::string kHidA = "HID\\VID_0D5E&PID_7301";
const std::string kHidB = "HID\\VID_0D5E&PID_7302";

std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// "id,code" with the build's key.
std::string Entry(const std::string& id) { return id + "," + EncipherDeviceId(id); }

std::vector<std::pair<std::wstring, std::wstring>> IdsOf(const CDeviceIdMgr& group) {
  return {group.Ids().begin(), group.Ids().end()};
}

std::pair<std::wstring, std::wstring> Pair(const std::string& id) {
  return {Wide(id), Wide(EncipherDeviceId(id))};
}

class DeviceIdMgrTest : public ::testing::Test {
 protected:
  // A configuration whose section Group holds the given lines.
  std::wstring Config(const std::vector<std::string>& lines) {
    std::string text = "[Install]\r\nInstallFolderName=NVQ\r\n[Group]\r\n";
    for (const std::string& line : lines) text += line + "\r\n";
    return folder.Write(L"AudioConfig.cfg", text);
  }

  TestFolder folder{L"config_devid"};
  CDeviceIdMgr group;
};

}  // namespace

TEST_F(DeviceIdMgrTest, KeepsValidEntriesSortedByHardwareId) {
  const unsigned char otherKey[8] = {9, 9, 9, 9, 9, 9, 9, 9};
  const std::wstring path = Config({
      "1=" + Entry(kHidB),
      "2=" + Entry(kHidA),
      "3=no comma here",
      "4=" + kHidA + ",not base64!",
      "5=" + kHidA + "," + EncipherDeviceIdWithKey(kHidA, otherKey),
      "6=" + kHidA + "," + EncipherDeviceId(kHidB),  // a valid code of another ID
      "7= " + kUsbId + " , " + EncipherDeviceId(kUsbId) + " ",
  });
  ASSERT_EQ(group.OpenFromFile(path, L"Group"), 0);
  EXPECT_EQ(IdsOf(group), (std::vector{Pair(kHidA), Pair(kHidB), Pair(kUsbId)}));
  // What /VERIFY names: each entry left out, in file order, as the file has it.
  std::vector<std::pair<std::wstring, bool>> leftOut;
  for (const DEVICEID_MGR::LeftOutEntry& entry : group.LeftOut()) {
    leftOut.emplace_back(entry.name, entry.noComma);
  }
  EXPECT_EQ(leftOut, (std::vector<std::pair<std::wstring, bool>>{{L"3", true},
                                                                 {L"4", false},
                                                                 {L"5", false},
                                                                 {L"6", false}}));
  EXPECT_EQ(group.LeftOut()[1].value, Wide(kHidA + ",not base64!"));
}

TEST_F(DeviceIdMgrTest, EqualIdsAreAllKeptAndRepeatedNamesGiveTheFirstValue) {
  ASSERT_EQ(group.OpenFromFile(Config({"a=" + Entry(kHidB), "b=" + Entry(kHidA),
                                       "a=" + Entry(kUsbId), "c=" + Entry(kHidB)}),
                               L"Group"),
            0);
  // Value name "a" twice yields the first "a" twice: kHidB three times in all.
  EXPECT_EQ(IdsOf(group), (std::vector{Pair(kHidA), Pair(kHidB), Pair(kHidB), Pair(kHidB)}));
}

TEST_F(DeviceIdMgrTest, ResultsForMissingFileSectionEntriesAndEmptyParts) {
  const struct {
    std::vector<std::string> lines;
    std::wstring section;
    int result;
    size_t kept;
  } cases[] = {
      {{"1=" + Entry(kHidA)}, L"Other", 2, 0},
      {{"1=" + Entry(kHidA)}, L"group", 2, 0},
      {{"; only a comment", "no entry"}, L"Group", 3, 0},
      {{"1=" + Entry(kHidA), "2=" + kHidB + ",", "3=" + Entry(kUsbId)}, L"Group", 4, 1},
      {{"1=" + Entry(kHidA), "2=  ," + EncipherDeviceId(kHidB)}, L"Group", 4, 1},
      // Not one usable entry: a group that would match no device is refused.
      {{"1=no comma", "2=" + kHidA + ",AAAA"}, L"Group", 5, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(group.OpenFromFile(Config(c.lines), c.section), c.result) << c.section;
    EXPECT_EQ(group.Ids().size(), c.kept) << c.result;
  }
  EXPECT_EQ(group.OpenFromFile(folder.Path() + L"missing.cfg", L"Group"), 1);
}

TEST_F(DeviceIdMgrTest, GroupSurvivesALaterUnreadableFile) {
  ASSERT_EQ(group.OpenFromFile(Config({"1=" + Entry(kHidA)}), L"Group"), 0);
  const std::string undecodable = "\xEF\xBB\xBF[Group]\r\n1=\xF0\x9F\x98\x80\r\n";
  for (const std::wstring& path :
       {folder.Path() + L"missing.cfg", folder.Write(L"bad.cfg", undecodable)}) {
    EXPECT_EQ(group.OpenFromFile(path, L"Group"), 1);
    EXPECT_EQ(IdsOf(group), std::vector{Pair(kHidA)});
  }
  EXPECT_TRUE(group.IsMatch(Wide(kHidA)));
  group.Clear();
  EXPECT_TRUE(group.Ids().empty());
}

TEST_F(DeviceIdMgrTest, IsMatchTreatsUpperCaseXAsAnyCharacter) {
  const std::string lowerEntry = "usb\\vid_1111";
  ASSERT_EQ(group.OpenFromFile(Config({"1=" + Entry(kUsbId), "2=" + Entry(lowerEntry)}), L"Group"),
            0);
  const struct {
    std::wstring id;
    bool match;
  } cases[] = {
      {L"USB\\VID_0D5E&PID_73XX&REV_0100&MI_00", true},
      {L"USB\\VID_0D5E&PID_7301&REV_0100&MI_00", true},
      {L"usb\\vid_0d5e&pid_73ab&rev_0100&mi_00", true},
      {L"USB\\VID_0D5E&PID_7401&REV_0100&MI_00", false},
      {L"USB\\VID_0D5E&PID_7301&REV_0100&MI_01", false},
      {L"USB\\VID_0D5E&PID_7301&REV_0100&MI_000", false},
      {L"USB\\VID_0D5E&PID_7301&REV_0100", false},
      {L"usb\\vid_1111", false},  // entries are not upper-cased
      {L"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(group.IsMatch(c.id), c.match) << c.id;
}

namespace {

// A key of this test under HKLM\SOFTWARE, deleted from the 32-bit view afterwards.
class PublishTest : public DeviceIdMgrTest {
 protected:
  ~PublishTest() override {
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, (L"SOFTWARE\\" + keyName).c_str(), KEY_WOW64_32KEY, 0);
  }

  // The values of HKLM\<path> as seen in the 64-bit view; false when the key is absent.
  static bool ReadNative(const std::wstring& path,
                         std::vector<std::pair<std::wstring, std::wstring>>& values) {
    RegKey key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | KEY_WOW64_64KEY,
                      key.Receive()) != ERROR_SUCCESS) {
      return false;
    }
    values.clear();
    for (DWORD index = 0;; ++index) {
      wchar_t name[64];
      DWORD nameChars = 64;
      DWORD type = 0;
      DWORD bytes = 0;
      if (RegEnumValueW(key.Get(), index, name, &nameChars, nullptr, &type, nullptr, &bytes) !=
          ERROR_SUCCESS) {
        break;
      }
      std::wstring data(bytes / sizeof(wchar_t), L'\0');
      EXPECT_EQ(RegQueryValueExW(key.Get(), name, nullptr, &type,
                                 reinterpret_cast<BYTE*>(data.data()), &bytes),
                ERROR_SUCCESS);
      EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
      EXPECT_FALSE(data.empty());
      if (!data.empty() && data.back() == L'\0') data.pop_back();
      values.emplace_back(name, data);
    }
    return true;
  }

  std::wstring keyName = L"NVQ USB DeviceId Group Test " + std::to_wstring(GetCurrentProcessId());
};

}  // namespace

TEST_F(PublishTest, PublishesNumberedEntriesInTheThirtyTwoBitView) {
  ASSERT_EQ(group.OpenFromFile(Config({"1=" + Entry(kUsbId),
                                       "2= " + kHidB + " , " + EncipherDeviceId(kHidB),
                                       "3=" + Entry(kHidA), "4=" + Entry(kHidA)}),
                               L"Group"),
            0);
  EXPECT_TRUE(PublishNumberedValues(keyName, group.PublishedValues()).Succeeded());

  std::vector<std::pair<std::wstring, std::wstring>> values;
  ASSERT_TRUE(ReadNative(L"SOFTWARE\\WOW6432Node\\" + keyName, values));
  std::sort(values.begin(), values.end());
  EXPECT_EQ(values, (std::vector<std::pair<std::wstring, std::wstring>>{
                        {L"1", Wide(Entry(kHidA))},
                        {L"2", Wide(Entry(kHidA))},
                        {L"3", Wide(Entry(kHidB))},
                        {L"4", Wide(Entry(kUsbId))},
                    }));
  EXPECT_FALSE(ReadNative(L"SOFTWARE\\" + keyName, values));
}

TEST_F(PublishTest, RepublishingLeavesOnlyTheIdsTheConfigurationListsNow) {
  ASSERT_EQ(group.OpenFromFile(Config({"1=" + Entry(kUsbId), "2=" + Entry(kHidB),
                                       "3=" + Entry(kHidA)}),
                               L"Group"),
            0);
  ASSERT_TRUE(PublishNumberedValues(keyName, group.PublishedValues()).Succeeded());
  // A value the setup does not number is not the setup's: it stays.
  const std::wstring path = L"SOFTWARE\\" + keyName;
  RegKey key;
  RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_SET_VALUE | KEY_WOW64_32KEY,
                key.Receive());
  RegSetValueExW(key.Get(), L"Note", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"x"), 4);
  ASSERT_EQ(group.OpenFromFile(Config({"1=" + Entry(kUsbId), "2=no comma"}), L"Group"), 0);
  ASSERT_TRUE(PublishNumberedValues(keyName, group.PublishedValues()).Succeeded());
  std::vector<std::pair<std::wstring, std::wstring>> values;
  ASSERT_TRUE(ReadNative(L"SOFTWARE\\WOW6432Node\\" + keyName, values));
  std::sort(values.begin(), values.end());
  EXPECT_EQ(values, (std::vector<std::pair<std::wstring, std::wstring>>{
                        {L"1", Wide(Entry(kUsbId))},
                        {L"Note", L"x"},
                    }));
  RegDeleteKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), KEY_WOW64_32KEY, 0);
}

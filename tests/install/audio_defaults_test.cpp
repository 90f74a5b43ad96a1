// The registry defaults the wizard writes when it is shown: the audio defaults and the
// device-ID groups, in the setup's 32-bit view of HKLM\SOFTWARE.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <cwchar>
#include <string>

#include "system/registry.h"
#include "system/registry_view.h"
#include "tests/install/install_test_support.h"
#include "tests/install/step_fixture.h"
#include "tests/support/trace_capture.h"

namespace {

using install_test::DeleteKeyTree;
using install_test::KeyExists;
using install_test::ReadDword;
using install_test::StepFixture;

constexpr const wchar_t* kSoftwareKey = L"SOFTWARE\\NVQ 73xx Software";
constexpr const wchar_t* kLevelMapKey = L"SOFTWARE\\NVQ 73xx Software\\EncValueMap";

class AudioDefaultsTest : public ::testing::Test {
 protected:
  AudioDefaultsTest() { DeleteKeyTree(kSoftwareKey, kSetupSoftwareView); }
  ~AudioDefaultsTest() override { DeleteKeyTree(kSoftwareKey, kSetupSoftwareView); }
};

TEST_F(AudioDefaultsTest, WritesLevelMapAndDefaultsAsConfigured) {
  StepFixture step(
      "[EncValueMap]\r\n3=Bass,12\r\n4=Treble\r\n5=Mid,\r\n19=Top,7,9\r\n20=Twenty,5\r\n"
      "[DefaultSet]\r\nVoiceMagicEnable=abc\r\nV7ch1Scalar=7\r\nEncScalar=-1\r\n"
      "EncGpio=12,34\r\n");
  // An earlier run's values: EncEnable is rewritten, VoiceMagicLevel is left alone.
  WriteSoftwareDword(L"NVQ 73xx Software", L"EncEnable", 9);
  WriteSoftwareDword(L"NVQ 73xx Software", L"VoiceMagicLevel", 0x55);
  TraceCapture trace;

  EXPECT_EQ(0, step.Engine().Save_AudioDefaults());

  struct Expected {
    const wchar_t* key;
    const wchar_t* name;
    std::optional<DWORD> value;
  };
  const Expected cases[] = {
      {kLevelMapKey, L"Bass", 12u},
      {kLevelMapKey, L"Treble", std::nullopt},  // no comma: skipped
      {kLevelMapKey, L"Mid", 0u},               // empty level reads as 0
      {kLevelMapKey, L"Top", 7u},               // further fields ignored; key 19 is read
      {kLevelMapKey, L"Twenty", std::nullopt},  // key 20 is never read
      {kSoftwareKey, L"EncEnable", 0u},         // missing: 0 is written
      {kSoftwareKey, L"VoiceMagicEnable", 0u},  // no digits: 0
      {kSoftwareKey, L"VoiceMagicLevel", 0x55u},
      {kSoftwareKey, L"Virtual7ch1Scalar", 7u},
      {kSoftwareKey, L"V7ch1Scalar", std::nullopt},
      {kSoftwareKey, L"EncScalar", 0xFFFFFFFFu},
      {kSoftwareKey, L"EncGpio", 12u},
  };
  for (const Expected& expected : cases) {
    EXPECT_EQ(expected.value, ReadDword(expected.key, expected.name, kSetupSoftwareView))
        << std::string(expected.name, expected.name + wcslen(expected.name));
  }
  EXPECT_FALSE(trace.Contains(L"***** Save level to registry FAIL! *****\n"));
}

TEST_F(AudioDefaultsTest, ValuesLandInTheWow64BranchOnly) {
  StepFixture step("[DefaultSet]\r\nEncGpio=3\r\n");
  step.Engine().Save_AudioDefaults();

  EXPECT_EQ(std::optional<DWORD>(3u),
            ReadDword(L"SOFTWARE\\WOW6432Node\\NVQ 73xx Software", L"EncGpio", KEY_WOW64_64KEY));
  EXPECT_FALSE(KeyExists(kSoftwareKey, kNativeView));
}

TEST(DeviceIdGroupTest, SavesALoadableGroupAndRefusesAMissingSection) {
  StepFixture step;
  const std::wstring keyName = install_test::UniqueName(L"Group");
  const std::wstring keyPath = L"SOFTWARE\\" + keyName;
  struct Case {
    const wchar_t* section;
    int result;
    bool keyWritten;
  };
  for (const Case& c : {Case{L"NO_SUCH_SECTION", 1, false}, Case{L"USB_VID_PID", 0, true}}) {
    DEVICEID_MGR::CDeviceIdMgr group;
    EXPECT_EQ(c.result,
              step.Engine().Save_DeviceIdGroup(group, keyName, c.section, L"AudioConfig.cfg"));
    EXPECT_EQ(c.keyWritten, KeyExists(keyPath, kSetupSoftwareView));
  }
  EXPECT_EQ(test_dist::GroupEntry("USB\\VID_0D5E&PID_73XX&REV_0100&MI_00"),
            install_test::ReadString(keyPath, L"1", kSetupSoftwareView).value_or(L""));
  DeleteKeyTree(keyPath, kSetupSoftwareView);
}

}  // namespace

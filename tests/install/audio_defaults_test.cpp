// The registry defaults the wizard writes when it is shown: the audio defaults and the
// device-ID groups, in the setup's 32-bit view of HKLM\SOFTWARE.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <cwchar>
#include <string>

#include "base/registry_view.h"
#include "system/registry.h"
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

// A distribution the setup cannot install from: the sentence names the file and the problem,
// and nothing is written.
TEST(DistributionTest, EachProblemIsNamedBeforeAnythingIsWritten) {
  const std::string base = test_dist::BaseConfig("NVQ Dist");
  auto replaced = [&base](const std::string& from, const std::string& to) {
    std::string text = base;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  // The configuration with its one USB group entry replaced.
  auto usbEntry = [&base](const std::string& entry) {
    std::string text = base;
    const std::string marker = "[USB_VID_PID]\r\n1=";
    const size_t start = text.find(marker) + marker.size();
    text.replace(start, text.find("\r\n", start) - start, entry);
    return text;
  };
  struct Case {
    const char* name;
    std::string config;  // "<none>": no AudioConfig.cfg at all
    bool languageFolder;
    const wchar_t* problem;  // a part of the sentence; empty: no problem
  };
  const Case cases[] = {
      {"usable", base, true, L""},
      {"no configuration", "<none>", true, L"AudioConfig.cfg: the configuration file is missing."},
      {"empty configuration", "", true, L"AudioConfig.cfg: the configuration file is empty."},
      {"garbage", "\x01\x02 no sections", true, L"no [Install] section"},
      {"empty folder name", replaced("InstallFolderName=NVQ Dist", "InstallFolderName="), true,
       L"InstallFolderName \"\" is not a plain folder name."},
      {"parent folder", replaced("InstallFolderName=NVQ Dist", "InstallFolderName=.."), true,
       L"InstallFolderName \"..\" is not"},
      {"absolute folder", replaced("InstallFolderName=NVQ Dist", "InstallFolderName=C:\\Windows"),
       true, L"is not a plain folder name"},
      {"trailing dot", replaced("InstallFolderName=NVQ Dist", "InstallFolderName=NVQ."), true,
       L"is not a plain folder name"},
      {"parent inside", replaced("InstallFolderName=NVQ Dist", "InstallFolderName=NVQ\\..\\.."),
       true, L"is not a plain folder name"},
      {"nested folder", replaced("InstallFolderName=NVQ Dist", "InstallFolderName=NVQ\\Audio"),
       true, L""},
      {"no icon", replaced("InstallIconFileName=Setup.ico", "InstallIconFileName=None.ico"), true,
       L"None.ico: the icon file named by InstallIconFileName is missing."},
      {"empty group section", "[USB_VID_PID]\r\n" + base, true,
       L"AudioConfig.cfg: the section [USB_VID_PID] is empty."},
      {"no valid code", usbEntry("USB\\VID_0D5E&PID_73XX&REV_0100&MI_00,AAAA"), true,
       L"no entry of [USB_VID_PID] has a valid code for this setup."},
      {"no HID section", replaced("[HID_VID_PID]", "[HID_OTHER]"), true,
       L"the section [HID_VID_PID] is missing."},
      {"no language", base, false, L"Language: no language folder with a Language.ini"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    install_test::ScratchFolder scratch(L"dist check");
    test_dist::ScratchDistribution dist(scratch.Path(), c.config == "<none>" ? base : c.config);
    if (c.config == "<none>") DeleteFileW((dist.Dist() + L"AudioConfig.cfg").c_str());
    if (!c.languageFolder) install_test::RemoveTree(dist.Dist() + L"Language");
    install_test::RecordingReport report;
    install::InstallEngine engine(report);
    engine.ReadEnvironment(dist.ProgramPath());

    const std::wstring problem = engine.FindDistributionProblem();
    if (*c.problem == L'\0') {
      EXPECT_EQ(L"", problem);
      EXPECT_EQ(0, engine.PublishDeviceIdGroups());
      EXPECT_TRUE(KeyExists(L"SOFTWARE\\NVQ USB DeviceId Group", kSetupSoftwareView));
    } else {
      EXPECT_NE(std::wstring::npos, problem.find(c.problem)) << problem;
      EXPECT_EQ(1, engine.PublishDeviceIdGroups());
      EXPECT_FALSE(KeyExists(L"SOFTWARE\\NVQ USB DeviceId Group", kSetupSoftwareView));
    }
  }
}

}  // namespace

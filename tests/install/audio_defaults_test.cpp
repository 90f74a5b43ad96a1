// The registry defaults the wizard writes when it is shown: the audio defaults and the
// device-ID groups, in the setup's 32-bit view of HKLM\SOFTWARE.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <cwchar>
#include <string>
#include <vector>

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

// Paths as seen through the setup's view. The second test spells out the WOW6432Node path to reach
// the same key from the 64-bit side.
constexpr const wchar_t* kSoftwareKey = L"SOFTWARE\\NVQ 73xx Software";
constexpr const wchar_t* kLevelMapKey = L"SOFTWARE\\NVQ 73xx Software\\EncValueMap";

// Removes the whole key before and after each test, so a value found was written by that test, and
// a value expected to be absent cannot be left over from another. The destructor also runs when an
// ASSERT ends the test early.
class AudioDefaultsTest : public ::testing::Test {
 protected:
  AudioDefaultsTest() { DeleteKeyTree(kSoftwareKey, kSetupSoftwareView); }
  ~AudioDefaultsTest() override { DeleteKeyTree(kSoftwareKey, kSetupSoftwareView); }
};

TEST_F(AudioDefaultsTest, WritesLevelMapAndDefaultsAsConfigured) {
  // The entries are malformed on purpose, each in its own way: no comma, nothing after the comma,
  // a field too many, a key number past the last one read, a value without digits, a negative
  // number.
  StepFixture step(
      "[EncValueMap]\r\n3=Bass,12\r\n4=Treble\r\n5=Mid,\r\n19=Top,7,9\r\n20=Twenty,5\r\n"
      "[DefaultSet]\r\nVoiceMagicEnable=abc\r\nV7ch1Scalar=7\r\nEncScalar=-1\r\n"
      "EncGpio=12,34\r\n");
  // An earlier run's values: EncEnable is rewritten, VoiceMagicLevel is left alone.
  ASSERT_TRUE(WriteSoftwareDword(L"NVQ 73xx Software", L"EncEnable", 9).Succeeded());
  ASSERT_TRUE(WriteSoftwareDword(L"NVQ 73xx Software", L"VoiceMagicLevel", 0x55).Succeeded());
  // Starts after the preparing writes and before the call under test, so the check for the failure
  // line at the end covers what SaveAudioDefaults traces.
  TraceCapture trace;

  install::SaveAudioDefaults(step.State().Config, step.StepRecorder());

  // One registry value and what it must hold afterwards; std::nullopt means that it must not
  // exist. Two rows belong together: the setting V7ch1Scalar=7 has to arrive as Virtual7ch1Scalar,
  // and no value may appear under the configuration's own spelling. EncScalar=-1 wraps to
  // 0xFFFFFFFF as a DWORD.
  struct Expected {
    const wchar_t* key;
    const wchar_t* name;
    std::optional<DWORD> value;
  };
  // clang-format off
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
  // clang-format on
  for (const Expected& expected : cases) {
    // Comparing optionals tells a missing value from a stored 0, which matters for Treble
    // (missing) against Mid (0). The name is narrowed character by character for the message,
    // which works because the names are plain ASCII.
    EXPECT_EQ(expected.value, ReadDword(expected.key, expected.name, kSetupSoftwareView))
        << std::string(expected.name, expected.name + wcslen(expected.name));
  }
  // Skipped entries such as Treble are not failures: they must leave no such line either.
  EXPECT_FALSE(trace.Contains(L"***** Save level to registry FAIL! *****\n"));
}

TEST_F(AudioDefaultsTest, ValuesLandInTheWow64BranchOnly) {
  StepFixture step("[DefaultSet]\r\nEncGpio=3\r\n");
  install::SaveAudioDefaults(step.State().Config, step.StepRecorder());

  // Reads through the 64-bit view with the branch written out, so the check does not lean on the
  // same redirection that the write went through.
  EXPECT_EQ(std::optional<DWORD>(3u),
            ReadDword(L"SOFTWARE\\WOW6432Node\\NVQ 73xx Software", L"EncGpio", KEY_WOW64_64KEY));
  EXPECT_FALSE(KeyExists(kSoftwareKey, kNativeView));
}

// A distribution the setup cannot install from: each problem is a sentence that names the file
// and the problem, every one of them is found, and nothing is written, whatever the front end
// then asks.
TEST(DistributionTest, EveryProblemIsNamedAndNothingIsWritten) {
  const std::string base = test_dist::BaseConfig("NVQ Dist");
  // Changes the first occurrence only. The text to replace must be in the base configuration;
  // otherwise find gives npos and replace throws std::out_of_range.
  auto replaced = [&base](const std::string& from, const std::string& to) {
    std::string text = base;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  // The configuration with its one USB group entry replaced.
  auto usbEntry = [&base](const std::string& entry) {
    std::string text = base;
    const std::string marker = "[USB_VID_PID]\r\n1=";
    // The entry runs from behind "1=" to the next line break. The break itself stays, so the lines
    // after it are untouched.
    const size_t start = text.find(marker) + marker.size();
    text.replace(start, text.find("\r\n", start) - start, entry);
    return text;
  };
  // Setup.ico is still in the distribution here; only the configuration points to a file that does
  // not exist.
  const std::string noIcon =
      replaced("InstallIconFileName=Setup.ico", "InstallIconFileName=None.ico");
  // One distribution, sound or spoilt in a given way. An empty problems list marks it as usable
  // and also turns round the two checks at the end of the loop: the registry key and the copied
  // configuration must then exist.
  struct Case {
    const char* name;
    std::string config;        // "<none>": no AudioConfig.cfg at all
    std::string icon;          // the bytes of Setup.ico; "<test>": the test icon
    const char* englishTexts;  // the English Language.ini; null: no language folder at all
    // Both the number and the order count. In the last case the icon comes first, then the missing
    // section, then the language file.
    std::vector<const wchar_t*> problems;  // a part of each sentence, in order
  };
  const char* buttons = test_dist::kButtonTexts;
  const std::string testIcon = "<test>";
  // One 16 x 16 image of 0x468 bytes announced, and the file ends after the directory.
  const std::string cutOffIcon("\0\0\1\0\1\0\x10\x10\0\0\1\0\x20\0\x68\x04\0\0\x16\0\0\0", 22);
  // clang-format off
  const Case cases[] = {
      {"usable", base, testIcon, buttons, {}},
      {"no configuration", "<none>", testIcon, buttons,
       {L"AudioConfig.cfg: the configuration file is missing."}},
      {"empty configuration", "", testIcon, buttons,
       {L"AudioConfig.cfg: the configuration file is empty."}},
      {"garbage", "\x01\x02 no sections", testIcon, buttons, {L"no [Install] section"}},
      {"empty folder name", replaced("InstallFolderName=NVQ Dist", "InstallFolderName="), testIcon,
       buttons, {L"InstallFolderName \"\" is not a plain folder name."}},
      {"parent folder", replaced("InstallFolderName=NVQ Dist", "InstallFolderName=.."), testIcon,
       buttons, {L"InstallFolderName \"..\" is not"}},
      {"absolute folder", replaced("InstallFolderName=NVQ Dist", "InstallFolderName=C:\\Windows"),
       testIcon, buttons, {L"is not a plain folder name"}},
      {"trailing dot", replaced("InstallFolderName=NVQ Dist", "InstallFolderName=NVQ."), testIcon,
       buttons, {L"is not a plain folder name"}},
      {"parent inside", replaced("InstallFolderName=NVQ Dist", "InstallFolderName=NVQ\\..\\.."),
       testIcon, buttons, {L"is not a plain folder name"}},
      {"nested folder", replaced("InstallFolderName=NVQ Dist", "InstallFolderName=NVQ\\Audio"),
       testIcon, buttons, {}},
      {"no icon", noIcon, testIcon, buttons,
       {L"None.ico: the icon file named by InstallIconFileName is missing."}},
      {"empty icon", base, "", buttons,
       {L"Setup.ico: the icon file named by InstallIconFileName is empty."}},
      {"text as icon", base, "not an icon at all", buttons, {L"is not an icon (no icon header)."}},
      {"cut-off icon", base, cutOffIcon, buttons, {L"is not an icon (an image lies outside the file)."}},
      {"empty group section", "[USB_VID_PID]\r\n" + base, testIcon, buttons,
       {L"AudioConfig.cfg: the section [USB_VID_PID] is empty."}},
      {"no valid code", usbEntry("USB\\VID_0D5E&PID_73XX&REV_0100&MI_00,AAAA"), testIcon, buttons,
       {L"no entry of [USB_VID_PID] has a valid code for this setup."}},
      {"no HID section", replaced("[HID_VID_PID]", "[HID_OTHER]"), testIcon, buttons,
       {L"the section [HID_VID_PID] is missing."}},
      {"no language", base, testIcon, nullptr,
       {L"Language: no language folder with a Language.ini"}},
      {"garbage language file", base, testIcon, "\xff\xfe garbage",
       {L"English\\Language.ini: [Setup] has no text for LabelNextBtn, LabelFinishBtn, "
        L"LabelCancelBtn, which the wizard's buttons need."}},
      {"no Finish text", base, testIcon,
       "[Setup]\r\nLabelNextBtn=Next >\r\nLabelCancelBtn=Cancel\r\n",
       {L"[Setup] has no text for LabelFinishBtn,"}},
      {"all at once", replaced("[HID_VID_PID]", "[HID_OTHER]"), "", "[Setup]\r\n",
       {L"Setup.ico: the icon file named by InstallIconFileName is empty.",
        L"the section [HID_VID_PID] is missing.", L"English\\Language.ini: [Setup] has no text"}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    install_test::ScratchFolder scratch(L"dist check");
    test_dist::ScratchDistribution dist(scratch.Path(), c.config == "<none>" ? base : c.config);
    if (c.config == "<none>") DeleteFileW((dist.Dist() + L"AudioConfig.cfg").c_str());
    // An empty string is a case of its own: it leaves a Setup.ico of no bytes, not a missing one.
    if (c.icon != testIcon) test_dist::WriteFile(dist.Dist() + L"Setup.ico", c.icon);
    if (c.englishTexts == nullptr) {
      install_test::RemoveTree(dist.Dist() + L"Language");
    } else {
      test_dist::WriteFile(dist.Dist() + L"Language\\English\\Language.ini", c.englishTexts);
    }
    install_test::RecordingReport report;
    install::InstallEngine engine(report);
    TraceCapture trace;

    const install::RunView& view = engine.Prepare(dist.ProgramPath(), L"");
    // Has to be an ASSERT, as the loop below indexes both lists by the same number. A mismatch
    // ends the whole test, so the cases after it do not run.
    ASSERT_EQ(c.problems.size(), view.Problems.size());
    for (size_t index = 0; index < c.problems.size(); ++index) {
      // Looks for a part of the sentence, so a case can give just the words that tell its problem
      // from the others.
      EXPECT_NE(std::wstring::npos, view.Problems[index].find(c.problems[index]))
          << std::string(view.Problems[index].begin(), view.Problems[index].end());
      // Traced once each, for the log of a silent run.
      EXPECT_TRUE(trace.Contains(L"***** " + view.Problems[index] + L" *****\n"));
    }
    // Called even when problems were found, as a front end that ignores them would do; the checks
    // below then show that this wrote nothing either.
    engine.ChooseLanguage(view.Language);
    // Checks both directions: written for a usable distribution, absent for any other. The usable
    // case comes first, so the next one passes only if the key is gone again by then.
    EXPECT_EQ(c.problems.empty(),
              KeyExists(L"SOFTWARE\\NVQ USB DeviceId Group", kSetupSoftwareView));
    EXPECT_EQ(c.problems.empty(), install_test::Exists(view.ProfileFolder + L"AudioConfig.cfg"));
  }
}

}  // namespace

/*
 * Drives the setup wizard and its background window through their window messages and checks the
 * result in the controls, the run's state, the profile folder and the registry. A test first
 * prepares the configuration and the files beside it, then calls Create and Show, because the
 * forms read them at those points. It then acts by sending or posting messages, or by making the
 * engine's end report itself, and pumps the queue before it looks. Each test has a scratch folder
 * of its own, so no remembered language or profile copy passes from one to the next.
 */
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/control_ids.h"
#include "app/install_messages.h"
#include "config/profile.h"
#include "tests/app/wizard_fixture.h"
#include "tests/install/install_test_support.h"
#include "tests/support/trace_capture.h"

namespace {

using app_test::BaseConfig;
using app_test::FindControl;
using app_test::WindowText;
using app_test::WizardFixture;
using install_test::ScratchFolder;

// Reads the control's own style bit. IsWindowVisible would also ask for visible parents, so a
// control on a page that is not in front would count as hidden whatever its own state.
bool Shown(HWND window) { return (GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE) != 0; }

bool Checked(HWND radio) { return SendMessageW(radio, BM_GETCHECK, 0, 0) == BST_CHECKED; }

// LabelInstall shows the long form of an entry: the text, the colour 255, an empty field, the font
// name, and later the place 20,24. The empty third field must be read as not given, not as zero.
constexpr const char* kEnglishTexts =
    "[Setup]\r\nLabelNextBtn=Next >\r\nLabelCancelBtn=Cancel\r\nLabelFinishBtn=Finish\r\n"
    "LabelSelectLang=Select Language :\r\nLabelVersion=(null)\r\nLabelAudioExt=\r\n"
    "LabelInstall=Installing...,255,,Tahoma,12,20,24,200,16\r\nLabelTitle=Setup\r\n"
    "LabelRebootRadioBtn=Yes - reboot now\r\nLabelNoRebootRadioBtn=No - reboot later\r\n";

// CreateDirectoryW makes one level at a time, so Language comes first. On a second call for the
// same fixture that folder exists already and the failure is ignored on purpose.
void LayLanguage(const WizardFixture& fixture, const std::wstring& folder, const std::string& ini) {
  CreateDirectoryW((fixture.Dist() + L"Language").c_str(), nullptr);
  CreateDirectoryW((fixture.Dist() + L"Language\\" + folder).c_str(), nullptr);
  app_test::WriteFile(fixture.Dist() + L"Language\\" + folder + L"\\Language.ini", ini);
}

}  // namespace

TEST(Wizard, ConstructionFillsTheUninstallRecordFromTheConfiguration) {
  ScratchFolder scratch(L"construct");
  WizardFixture fixture(scratch.Path(), BaseConfig("NVQ Audio"));
  // The capture must start before Create, as the trace line it looks for is written while the
  // wizard is being constructed.
  TraceCapture trace;
  fixture.Create();
  const TMainForm& wizard = fixture.Wizard();

  EXPECT_TRUE(trace.Contains(L"==> TMainForm::TMainForm\n"));
  const install::RunView& state = wizard.View();
  EXPECT_EQ(state.UninstallInfo.KeyPath,
            L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\NVQ73xxAudioExt");
  EXPECT_EQ(state.UninstallInfo.UninstallerPath, state.Config.InstallPath + L"NvqUninstall.exe");
  // The command line quotes the path, which may hold spaces.
  EXPECT_EQ(state.UninstallInfo.UninstallString,
            L"\"" + state.UninstallInfo.UninstallerPath + L"\"");
  EXPECT_EQ(state.UninstallInfo.DisplayIcon, state.UninstallInfo.UninstallerPath);
  EXPECT_EQ(state.UninstallInfo.DisplayVersion, state.SetupVersion);
  EXPECT_EQ(state.UninstallInfo.Publisher, L"NVQ");
  EXPECT_EQ(state.UninstallInfo.DisplayName, L"NVQ Audio");
  EXPECT_EQ(state.Machine.WindowsFamily, 4);  // the prefix reports Windows 7 SP1
  EXPECT_EQ(state.Machine.ServicePackMajor, 1);
  EXPECT_EQ(fixture.Application().Title(), L"NVQ Test Setup");
}

// The three cases are no keys at all, valid values, and malformed ones. Without a key
// InstallWindowsKB is 1 and the others are 0; "2x" counts as its leading number 2, and "yes",
// which has no leading digit, as 0.
TEST(Wizard, ShowReadsTheInstallOptions) {
  struct Case {
    const char* install;
    const char* plugin;
    int pluginEnabled, desktop, windowsKb, reboot;
  } cases[] = {
      {"", "", 0, 0, 1, 0},
      {"InstallWindowsKB=0\r\nDesktopShortcutEnable=1\r\nShowRebootScreen=1\r\n",
       "[Plugin]\r\nPluginFolderName=0\r\n", 1, 1, 0, 1},
      {"InstallWindowsKB=2x\r\nShowRebootScreen=yes\r\n", "", 0, 0, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.install);
    ScratchFolder scratch(L"options");
    std::string config = BaseConfig("NVQ Options");
    // Inserting before APPFileName puts the keys in that key's section. The plugin text starts a
    // section of its own, so it can go at the end.
    config.insert(config.find("APPFileName"), c.install);
    WizardFixture fixture(scratch.Path(), config + c.plugin);
    fixture.Create();
    fixture.Show();
    TMainForm& wizard = fixture.Wizard();
    EXPECT_EQ(wizard.View().Options.PluginEnabled, c.pluginEnabled);
    EXPECT_EQ(wizard.View().Options.DesktopShortcutEnable, c.desktop);
    EXPECT_EQ(wizard.View().Options.InstallWindowsKB, c.windowsKb);
    EXPECT_EQ(wizard.View().Options.ShowRebootScreen, c.reboot);
    // The finish page, built at the end, offers the reboot choice as the options say.
    static_cast<install::EngineReport&>(wizard).Ended(install::InstallResult{});
    // The finish page is looked at only after the queue has been handled; before that its radio
    // buttons may not exist yet.
    fixture.Pump(50);
    EXPECT_EQ(Shown(FindControl(wizard.Handle(), kRebootRadioButtonId)), c.reboot == 1);
  }
}

TEST(Wizard, ShowListsMappedLanguagesAndAppliesTheirTexts) {
  ScratchFolder scratch(L"language");
  WizardFixture fixture(scratch.Path(), BaseConfig("NVQ Language"));
  LayLanguage(fixture, L"English", kEnglishTexts);
  // The German file gives LabelInstall a text only, with no colour, font or place. The end of the
  // test relies on this to see which fields survive a change of language.
  LayLanguage(fixture, L"Deutsch",
              std::string(test_dist::kButtonTexts) +
                  "LabelTitle=Einrichtung\r\nLabelInstall=Wird installiert\r\n");
  LayLanguage(fixture, L"Unmapped", kEnglishTexts);
  fixture.Create();
  fixture.Show();
  TMainForm& wizard = fixture.Wizard();
  HWND window = wizard.Handle();
  EXPECT_TRUE(fixture.Errors().empty());

  // Sub-folders in name order, only those with a display name; nothing remembered yet, so
  // the first is selected, and its texts are shown.
  HWND combo = FindControl(window, kComboBoxId);
  // Three folders were laid but two are listed, since Unmapped has no display name. By name,
  // Deutsch is index 0 and English index 1.
  ASSERT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 2);
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 0);

  // Choosing English loads its texts, applies them and remembers the choice per user.
  SendMessageW(combo, CB_SETCURSEL, 1, 0);
  // CB_SETCURSEL does not notify the parent, so the test sends the CBN_SELCHANGE that a user's
  // choice would cause.
  SendMessageW(GetParent(combo), WM_COMMAND, MAKEWPARAM(kComboBoxId, CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(combo));
  fixture.Pump(50);
  EXPECT_EQ(WindowText(window), L"Setup (V" + wizard.View().SetupVersion + L")");
  EXPECT_EQ(WindowText(FindControl(window, kNextBitBtnId)), L"Next >");
  // The English texts have no entry for the Back button, and its caption is empty.
  EXPECT_EQ(WindowText(FindControl(window, kBackBitBtnId)), L"");
  EXPECT_FALSE(Shown(FindControl(window, kVersionLabelId)));   // "(null)"
  EXPECT_FALSE(Shown(FindControl(window, kAudioExtLabelId)));  // empty
  const LanguageText& install = wizard.Text(TextKey::LabelInstall);
  EXPECT_EQ(install.text, L"Installing...");
  EXPECT_TRUE(install.hasColour && install.colour == 255);
  // The empty field between 255 and Tahoma leaves its flag unset, while the fields after it are
  // still read.
  EXPECT_FALSE(install.hasReserved);
  EXPECT_EQ(install.fontName, L"Tahoma");
  // The install page is built when it is first shown.
  EXPECT_EQ(FindControl(window, kInstallLabelId), nullptr);

  std::wstring remembered;
  // The choice is stored in the profile folder's copy of the configuration, not in the
  // distribution's.
  ReadProfileString(wizard.View().ProfileFolder + L"AudioConfig.cfg", L"Language",
                    L"DefaultLanguage", remembered);
  EXPECT_EQ(remembered, L"English");

  // Back to a language that sets no font: the label keeps the earlier looks.
  SendMessageW(combo, CB_SETCURSEL, 0, 0);
  SendMessageW(GetParent(combo), WM_COMMAND, MAKEWPARAM(kComboBoxId, CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(combo));
  fixture.Pump(50);
  // Texts merge field by field: the German file replaces the text, and the font name it leaves out
  // stays from the English one.
  EXPECT_EQ(wizard.Text(TextKey::LabelInstall).text, L"Wird installiert");
  EXPECT_TRUE(wizard.Text(TextKey::LabelInstall).hasFontName);

  // Built after both choices, the install page looks as if it had been there all along: the
  // German text at the place the English file gave.
  static_cast<install::EngineReport&>(wizard).Ended(install::InstallResult{});
  fixture.Pump(50);
  HWND installLabel = FindControl(window, kInstallLabelId);
  ASSERT_NE(installLabel, nullptr);
  EXPECT_EQ(WindowText(installLabel), L"Wird installiert");
  RECT bounds{};
  GetWindowRect(installLabel, &bounds);
  // GetWindowRect gives screen coordinates; mapped to the label's parent they can be compared with
  // the 20,24 of the English file. The numbers match unscaled only at 96 DPI.
  MapWindowPoints(nullptr, GetParent(installLabel), reinterpret_cast<POINT*>(&bounds), 2);
  EXPECT_EQ(bounds.left, 20);
  EXPECT_EQ(bounds.top, 24);
}

// The folder already holds a configuration, so nothing is seeded: DefaultProfile.ini stays out and
// the remembered Deutsch is not overwritten. AAA.txt sorts before AudioConfig.cfg, so a check that
// looks only at the first file found would miss the configuration.
TEST(Wizard, ProfileCopyIsSeededOnceAndKeepsTheRememberedLanguage) {
  ScratchFolder scratch(L"profile");
  WizardFixture fixture(scratch.Path(), BaseConfig("NVQ Profile"));
  app_test::WriteFile(fixture.Dist() + L"DefaultProfile.ini", "[Profile]\r\n");
  const std::wstring profile = fixture.AppData() + L"\\NVQ Profile\\";
  CreateDirectoryW(profile.c_str(), nullptr);
  // A remembered choice, and a file that a listing may return before it.
  app_test::WriteFile(profile + L"AudioConfig.cfg", "[Language]\r\nDefaultLanguage=Deutsch\r\n");
  app_test::WriteFile(profile + L"AAA.txt", "x");
  LayLanguage(fixture, L"Deutsch", test_dist::kButtonTexts);
  fixture.Create();
  fixture.Show();
  EXPECT_EQ(fixture.Wizard().View().ProfileFolder, profile);
  EXPECT_EQ(fixture.Wizard().View().Language, L"Deutsch");
  std::wstring remembered;
  ReadProfileString(profile + L"AudioConfig.cfg", L"Language", L"DefaultLanguage", remembered);
  EXPECT_EQ(remembered, L"Deutsch");
  EXPECT_FALSE(install_test::Exists(profile + L"DefaultProfile.ini"));
}

TEST(Wizard, EmptyProfileFolderIsCreatedAndSeededWithBothFiles) {
  ScratchFolder scratch(L"seed");
  // The backslash in the name makes the profile folder two levels deep, and neither level exists
  // yet.
  WizardFixture fixture(scratch.Path(), BaseConfig("NVQ Seed\\Sub"));
  app_test::WriteFile(fixture.Dist() + L"DefaultProfile.ini", "[Profile]\r\n");
  // A plain file copy carries the read-only attribute along. The profile copy must lose it, or the
  // chosen language could not be written there.
  SetFileAttributesW((fixture.Dist() + L"AudioConfig.cfg").c_str(), FILE_ATTRIBUTE_READONLY);
  fixture.Create();
  fixture.Show();
  const std::wstring profile = fixture.AppData() + L"\\NVQ Seed\\Sub\\";
  EXPECT_EQ(install_test::Attributes(profile + L"AudioConfig.cfg") & FILE_ATTRIBUTE_READONLY, 0u);
  EXPECT_TRUE(install_test::Exists(profile + L"DefaultProfile.ini"));
  // The attribute is taken off again because Windows refuses to delete a read-only file, which
  // would leave the scratch folder behind.
  SetFileAttributesW((fixture.Dist() + L"AudioConfig.cfg").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(Wizard, UnloadableDeviceGroupEndsTheSetupBeforeAnythingElse) {
  ScratchFolder scratch(L"group");
  std::string config = BaseConfig("NVQ Group");
  // 13 is the length of "[HID_VID_PID]", so the whole section header is swapped and the device
  // group can no longer be found under its name.
  config.replace(config.find("[HID_VID_PID]"), 13, "[HID_OTHER]");
  WizardFixture fixture(scratch.Path(), config);
  fixture.Create();
  // Only the background window is shown, without the fixture's Pump, because the loop below must
  // take WM_QUIT off the queue itself to notice it.
  fixture.Background().Show();
  MSG message{};
  bool quit = false;
  // The limit of two seconds turns a setup that never quits into a failed check instead of a
  // hanging test.
  const ULONGLONG end = GetTickCount64() + 2000;
  while (!quit && GetTickCount64() < end) {
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) quit = true;
      DispatchMessageW(&message);
    }
    Sleep(10);
  }
  EXPECT_TRUE(quit);
  // Nothing was written: no group, no profile copy.
  EXPECT_FALSE(install_test::Exists(fixture.AppData() + L"\\NVQ Group"));
  EXPECT_FALSE(install_test::KeyExists(L"SOFTWARE\\NVQ USB DeviceId Group", KEY_WOW64_32KEY));
}

TEST(Wizard, InvalidNumberInALanguageFileIsShownAndSkipsTheRestOfTheShow) {
  ScratchFolder scratch(L"badnumber");
  const std::string config = BaseConfig("NVQ Bad") + "[DefaultSet]\r\nEncEnable=1\r\n";
  WizardFixture fixture(scratch.Path(), config);
  // "red" stands where a colour number belongs. The Next caption is Weiter, unlike the design's
  // "Next >", so the last check can tell whether the texts were applied.
  LayLanguage(fixture, L"English",
              "[Setup]\r\nLabelNextBtn=Weiter\r\nLabelFinishBtn=Finish\r\n"
              "LabelCancelBtn=Cancel\r\nLabelInstall=Installing...,red\r\n");
  const std::wstring profile = fixture.AppData() + L"\\NVQ Bad\\";
  CreateDirectoryW(profile.c_str(), nullptr);
  app_test::WriteFile(profile + L"AudioConfig.cfg", "[Language]\r\nDefaultLanguage=English\r\n");
  fixture.Create();
  fixture.Show();
  // Comparing the whole list also proves that the error was reported once and that no other
  // followed.
  EXPECT_EQ(fixture.Errors(), std::vector<std::wstring>{L"'red' is not a valid integer value"});
  // Applying the texts was skipped too: the Next button keeps its design caption.
  EXPECT_EQ(WindowText(FindControl(fixture.Wizard().Handle(), kNextBitBtnId)), L"Next >");
}

TEST(Wizard, WorkerMessagesMoveTheBarAndOpenTheFinishPage) {
  struct Case {
    int rebootRequired, showReboot;
    // Yes is checked only when a reboot is required and the reboot screen is on. The last case
    // requires a reboot with the screen off, and the button stays unchecked.
    bool rebootChecked;
  } cases[] = {{1, 1, true}, {0, 1, false}, {1, 0, false}};
  for (const Case& c : cases) {
    ScratchFolder scratch(L"finish");
    std::string config = BaseConfig("NVQ Finish");
    if (c.showReboot == 1) config.insert(config.find("APPFileName"), "ShowRebootScreen=1\r\n");
    WizardFixture fixture(scratch.Path(), config);
    fixture.Create();
    fixture.Show();
    TMainForm& wizard = fixture.Wizard();
    HWND window = wizard.Handle();

    wizard.ShowPage(TMainForm::kInstallPage);  // as Next does before the worker starts
    // Posted, not sent, so the message waits in the queue until the pump; its first parameter is
    // the bar's new position.
    PostMessageW(window, WM_INSTALL_PROGRESS, 70, 0);
    fixture.Pump(50);
    EXPECT_EQ(SendMessageW(FindControl(window, kProgressBarId), PBM_GETPOS, 0, 0), 70);

    // The engine's end report, as the worker makes it.
    install::InstallResult result;
    result.rebootRequired = c.rebootRequired == 1;
    static_cast<install::EngineReport&>(wizard).Ended(result);
    fixture.Pump(50);
    EXPECT_EQ(Checked(FindControl(window, kRebootRadioButtonId)), c.rebootChecked);
    EXPECT_TRUE(IsWindowEnabled(FindControl(window, kFinishBitBtnId)));
    EXPECT_FALSE(Shown(FindControl(window, kNextBitBtnId)));
    EXPECT_FALSE(Shown(FindControl(window, kCancelBitBtnId)));
  }
}

// The first case gives both sizes and names a picture that does not exist. The second leaves out
// the height and names a file that is no picture; the width of 800 alone is ignored and the window
// covers the screen.
TEST(Background, AreaAndPictureFallbacks) {
  struct Case {
    const char* keys;
    bool configuredSize;
  } cases[] = {
      {"BackgroundWidth=800\r\nBackgroundHeight=600\r\nInstallBackgroundFileName=missing.png\r\n",
       true},
      {"BackgroundWidth=800\r\nInstallBackgroundFileName=broken.png\r\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    ScratchFolder scratch(L"background");
    std::string config = BaseConfig("NVQ Background");
    config.insert(config.find("APPFileName"), c.keys);
    WizardFixture fixture(scratch.Path(), config);
    app_test::WriteFile(fixture.Dist() + L"broken.png", "not a picture");
    fixture.Create();
    fixture.Show();

    RECT area{};
    GetWindowRect(fixture.Background().Handle(), &area);
    EXPECT_EQ(area.left, 0);
    EXPECT_EQ(area.top, 0);
    // With the left and top edges at 0, right and bottom are the width and height themselves.
    EXPECT_EQ(area.right, c.configuredSize ? 800 : GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(area.bottom, c.configuredSize ? 600 : GetSystemMetrics(SM_CYSCREEN));
    // Without a usable picture the wizard still comes up, over a see-through background.
    EXPECT_TRUE(IsWindowVisible(fixture.Wizard().Handle()));
    // The layered style is what lets the background be see-through. A missing or broken picture
    // must lead here without any error being reported.
    EXPECT_NE(GetWindowLongW(fixture.Background().Handle(), GWL_EXSTYLE) & WS_EX_LAYERED, 0);
    EXPECT_TRUE(fixture.Errors().empty());
  }
}

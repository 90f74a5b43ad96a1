#include "config/audio_config.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "tests/config/test_folder.h"
#include "tests/support/trace_capture.h"

namespace {

constexpr const wchar_t* kProgramFiles = L"C:\\Program Files (x86)\\";

class AudioConfigTest : public ::testing::Test {
 protected:
  TestFolder folder{L"config_audio"};
  std::wstring program = folder.Path() + L"Setup.exe";
};

}  // namespace

TEST_F(AudioConfigTest, FillsEveryFieldFromItsKey) {
  folder.Write(L"AudioConfig.cfg",
               "[Language]\r\nLanguageFolderName=Language\r\n"
               "[Skin]\r\nSkinFolderName=Blue\r\n"
               "[Install]\r\nInstallAppTitle=Title\r\nInstallIconFileName=setup.ico\r\n"
               "InstallFolderName = NVQ Audio \r\nShortcutFolderName=NVQ\r\n"
               "ShortcutFolderNameUp=Up\r\nAppShortcutName=App\r\nAPPFileName=NvqApp\r\n"
               "UserManualShortcutName=Manual\r\nEffectAPPFileName=Effect\r\n"
               "SoundEffectAPPFileName=Sound\r\nBackgroundWidth=800\r\n"
               "[Uninstall]\r\nUninstallShortcutName=Remove\r\nPublisher=NVQ\r\n"
               "UninstallDisplayName=NVQ Audio\r\nUninstallFileName=Uninst\r\n"
               "[Plugin]\r\nPluginFolderName=Plugins\r\n");
  TraceCapture trace;
  AudioConfig config;
  LoadAudioConfig(L"AudioConfig.cfg", program, kProgramFiles, config);

  EXPECT_TRUE(trace.Contains(L"##### SourceAppFileName = Setup.exe\n"));
  EXPECT_TRUE(trace.Contains(L"##### SourceFolderFullPath = " + folder.Path() + L"\n"));
  const struct {
    const std::wstring& field;
    std::wstring expected;
  } cases[] = {
      {config.SourceAppFileName, L"Setup.exe"},
      {config.LanguageFolderName, L"Language"},
      {config.SkinFolderName, L"Blue"},
      {config.InstallAppTitle, L"Title"},
      {config.InstallIconFileName, L"setup.ico"},
      {config.InstallFolderName, L"NVQ Audio"},  // as the profile reader gives it
      {config.ShortcutFolderName, L"NVQ"},
      {config.ShortcutFolderNameUp, L"Up"},
      {config.AppShortcutName, L"App"},
      {config.UninstallShortcutName, L"Remove"},
      {config.Publisher, L"NVQ"},
      {config.UninstallDisplayName, L"NVQ Audio"},
      {config.SourceFolderFullPath, folder.Path()},
      {config.InstallPath, std::wstring(kProgramFiles) + L"NVQ Audio\\"},
      {config.APPFileName, L"NvqApp"},
      {config.UninstallFileName, L"Uninst"},
      {config.UserManualShortcutName, L"Manual"},
      {config.EffectAPPFileName, L"Effect"},
      {config.PluginFolderName, L"Plugins"},
      {config.SoundEffectAPPFileName, L"Sound"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.field, c.expected);
  EXPECT_EQ(config.BackgroundWidth, 800);
  EXPECT_EQ(config.BackgroundHeight, 0);
  EXPECT_TRUE(config.InstallBackgroundFileName.empty());
}

TEST_F(AudioConfigTest, WithoutInstallSectionTheInstallPathEndsInTwoBackslashes) {
  folder.Write(L"AudioConfig.cfg", "[Plugin]\r\nPluginFolderName=\r\n");
  AudioConfig config;
  LoadAudioConfig(L"AudioConfig.cfg", program, kProgramFiles, config);
  EXPECT_EQ(config.InstallPath, std::wstring(kProgramFiles) + L"\\");
  EXPECT_TRUE(config.InstallFolderName.empty());
  EXPECT_TRUE(config.PluginFolderName.empty());
}

TEST_F(AudioConfigTest, MissingFileLeavesTheKeyFieldsEmpty) {
  AudioConfig config;
  LoadAudioConfig(L"NoSuchConfig.cfg", program, kProgramFiles, config);
  EXPECT_EQ(config.SourceFolderFullPath, folder.Path());
  EXPECT_TRUE(config.InstallAppTitle.empty());
  EXPECT_TRUE(config.APPFileName.empty());
}

TEST_F(AudioConfigTest, ProgramPathWithoutBackslashGivesAnEmptySourceFolder) {
  AudioConfig config;
  LoadAudioConfig(L"AudioConfig.cfg", L"Setup.exe", kProgramFiles, config);
  EXPECT_EQ(config.SourceAppFileName, L"Setup.exe");
  EXPECT_TRUE(config.SourceFolderFullPath.empty());
}

TEST_F(AudioConfigTest, WithoutProgramFilesTheInstallPathStaysEmpty) {
  folder.Write(L"AudioConfig.cfg", "[Install]\r\nInstallFolderName=NVQ Audio\r\n");
  AudioConfig config;
  LoadAudioConfig(L"AudioConfig.cfg", program, L"", config);
  EXPECT_EQ(config.InstallFolderName, L"NVQ Audio");
  EXPECT_TRUE(config.InstallPath.empty());
}

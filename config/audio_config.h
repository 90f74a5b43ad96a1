// The configuration record of a run, filled from AudioConfig.cfg beside the setup program.
#pragma once

#include <string>

#include "config/profile.h"

struct AudioConfig {
  std::wstring SourceAppFileName;
  std::wstring LanguageFolderName;
  std::wstring SkinFolderName;
  std::wstring InstallAppTitle;
  std::wstring InstallIconFileName;
  std::wstring InstallFolderName;
  std::wstring ShortcutFolderName;
  std::wstring ShortcutFolderNameUp;
  std::wstring AppShortcutName;
  std::wstring UninstallShortcutName;
  std::wstring Publisher;
  std::wstring UninstallDisplayName;
  // Optional: the product's web page and support page for the uninstall entry.
  std::wstring URLInfoAbout;
  std::wstring HelpLink;
  std::wstring SourceFolderFullPath;  // ends in a backslash
  std::wstring InstallPath;           // ends in a backslash
  std::wstring APPFileName;
  std::wstring UninstallFileName;
  std::wstring UserManualShortcutName;
  std::wstring EffectAPPFileName;
  std::wstring PluginFolderName;
  std::wstring SoundEffectAPPFileName;
  // The background window's area (0: the whole screen) and picture (empty: none).
  int BackgroundWidth = 0;
  int BackgroundHeight = 0;
  std::wstring InstallBackgroundFileName;
  // The file these fields were read from, kept as read: the run's later keys are answered from
  // it rather than by reading the file again.
  ProfileFile File;
};

// configFileName is the bare name ("AudioConfig.cfg"), read from the folder of programPath.
// Missing keys leave their fields empty; the file is read once, into `config.File`. The install
// path is programFilesFolder (ending in a backslash) + InstallFolderName + "\"; it stays empty
// without a Program Files folder.
void LoadAudioConfig(const std::wstring& configFileName, const std::wstring& programPath,
                     const std::wstring& programFilesFolder, AudioConfig& config);

#include "config/audio_config.h"

#include <windows.h>
#include <shlobj.h>

#include "base/trace.h"
#include "config/profile.h"

namespace {

// The Program Files folder the shell reports for this process, ending in a backslash; empty
// when the shell cannot tell.
std::wstring ProgramFilesFolder() {
  // SHGetFolderPathW writes at most MAX_PATH characters.
  std::wstring folder(MAX_PATH, L'\0');
  const HRESULT result =
      SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES, nullptr, SHGFP_TYPE_CURRENT, folder.data());
  if (FAILED(result)) {
    Trace(L"***** SHGetFolderPathW(CSIDL_PROGRAM_FILES) FAIL! 0x%.8X *****\n",
          static_cast<unsigned int>(result));
    return std::wstring();
  }
  folder.resize(wcsnlen(folder.c_str(), folder.size()));
  if (folder.empty() || folder.back() != L'\\') folder += L'\\';
  return folder;
}

// The Windows system folder, ending in a backslash; empty when it cannot be found.
std::wstring SystemFolderPath() {
  UINT needed = GetSystemDirectoryW(nullptr, 0);
  while (needed != 0) {
    std::wstring folder(needed, L'\0');
    const UINT copied = GetSystemDirectoryW(folder.data(), needed);
    if (copied < needed) {
      folder.resize(copied);
      return folder + L'\\';
    }
    needed = copied;  // the folder grew between the two calls
  }
  Trace(L"***** GetSystemDirectoryW FAIL! %lu *****\n", GetLastError());
  return std::wstring();
}

}  // namespace

void LoadAudioConfig(const std::wstring& configFileName, const std::wstring& programPath,
                     AudioConfig& config) {
  const size_t slash = programPath.rfind(L'\\');
  const size_t nameStart = slash == std::wstring::npos ? 0 : slash + 1;
  config.SourceAppFileName = programPath.substr(nameStart);
  config.SourceFolderFullPath = programPath.substr(0, nameStart);
  Trace(L"##### SourceAppFileName = %ls\n", config.SourceAppFileName.c_str());
  Trace(L"##### SourceFolderFullPath = %ls\n", config.SourceFolderFullPath.c_str());

  const std::wstring file = config.SourceFolderFullPath + configFileName;
  struct Key {
    const wchar_t* section;
    const wchar_t* key;
    std::wstring AudioConfig::*field;
  };
  static const Key kKeys[] = {
      {L"Language", L"LanguageFolderName", &AudioConfig::LanguageFolderName},
      {L"Skin", L"SkinFolderName", &AudioConfig::SkinFolderName},
      {L"Install", L"InstallAppTitle", &AudioConfig::InstallAppTitle},
      {L"Install", L"InstallIconFileName", &AudioConfig::InstallIconFileName},
      {L"Install", L"InstallFolderName", &AudioConfig::InstallFolderName},
      {L"Install", L"ShortcutFolderName", &AudioConfig::ShortcutFolderName},
      {L"Install", L"ShortcutFolderNameUp", &AudioConfig::ShortcutFolderNameUp},
      {L"Install", L"AppShortcutName", &AudioConfig::AppShortcutName},
      {L"Uninstall", L"UninstallShortcutName", &AudioConfig::UninstallShortcutName},
      {L"Uninstall", L"Publisher", &AudioConfig::Publisher},
      {L"Uninstall", L"UninstallDisplayName", &AudioConfig::UninstallDisplayName},
      {L"Install", L"APPFileName", &AudioConfig::APPFileName},
      {L"Install", L"UserManualShortcutName", &AudioConfig::UserManualShortcutName},
      {L"Uninstall", L"UninstallFileName", &AudioConfig::UninstallFileName},
      {L"Install", L"EffectAPPFileName", &AudioConfig::EffectAPPFileName},
      {L"Plugin", L"PluginFolderName", &AudioConfig::PluginFolderName},
      {L"Install", L"SoundEffectAPPFileName", &AudioConfig::SoundEffectAPPFileName},
  };
  for (const Key& key : kKeys) ReadProfileString(file, key.section, key.key, config.*key.field);

  // Without a Program Files folder the install path stays empty rather than pointing at the
  // root of the current drive.
  const std::wstring programFiles = ProgramFilesFolder();
  if (!programFiles.empty()) {
    config.InstallPath = programFiles + config.InstallFolderName + L'\\';
  }
  config.SystemFolder = SystemFolderPath();
}

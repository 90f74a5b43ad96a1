// STEP5, STEP6 and STEP7: what lies beside the setup program is copied into the install folder.
// Copies are best effort: a missing source or a failed copy leaves that item out and the step
// goes on, so none of these steps fails.
#include <windows.h>

#include <string>

#include "install/engine.h"
#include "install/product_names.h"
#include "system/files.h"
#include "system/handles.h"
#include "system/shortcuts.h"

namespace install {

namespace {

constexpr const wchar_t* kSoundFileName = L"bee.wav";
constexpr const wchar_t* kPluginLibraryFileName = L"DLLNQ_UsbAudio73xx_x32.dll";
constexpr const wchar_t* kManualFolderName = L"Manual\\";

// Copies clear read-only and similar attributes, so a read-only source (a distribution on a
// CD, for instance) is installed writable.
void CopyFileAsNormal(const std::wstring& source, const std::wstring& destination) {
  CopyFileOverwrite(source, destination);
  SetFileAttributesW(destination.c_str(), FILE_ATTRIBUTE_NORMAL);
}

}  // namespace

DWORD InstallEngine::Copy_InstallFiles() {
  const AudioConfig& config = state_.Config;
  const std::wstring& source = config.SourceFolderFullPath;
  const std::wstring& install = config.InstallPath;

  CopyDirectory(source + config.SkinFolderName + L"\\", install);
  SetFileAttributesW(install.c_str(), FILE_ATTRIBUTE_NORMAL);
  CopyDirectory(source + config.LanguageFolderName + L"\\", install);
  SetFileAttributesW(install.c_str(), FILE_ATTRIBUTE_NORMAL);

  for (const std::wstring& name : {std::wstring(product::kConfigFileName), config.InstallIconFileName,
                                   std::wstring(kSoundFileName),
                                   std::wstring(kPluginLibraryFileName)}) {
    CopyFileAsNormal(source + name, install + name);
  }

  // One retry; the update step later finds out for itself whether the package is there.
  if (Copy_KB3033929() != 0) Copy_KB3033929();

  Progress(90);
  return 0;
}

DWORD InstallEngine::Copy_UserManual() {
  const AudioConfig& config = state_.Config;
  const std::wstring language = ReadDefaultLanguage();
  const std::wstring manualSource =
      config.SourceFolderFullPath + kManualFolderName + language + L"\\";
  const std::wstring manualDestination = config.InstallPath + kManualFolderName;

  std::wstring manualFile;
  if (FindFirstFileName(manualSource, manualFile) == 0) return 0;

  CreateDirectoryW(manualDestination.c_str(), nullptr);
  CopyDirectory(manualSource, manualDestination);
  SetFileAttributesW(manualDestination.c_str(), FILE_ATTRIBUTE_NORMAL);

  CreateStartMenuShortcut(config.ShortcutFolderName,
                          manualDestination + language + L"\\" + manualFile,
                          config.UserManualShortcutName);
  return 0;
}

DWORD InstallEngine::Copy_Plugin() {
  const AudioConfig& config = state_.Config;
  const std::wstring pluginSource = config.SourceFolderFullPath + config.PluginFolderName + L"\\";
  const std::wstring pluginDestination = config.InstallPath + config.PluginFolderName + L"\\";

  CreateDirectoryW(pluginDestination.c_str(), nullptr);
  // Both folders bear the same last name, so the contents land directly in the destination.
  CopyDirectory(pluginSource, pluginDestination);
  SetFileAttributesW(pluginDestination.c_str(), FILE_ATTRIBUTE_NORMAL);

  Progress(95);
  return 0;
}

int InstallEngine::FindFirstFileName(const std::wstring& folder, std::wstring& name) const {
  WIN32_FIND_DATAW entry{};
  FindHandle search(FindFirstFileW((folder + L"*.*").c_str(), &entry));
  if (!search) return 0;
  do {
    if (entry.cFileName[0] == L'.') continue;
    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
    name = entry.cFileName;
    return 1;
  } while (FindNextFileW(search.Get(), &entry));
  return 0;
}

}  // namespace install

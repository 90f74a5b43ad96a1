// STEP3, STEP8 and STEP8.1: the three desktop applications. The main application also gets its
// start-up entry and its shortcuts; the two plug-in applications are only placed in their
// subfolders of the plug-in folder.
#include <windows.h>

#include <string>

#include "base/trace.h"
#include "install/engine.h"
#include "install/payload.h"
#include "resources/resource_ids.h"
#include "system/files.h"
#include "system/registry.h"
#include "system/shortcuts.h"

namespace install {

namespace {

constexpr PayloadCodes kAppCodes = {0x80000301, 0x80000302};
constexpr DWORD kRunEntryFailed = 0x80000303;

DWORD RunEntryNotWritten(const std::wstring& name) {
  Trace(L"***** Write Run entry %ls FAIL! *****\n", name.c_str());
  return kRunEntryFailed;
}

// STEP8 and STEP8.1: InstallPath + plug-in folder + "\" + name + "\" + name + ".exe". The
// subfolder comes from the plug-in folder copied by STEP7; it is not created here.
DWORD InstallPluginApplication(const AudioConfig& config, WORD resourceId,
                               const std::wstring& baseName) {
  CreateDirectoryPath(config.InstallPath);
  const std::wstring appPath = config.InstallPath + config.PluginFolderName + L"\\" + baseName +
                               L"\\" + baseName + L".exe";
  return WritePayload(resourceId, kAppResourceType, appPath, kAppCodes);
}

}  // namespace

DWORD InstallEngine::Install_APP() {
  const AudioConfig& config = state_.Config;
  CreateDirectoryPath(config.InstallPath);
  const std::wstring appPath = config.InstallPath + config.APPFileName + L".exe";
  const DWORD written = WritePayload(kAppResourceId, kAppResourceType, appPath, kAppCodes);
  if (written != 0) return written;

  if (AddRunEntry(config.APPFileName, L"\"" + appPath + L"\" -boot") != 0) {
    return RunEntryNotWritten(config.APPFileName);
  }

  CreateNestedStartMenuShortcut(config.ShortcutFolderName, appPath, config.AppShortcutName,
                                config.ShortcutFolderNameUp);
  if (state_.Options.DesktopShortcutEnable == 1) {
    CreateDesktopShortcut(appPath, config.AppShortcutName);
  }

  Progress(70);
  return 0;
}

DWORD InstallEngine::Install_EffectAPP() {
  const DWORD result =
      InstallPluginApplication(state_.Config, kEffectAppResourceId, state_.Config.EffectAPPFileName);
  if (result != 0) return result;
  Progress(98);
  return 0;
}

DWORD InstallEngine::Install_SoundEffectAPP() {
  const DWORD result = InstallPluginApplication(state_.Config, kSoundEffectAppResourceId,
                                                state_.Config.SoundEffectAPPFileName);
  if (result != 0) return result;
  Progress(98);
  return 0;
}

}  // namespace install

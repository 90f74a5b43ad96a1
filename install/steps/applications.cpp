// STEP3, STEP8 and STEP8.1: the three desktop applications. The main application also gets its
// start-up entry and its shortcuts; the two plug-in applications are only placed in their
// subfolders of the plug-in folder.
#include <windows.h>

#include <string>

#include "base/trace.h"
#include "install/engine.h"
#include "install/steps/payload.h"
#include "resources/resource_ids.h"

namespace install {

namespace {

constexpr PayloadCodes kAppCodes = {0x80000301, 0x80000302};
constexpr DWORD kRunEntryFailed = 0x80000303;

DWORD RunEntryNotWritten(const std::wstring& name) {
  Trace(L"***** Write Run entry %ls FAIL! *****\n", name.c_str());
  return kRunEntryFailed;
}

}  // namespace

DWORD InstallEngine::Install_APP() {
  const AudioConfig& config = state_.Config;
  recorder_.MakeFolders(config.InstallPath);
  const std::wstring appPath = config.InstallPath + config.APPFileName + L".exe";
  const DWORD written = WritePayload(recorder_, payloadCheck_, kAppResourceId, kAppResourceType,
                                     appPath, kAppCodes, false);
  if (written != 0) return written;

  if (recorder_.AddRunEntry(config.APPFileName, L"\"" + appPath + L"\" -boot") != 0) {
    return RunEntryNotWritten(config.APPFileName);
  }

  recorder_.MakeStartMenuShortcut(config.ShortcutFolderName, config.AppShortcutName,
                                  config.ShortcutFolderNameUp, appPath);
  if (state_.Options.DesktopShortcutEnable == 1) {
    recorder_.MakeDesktopShortcut(config.AppShortcutName, appPath, state_.Account.localSystem);
  }

  Progress(70);
  return 0;
}

// STEP8 and STEP8.1: InstallPath + plug-in folder + "\" + name + "\" + name + ".exe". The
// subfolder comes from the plug-in folder copied by STEP7; it is not created here.
DWORD InstallEngine::InstallPluginApplication(WORD resourceId, const std::wstring& baseName) {
  const AudioConfig& config = state_.Config;
  recorder_.MakeFolders(config.InstallPath);
  const std::wstring appPath = config.InstallPath + config.PluginFolderName + L"\\" + baseName +
                               L"\\" + baseName + L".exe";
  const DWORD written = WritePayload(recorder_, payloadCheck_, resourceId, kAppResourceType,
                                     appPath, kAppCodes, false);
  if (written != 0) return written;
  Progress(98);
  return 0;
}

DWORD InstallEngine::Install_EffectAPP() {
  return InstallPluginApplication(kEffectAppResourceId, state_.Config.EffectAPPFileName);
}

DWORD InstallEngine::Install_SoundEffectAPP() {
  return InstallPluginApplication(kSoundEffectAppResourceId, state_.Config.SoundEffectAPPFileName);
}

}  // namespace install

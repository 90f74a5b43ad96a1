// STEP3, STEP8 and STEP8.1: the three desktop applications. The main application also gets its
// start-up entry and its shortcuts; the two plug-in applications are only placed in their
// subfolders of the plug-in folder.
#include <windows.h>

#include <string>

#include "app/main_form.h"
#include "base/trace.h"
#include "system/files.h"
#include "system/registry.h"
#include "system/resources.h"
#include "system/shortcuts.h"
#include "install/step_trace.h"
#include "resources/resource_ids.h"

namespace {


constexpr DWORD kAppResourceMissing = 0x80000301;
constexpr DWORD kAppWriteFailed = 0x80000302;
constexpr DWORD kRunEntryFailed = 0x80000303;

}  // namespace

DWORD TMainForm::Install_APP() {
  DWORD size = 0;
  const void* app = LoadPayloadResource(kAppResourceId, kAppResourceType, &size);
  if (app == nullptr) {
    TracePayloadMissing(kAppResourceType, kAppResourceId);
    return kAppResourceMissing;
  }

  CreateDirectoryPath(Config.InstallPath);
  const std::wstring appPath = Config.InstallPath + Config.APPFileName + L".exe";
  const int written = WriteBufferToFile(appPath, app, size);
  if (written != 0) {
    TraceFileWriteFailed(appPath, written);
    return kAppWriteFailed;
  }

  if (AddRunEntry(Config.APPFileName, L"\"" + appPath + L"\" -boot") != 0) {
    Trace(L"***** Write Run entry %ls FAIL! *****\n", Config.APPFileName.c_str());
    return kRunEntryFailed;
  }

  CreateNestedStartMenuShortcut(Config.ShortcutFolderName, appPath, Config.AppShortcutName,
                                Config.ShortcutFolderNameUp);
  if (DesktopShortcutEnable == 1) CreateDesktopShortcut(appPath, Config.AppShortcutName);

  PostProgress(70);
  return 0;
}

namespace {

// STEP8 and STEP8.1: InstallPath + plug-in folder + "\" + name + "\" + name + ".exe". The
// subfolder comes from the plug-in folder copied by STEP7; it is not created here.
DWORD InstallPluginApplication(const AudioConfig& config, WORD resourceId,
                               const std::wstring& baseName) {
  DWORD size = 0;
  const void* app = LoadPayloadResource(resourceId, kAppResourceType, &size);
  if (app == nullptr) {
    TracePayloadMissing(kAppResourceType, resourceId);
    return kAppResourceMissing;
  }

  CreateDirectoryPath(config.InstallPath);
  const std::wstring appPath = config.InstallPath + config.PluginFolderName + L"\\" + baseName +
                               L"\\" + baseName + L".exe";
  const int written = WriteBufferToFile(appPath, app, size);
  if (written != 0) {
    TraceFileWriteFailed(appPath, written);
    return kAppWriteFailed;
  }
  return 0;
}

}  // namespace

DWORD TMainForm::Install_EffectAPP() {
  const DWORD result =
      InstallPluginApplication(Config, kEffectAppResourceId, Config.EffectAPPFileName);
  if (result != 0) return result;
  PostProgress(98);
  return 0;
}

DWORD TMainForm::Install_SoundEffectAPP() {
  const DWORD result =
      InstallPluginApplication(Config, kSoundEffectAppResourceId, Config.SoundEffectAPPFileName);
  if (result != 0) return result;
  PostProgress(98);
  return 0;
}

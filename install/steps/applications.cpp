// STEP3, STEP8 and STEP8.1: the three desktop applications. The main application also gets its
// start-up entry and its shortcuts; the two plug-in applications are only placed in their
// subfolders of the plug-in folder.
#include <windows.h>

#include <string>

#include "base/trace.h"
#include "install/steps/payload.h"
#include "install/steps/steps.h"
#include "resources/resource_ids.h"

namespace install {

namespace {

constexpr PayloadCodes kAppCodes = {0x80000301, 0x80000302};
constexpr DWORD kRunEntryFailed = 0x80000303;

DWORD RunEntryNotWritten(const std::wstring& name) {
  Trace(L"***** Write Run entry %ls FAIL! *****\n", name.c_str());
  return kRunEntryFailed;
}

std::wstring MainAppPath(const AudioConfig& config) {
  return config.InstallPath + config.APPFileName + L".exe";
}

// InstallPath + plug-in folder + "\" + name + "\" + name + ".exe".
std::wstring PluginAppPath(const AudioConfig& config, const std::wstring& baseName) {
  return config.InstallPath + config.PluginFolderName + L"\\" + baseName + L"\\" + baseName +
         L".exe";
}

// STEP8 and STEP8.1. The subfolder comes from the plug-in folder copied by STEP7; it is not
// created here.
DWORD InstallPluginApplication(StepContext& step, WORD resourceId, const std::wstring& baseName) {
  const AudioConfig& config = step.state.Config;
  step.recorder.MakeFolders(config.InstallPath);
  const DWORD written = WritePayload(step.recorder, step.payloads, resourceId, kAppResourceType,
                                     PluginAppPath(config, baseName), kAppCodes, false);
  if (written != 0) return written;
  step.Progress(98);
  return 0;
}

}  // namespace

DWORD Install_APP(StepContext& step) {
  const AudioConfig& config = step.state.Config;
  Recorder& recorder = step.recorder;
  recorder.MakeFolders(config.InstallPath);
  const std::wstring appPath = MainAppPath(config);
  const DWORD written = WritePayload(recorder, step.payloads, kAppResourceId, kAppResourceType,
                                     appPath, kAppCodes, false);
  if (written != 0) return written;

  if (recorder.AddRunEntry(config.APPFileName, L"\"" + appPath + L"\" -boot") != 0) {
    return RunEntryNotWritten(config.APPFileName);
  }

  recorder.MakeStartMenuShortcut(config.ShortcutFolderName, config.AppShortcutName,
                                 config.ShortcutFolderNameUp, appPath);
  if (step.state.Options.DesktopShortcutEnable == 1) {
    recorder.MakeDesktopShortcut(config.AppShortcutName, appPath, step.state.Account.localSystem);
  }

  step.Progress(70);
  return 0;
}

DWORD Install_EffectAPP(StepContext& step) {
  return InstallPluginApplication(step, kEffectAppResourceId, step.state.Config.EffectAPPFileName);
}

DWORD Install_SoundEffectAPP(StepContext& step) {
  return InstallPluginApplication(step, kSoundEffectAppResourceId,
                                  step.state.Config.SoundEffectAPPFileName);
}

std::wstring ApplicationWrites(const InstallState& state) {
  return MainAppPath(state.Config) + L", its Run entry, its Start-menu shortcut" +
         (state.Options.DesktopShortcutEnable == 1 ? L" and its desktop shortcut" : L"");
}

std::wstring EffectAppWrites(const InstallState& state) {
  return PluginAppPath(state.Config, state.Config.EffectAPPFileName);
}

std::wstring SoundEffectAppWrites(const InstallState& state) {
  return PluginAppPath(state.Config, state.Config.SoundEffectAPPFileName);
}

}  // namespace install

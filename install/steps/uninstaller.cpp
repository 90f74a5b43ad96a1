// STEP4: the uninstaller in the install folder, its Start-menu shortcut beside the main
// application's, and the product's entry in the Windows list of installed programs.
#include <windows.h>

#include <string>

#include "install/steps/local_system.h"
#include "install/steps/payload.h"
#include "install/steps/steps.h"
#include "resources/resource_ids.h"

namespace install {

namespace {

constexpr PayloadCodes kUninstallerCodes = {0x80000401, 0x80000402};

}  // namespace

DWORD Install_Uninstall(StepContext& step) {
  const INSTALL_MGR::_REG_UNINSTALL_INFO& info = step.state.UninstallInfo;
  // The install folder was created by STEP3.
  const DWORD written =
      WritePayload(step.recorder, step.payloads, kUninstallResourceId, kUninstallResourceType,
                   info.UninstallerPath, kUninstallerCodes, false);
  if (written != 0) return written;

  const AudioConfig& config = step.state.Config;
  step.recorder.MakeStartMenuShortcut(config.ShortcutFolderName, config.UninstallShortcutName,
                                      config.ShortcutFolderNameUp, info.UninstallerPath);
  // The entry is a convenience for the user; the files are in place whatever it says.
  step.recorder.WriteUninstallEntry(info);
  if (const DWORD userCopies = RegisterUserCopies(step.recorder, step.state); userCopies != 0) {
    return userCopies;
  }

  step.Progress(80);
  return 0;
}

std::wstring UninstallerWrites(const InstallState& state) {
  return state.UninstallInfo.UninstallerPath +
         L", its Start-menu shortcut, the entry in the list of installed programs";
}

}  // namespace install

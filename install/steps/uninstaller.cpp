// STEP4: the uninstaller in the install folder, its Start-menu shortcut beside the main
// application's, and the product's entry in the Windows list of installed programs.
#include <windows.h>

#include "install/engine.h"
#include "install/steps/local_system.h"
#include "install/steps/payload.h"
#include "resources/resource_ids.h"

namespace install {

namespace {

constexpr PayloadCodes kUninstallerCodes = {0x80000401, 0x80000402};

}  // namespace

DWORD InstallEngine::Install_Uninstall() {
  const INSTALL_MGR::_REG_UNINSTALL_INFO& info = state_.UninstallInfo;
  // The install folder was created by STEP3.
  const DWORD written =
      WritePayload(recorder_, payloadCheck_, kUninstallResourceId, kUninstallResourceType,
                   info.UninstallerPath, kUninstallerCodes, false);
  if (written != 0) return written;

  const AudioConfig& config = state_.Config;
  recorder_.MakeStartMenuShortcut(config.ShortcutFolderName, config.UninstallShortcutName,
                                  config.ShortcutFolderNameUp, info.UninstallerPath);
  // The entry is a convenience for the user; the files are in place whatever it says.
  recorder_.WriteUninstallEntry(info);
  if (const DWORD userCopies = RegisterUserCopies(recorder_, state_); userCopies != 0) {
    return userCopies;
  }

  Progress(80);
  return 0;
}

}  // namespace install

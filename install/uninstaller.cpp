// STEP4: the uninstaller in the install folder, its Start-menu shortcut beside the main
// application's, and the product's entry in the Windows list of installed programs.
#include <windows.h>

#include "app/main_form.h"
#include "base/trace.h"
#include "system/registry.h"
#include "system/resources.h"
#include "system/shortcuts.h"
#include "install/step_trace.h"
#include "resources/resource_ids.h"

namespace {


constexpr DWORD kUninstallResourceMissing = 0x80000401;
constexpr DWORD kUninstallWriteFailed = 0x80000402;

}  // namespace

DWORD TMainForm::Install_Uninstall() {
  DWORD size = 0;
  const void* uninstaller = LoadPayloadResource(kUninstallResourceId, kUninstallResourceType, &size);
  if (uninstaller == nullptr) {
    TracePayloadMissing(kUninstallResourceType, kUninstallResourceId);
    return kUninstallResourceMissing;
  }

  // The install folder was created by STEP3.
  const int written = WriteBufferToFile(UninstallInfo.UninstallString, uninstaller, size);
  if (written != 0) {
    TraceFileWriteFailed(UninstallInfo.UninstallString, written);
    return kUninstallWriteFailed;
  }

  CreateNestedStartMenuShortcut(Config.ShortcutFolderName, UninstallInfo.UninstallString,
                                Config.UninstallShortcutName, Config.ShortcutFolderNameUp);
  // The entry is a convenience for the user; the files are in place whatever it says.
  WriteUninstallEntry(UninstallInfo);

  PostProgress(80);
  return 0;
}

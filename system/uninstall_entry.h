// The entry of the installation in the Windows list of installed programs, as the uninstaller
// step writes it (system/registry.h).
#pragma once

#include <string>

namespace INSTALL_MGR {

// The entry in the Windows list of installed programs; KeyPath is relative to
// HKEY_LOCAL_MACHINE, the other fields are the REG_SZ values of the same names.
struct _REG_UNINSTALL_INFO {
  std::wstring KeyPath;
  std::wstring DisplayName;
  // The uninstaller's file; UninstallString is the command line that starts it.
  std::wstring UninstallerPath;
  std::wstring UninstallString;
  std::wstring DisplayIcon;
  std::wstring DisplayVersion;
  std::wstring Publisher;
};

}  // namespace INSTALL_MGR

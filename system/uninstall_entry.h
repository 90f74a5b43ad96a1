// The entry of the installation in the Windows list of installed programs, as the uninstaller
// step writes it (system/registry.h).
#pragma once

#include <windows.h>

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
  // What deployment tools and the Settings app read beside the five above: the silent command
  // line, the folder, the day of the installation (yyyymmdd), the version's first two parts, and
  // the two links, written only when the configuration gives them.
  std::wstring QuietUninstallString;
  std::wstring InstallLocation;
  std::wstring InstallDate;
  DWORD VersionMajor = 0;
  DWORD VersionMinor = 0;
  std::wstring URLInfoAbout;
  std::wstring HelpLink;
};

}  // namespace INSTALL_MGR

// The REG_SZ DisplayVersion of the entry at `keyPath` (below HKEY_LOCAL_MACHINE, in the setup's
// view); empty when there is no entry or no such value, or it is not text. Reads only (the
// writers are in system/registry.h).
std::wstring ReadUninstallVersion(const std::wstring& keyPath);

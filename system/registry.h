// Registry writes of the installation under HKEY_LOCAL_MACHINE\SOFTWARE: software values, the
// start-up (Run) entry and the entry in the list of installed programs. All of them go to the
// setup's own view of the software hive (kSetupSoftwareView).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "base/result.h"
#include "system/uninstall_entry.h"

// Every write here fails with the registry's status of the first call that failed.

// HKEY_LOCAL_MACHINE\SOFTWARE\<subkey> (created with every missing level), value `name`.
Result WriteSoftwareString(const std::wstring& subkey, const std::wstring& name,
                           const std::wstring& data);
Result WriteSoftwareDword(const std::wstring& subkey, const std::wstring& name, DWORD data);

// HKEY_LOCAL_MACHINE\SOFTWARE\<keyName> (created when missing) holds `values` as "1", "2", ...
// The numbered values of an earlier publication go first, so that an entry no longer listed does
// not stay; values of other names are not the setup's and stay. A value that cannot be written
// fails the call; the values after it are still written.
Result PublishNumberedValues(const std::wstring& keyName, const std::vector<std::wstring>& values);

// The value `name` = `commandLine` under SOFTWARE\Microsoft\Windows\CurrentVersion\Run.
Result AddRunEntry(const std::wstring& name, const std::wstring& commandLine);

// Opens or creates the key and writes DisplayName, UninstallString, DisplayIcon,
// DisplayVersion and Publisher, then QuietUninstallString, InstallLocation, InstallDate,
// NoModify and NoRepair (1), VersionMajor and VersionMinor, and URLInfoAbout and HelpLink where
// given (removed where not); other values of the key stay. A value that cannot be written fails
// the call; the values after it are still written.
Result WriteUninstallEntry(const INSTALL_MGR::_REG_UNINSTALL_INFO& info);
// The installation's size in KB (REG_DWORD EstimatedSize) in the existing entry at `keyPath`.
Result WriteUninstallEstimatedSize(const std::wstring& keyPath, DWORD kilobytes);

// Registry writes of the installation under HKEY_LOCAL_MACHINE\SOFTWARE: software values, the
// start-up (Run) entry and the entry in the list of installed programs. All of them go to the
// setup's own view of the software hive (kSetupSoftwareView).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "system/uninstall_entry.h"

// Every write here returns the registry's status: ERROR_SUCCESS written, otherwise the status of
// the call that failed.

// HKEY_LOCAL_MACHINE\SOFTWARE\<subkey> (created with every missing level), value `name`.
LONG WriteSoftwareString(const std::wstring& subkey, const std::wstring& name,
                         const std::wstring& data);
LONG WriteSoftwareDword(const std::wstring& subkey, const std::wstring& name, DWORD data);

// HKEY_LOCAL_MACHINE\SOFTWARE\<keyName> (created when missing) holds `values` as "1", "2", ...
// The numbered values of an earlier publication go first, so that an entry no longer listed does
// not stay; values of other names are not the setup's and stay. Only the creation of the key is
// examined: a value that cannot be written is not reported.
LONG PublishNumberedValues(const std::wstring& keyName, const std::vector<std::wstring>& values);

// The value `name` = `commandLine` under SOFTWARE\Microsoft\Windows\CurrentVersion\Run.
LONG AddRunEntry(const std::wstring& name, const std::wstring& commandLine);

// Opens or creates the key and writes DisplayName, UninstallString, DisplayIcon,
// DisplayVersion and Publisher, then QuietUninstallString, InstallLocation, InstallDate,
// NoModify and NoRepair (1), VersionMajor and VersionMinor, and URLInfoAbout and HelpLink where
// given (removed where not); other values of the key stay. Only the opening or creation of the
// key is examined: a value that cannot be written is not reported.
LONG WriteUninstallEntry(const INSTALL_MGR::_REG_UNINSTALL_INFO& info);
// The installation's size in KB (REG_DWORD EstimatedSize) in the existing entry at `keyPath`.
LONG WriteUninstallEstimatedSize(const std::wstring& keyPath, DWORD kilobytes);

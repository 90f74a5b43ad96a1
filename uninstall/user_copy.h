// NvqUninstall.exe /USERCOPY: the per-user profile copy of a machine installed as LocalSystem,
// made for the user who signs in. Active Setup starts it (HKLM\<product::kActiveSetupKeyPath>),
// once per user and version, as that user, without elevation. It removes nothing, takes no lock
// and reads no journal: it copies the configuration kept in the install folder into that user's
// own profile folder, which no one else's run can steer.
#pragma once

#include <string>

#include "uninstall/uninstall_log.h"

// The profile folder for `installFolder` (with its trailing backslash) below Program Files
// (`programFilesFolder`, same form): `appData`\<the install folder's names below Program
// Files>\, as the setup names it. Empty when the install folder lies elsewhere or is Program
// Files itself.
std::wstring UserCopyFolder(const std::wstring& installFolder,
                            const std::wstring& programFilesFolder, const std::wstring& appData);

// Copies AudioConfig.cfg (and DefaultProfile.ini, when the install folder has it) from the
// folder of `programPath` into the user's profile folder, when the copy of the configuration is
// not there yet: a copy that is there keeps the user's choices. Nothing is written where a link
// stands on the profile path; each file is a new file that takes its name in one rename.
// `log` gets one line per event. 0 made or already there; 1603 not made.
int MakeUserCopy(const std::wstring& programPath, const UninstallLog& log);

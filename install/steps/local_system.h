// A run as LocalSystem (Intune, Configuration Manager): nobody sees the system profile's desktop
// or uses its profile copy. The desktop shortcut goes to the common desktop (the applications'
// step asks RunView::Account), no profile copy is made for the system account, and each user's
// copy is made at their next sign-in through Active Setup.
#pragma once

#include "install/install_state.h"
#include "install/steps/payload.h"
#include "install/transaction/recorder.h"

namespace install {

// The command line Active Setup runs as each user: the installed uninstaller with
// /USERCOPY, started through cmd.exe with the compatibility layer RunAsInvoker, since its
// manifest asks for an administrator and a user signing in must get no elevation prompt.
std::wstring UserCopyCommand(const RunView& run);

// "a.b.c.d" as Active Setup writes versions: "a,b,c,d".
std::wstring ActiveSetupVersion(const std::wstring& version);

// For a run as LocalSystem: DefaultProfile.ini beside the configuration in the install folder
// (the source of each user's copy, as the distribution may be gone by then) and the Active Setup
// entry, both through `recorder`, traced with where the desktop shortcut went. Any other run:
// nothing. 0, or the step's failure code (the entry or the copy could not be made: the users
// would get no profile copy).
DWORD RegisterUserCopies(Recorder& recorder, const RunView& run);

}  // namespace install

// The uninstaller's exit codes: those of the setup's unattended mode (Windows Installer's
// values, which deployment tools know).
#pragma once

namespace exit_code {
constexpr int kSuccess = 0;           // done, or nothing to do
constexpr int kRestartNeeded = 3010;  // done; a file in use goes at the next restart
constexpr int kCancelled = 1602;      // the user cancelled before anything was removed
constexpr int kFailed = 1603;         // something could not be removed, or the journal refused
}  // namespace exit_code

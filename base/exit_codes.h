// The exit codes of the setup and its uninstaller, as deployment tools (Group Policy, Intune,
// SCCM, PDQ) read them: the Windows Installer's codes where one fits, else a Win32 error code
// that names the cause. A setup run without arguments returns 0 whatever happened.
#pragma once

#include <windows.h>

namespace exit_code {

constexpr int kSuccess = 0;
constexpr int kRestartNeeded = ERROR_SUCCESS_REBOOT_REQUIRED;    // 3010
constexpr int kRestartStarted = ERROR_SUCCESS_REBOOT_INITIATED;  // 1641
constexpr int kCancelled = ERROR_INSTALL_USEREXIT;               // 1602
constexpr int kFailed = ERROR_INSTALL_FAILURE;                   // 1603
constexpr int kAlreadyRunning = ERROR_INSTALL_ALREADY_RUNNING;   // 1618
constexpr int kBadDistribution = ERROR_INSTALL_PACKAGE_INVALID;  // 1620
constexpr int kBadArguments = ERROR_INVALID_PARAMETER;           // 87
constexpr int kPathTooLong = ERROR_FILENAME_EXCED_RANGE;         // 206
// The audio extension's device is present: nothing was installed; unplug it and run again.
constexpr int kDeviceInUse = ERROR_DEVICE_IN_USE;  // 2404
// A newer version is installed and nobody allowed the downgrade: nothing was written.
constexpr int kNewerVersionInstalled = ERROR_PRODUCT_VERSION;  // 1638

}  // namespace exit_code

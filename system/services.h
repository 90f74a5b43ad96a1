// Windows services: control of an installed service by name, and the service key of the filter
// driver written straight into the registry.
#pragma once

#include <windows.h>

#include <string>

#include "base/result.h"

// Control 0 starts the service and waits until it runs, 1 stops it and waits until it stops;
// any other value is sent to the service as a control code, without waiting. A wait is at most
// 30 status queries 300 ms apart. The numbers are the ones the log shows.
enum class [[nodiscard]] ServiceControl{
    kDone = 0,  // or nothing to do: running for a start, stopped for a stop, any other control sent
    kManagerNotOpened = 1,
    kServiceNotOpened = 2,  // not installed
    kStatusNotQueried = 3,
    kStopRequestFailed = 4,
    kNotStopped = 5,  // within the wait
    kStartRequestFailed = 6,
    kNotRunning = 7,  // within the wait
};
ServiceControl ControlNamedService(const std::wstring& serviceName, DWORD control);

// Writes HKLM\SYSTEM\CurrentControlSet\Services\<driverName> for a demand-start kernel driver
// whose file is System32\DRIVERS\<driverName>.sys, and flushes the key. Other values of the key
// stay. Fails when the name is not a single key name (ERROR_INVALID_NAME), or the key cannot
// be created or opened, or one of its values cannot be written.
Result WriteDriverServiceKey(const std::wstring& driverName);

// Runs the service program at `programPath` once with product::kServiceInstallArgument (it
// registers the service and ends) and waits at most `timeoutMs` for its primary thread. The
// program is named as the application and quoted on the command line, so a folder with spaces
// cannot make Windows start a different program from a leading part of the path.
enum class [[nodiscard]] ServiceInstallRun{
    kEnded = 0,       // in time
    kNotStarted = 1,  // GetLastError tells why
    kTimedOut = 2,
};
ServiceInstallRun RunServiceInstallation(const std::wstring& programPath, DWORD timeoutMs);

// Windows services: control of an installed service by name, and the service key of the filter
// driver written straight into the registry.
#pragma once

#include <windows.h>

#include <string>

// Control 0 starts the service and waits until it runs, 1 stops it and waits until it stops;
// any other value is sent to the service as a control code, without waiting. A wait is at most
// 30 status queries 300 ms apart.
// 0 done or nothing to do (running for a start, stopped for a stop, any other control sent);
// 1 the service control manager could not be opened; 2 the service could not be opened (not
// installed); 3 its status could not be queried; 4 the stop request failed; 5 not stopped
// within the wait; 6 the start request failed; 7 not running within the wait.
int ControlNamedService(const std::wstring& serviceName, DWORD control);

// Writes HKLM\SYSTEM\CurrentControlSet\Services\<driverName> for a demand-start kernel driver
// whose file is System32\DRIVERS\<driverName>.sys, and flushes the key. Other values of the key
// stay. 0 written; 1 the key could not be created or opened, or the name is not a single key
// name.
int WriteDriverServiceKey(const std::wstring& driverName);

// Runs the service program at `programPath` once with product::kServiceInstallArgument (it
// registers the service and ends) and waits at most `timeoutMs` for its primary thread. The
// program is named as the application and quoted on the command line, so a folder with spaces
// cannot make Windows start a different program from a leading part of the path.
// 0 it ended in time; 1 it could not be started (GetLastError tells why); 2 it did not end in
// time.
int RunServiceInstallation(const std::wstring& programPath, DWORD timeoutMs);

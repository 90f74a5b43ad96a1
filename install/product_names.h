// The fixed names under which the installation appears on the system: services, registry keys,
// files and the message the device applications answer. The setup, the uninstaller and the
// tests all take them from here.
#pragma once

#include <windows.h>

namespace product {

// The device service and the kernel filter driver (a service of its own).
constexpr const wchar_t* kDeviceServiceName = L"Velmorix";
constexpr const wchar_t* kFilterName = L"Tolvex";

// Control values of ControlNamedService: start and wait, stop and wait, and the service's own
// control code that makes it let go of the device before it is stopped.
constexpr DWORD kServiceStart = 0;
constexpr DWORD kServiceStop = 1;
constexpr DWORD kServiceReleaseDevice = 128;

// Registered window message that asks running device applications to exit, and how long each
// top-level window gets to answer it.
constexpr const wchar_t* kAppExitMessageName = L"WM_NVQ73xxAPP_EXIT";
constexpr UINT kAppExitTimeoutMs = 100;

// Below HKEY_LOCAL_MACHINE\SOFTWARE, in the setup's view of that hive.
constexpr const wchar_t* kSoftwareKey = L"NVQ 73xx Software";
constexpr const wchar_t* kUsbGroupKey = L"NVQ USB DeviceId Group";
constexpr const wchar_t* kHidGroupKey = L"NVQ HID DeviceId Group";
constexpr const wchar_t* kUsbGroupSection = L"USB_VID_PID";
constexpr const wchar_t* kHidGroupSection = L"HID_VID_PID";

// Relative to HKEY_LOCAL_MACHINE.
constexpr const wchar_t* kUninstallKeyPath =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\NVQ73xxAudioExt";
constexpr const wchar_t* kRunKeyPath = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const wchar_t* kServicesKeyPath = L"SYSTEM\\CurrentControlSet\\Services\\";

// Held by a running setup, so that a second one finds it and leaves the first undisturbed;
// machine-wide, since two users' setups would change the same system.
constexpr const wchar_t* kSetupRunningMutexName = L"Global\\NVQ73xxAudioSetupRunning";

constexpr const wchar_t* kConfigFileName = L"AudioConfig.cfg";
constexpr const wchar_t* kUpdatePackageFileName = L"Windows6.1-KB3033929-x64.msu";
// The install journal in the install folder (docs/install-journal.md).
constexpr const wchar_t* kJournalFileName = L"InstallJournal.txt";
constexpr const char* kJournalHeader = "NVQ73xx install journal 1";

}  // namespace product

// The fixed names under which the installation appears on the system: services, registry keys,
// files and the message the device applications answer. The setup, the uninstaller and the
// tests all take them from here.
#pragma once

#include <windows.h>

namespace product {

// The device service and the kernel filter driver (a service of its own).
constexpr const wchar_t* kDeviceServiceName = L"Velmorix";
constexpr const wchar_t* kFilterName = L"Tolvex";
// The device service's program, run once with this argument, registers itself and ends.
constexpr const wchar_t* kServiceInstallArgument = L"/Service";

// Control values of ControlNamedService: start and wait, stop and wait, and the service's own
// control code that makes it let go of the device before it is stopped.
constexpr DWORD kServiceStart = 0;
constexpr DWORD kServiceStop = 1;
constexpr DWORD kServiceReleaseDevice = 128;

// The command lines with which the device service starts one application, values under
// kSoftwareKey: three start commands (user, admin, system), then two boot commands (system,
// admin), in the order they are written.
struct ServiceCommandValueNames {
  const wchar_t* userStart;
  const wchar_t* adminStart;
  const wchar_t* systemStart;
  const wchar_t* systemBoot;
  const wchar_t* adminBoot;
};
// The main application (C), the effect application (B) and the sound-effect application (D), in
// the order the setup writes them.
constexpr ServiceCommandValueNames kServiceCommandValues[] = {
    {L"UserPrivilegeExecution_C0", L"AdminPrivilegeExecution_C1", L"SystemPrivilegeExecution_C2",
     L"SystemPrivilegeExecutionOnBoot_C3", L"AdminPrivilegeExecutionOnBoot_C4"},
    {L"UserPrivilegeExecution_B0", L"AdminPrivilegeExecution_B1", L"SystemPrivilegeExecution_B2",
     L"SystemPrivilegeExecutionOnBoot_B3", L"AdminPrivilegeExecutionOnBoot_B4"},
    {L"UserPrivilegeExecution_D0", L"AdminPrivilegeExecution_D1", L"SystemPrivilegeExecution_D2",
     L"SystemPrivilegeExecutionOnBoot_D3", L"AdminPrivilegeExecutionOnBoot_D4"},
};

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
// Each user's profile copy, made at their next sign-in after a run as LocalSystem: the key's
// StubPath runs the installed uninstaller with kUserCopySwitch, as that user.
constexpr const wchar_t* kActiveSetupKeyPath =
    L"SOFTWARE\\Microsoft\\Active Setup\\Installed Components\\NVQ73xxAudioExt";
constexpr const wchar_t* kUserCopySwitch = L"USERCOPY";
constexpr const wchar_t* kRunKeyPath = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const wchar_t* kServicesKeyPath = L"SYSTEM\\CurrentControlSet\\Services\\";

constexpr const wchar_t* kConfigFileName = L"AudioConfig.cfg";
// Beside the setup: copied into the install folder (STEP5), the manuals' folder (STEP6), and what
// seeds the per-user profile folder with the configuration's copy.
constexpr const wchar_t* kSoundFileName = L"bee.wav";
constexpr const wchar_t* kPluginLibraryFileName = L"DLLNQ_UsbAudio73xx_x32.dll";
constexpr const wchar_t* kManualFolderName = L"Manual";
constexpr const wchar_t* kDefaultProfileFileName = L"DefaultProfile.ini";
constexpr const wchar_t* kUpdatePackageFileName = L"Windows6.1-KB3033929-x64.msu";
// The install journal in the install folder (docs/install-journal.md).
constexpr const wchar_t* kJournalFileName = L"InstallJournal.txt";
// The header of the journal this setup writes (sealed: its last line checks all before it), and
// that of the first format, which has no seal and is still read.
constexpr const char* kJournalHeader = "NVQ73xx install journal 2";
constexpr const char* kJournalHeaderVersion1 = "NVQ73xx install journal 1";

// The record of a run while it is in progress (docs/install-journal.md): a folder of the setup's
// own below the common application-data folder, where the next setup and the uninstaller find it
// whatever the install folder is. Only administrators may write there.
constexpr const wchar_t* kRecordsFolderName = L"NVQ 73xx Setup";
// Below the records folder: the default logs of elevated setup runs.
constexpr const wchar_t* kLogsFolderName = L"Logs";
constexpr const wchar_t* kRunJournalFileName = L"RunJournal.txt";
constexpr const char* kRunJournalHeader = "NVQ73xx run journal 1";
// A run journal that could not be read whole is kept under this name for support.
constexpr const wchar_t* kDamagedRunJournalFileName = L"RunJournal-damaged.txt";
// A run journal that is not acted on (its file or folder could have been written by someone
// other than administrators, or its run is not the marked one) is kept for support under this
// name with the time it was set aside; a records folder that is not the setup's likewise.
constexpr const wchar_t* kRefusedRunJournalPrefix = L"RunJournal-refused-";
constexpr const wchar_t* kRefusedRecordsFolderInfix = L" refused ";
// Held open, unshared, by a running setup or uninstaller, so that a second one finds it and
// leaves the first undisturbed; machine-wide, since two users' setups would change the same
// system. It lies in the records folder, where only administrators can make it: a name in the
// kernel's global namespace could be taken first by any user.
constexpr const wchar_t* kRunLockFileName = L"Running.lock";
// The mark of a run in progress, values of kSoftwareKey (which only administrators can write):
// the run's id and the install journal it commits to.
constexpr const wchar_t* kRunMarkIdValue = L"SetupRunId";
constexpr const wchar_t* kRunMarkJournalValue = L"SetupRunJournal";

}  // namespace product

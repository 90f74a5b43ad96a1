// The facts about this computer that an installation depends on, read once per run into one
// record: the setup's engine, its install manager and the uninstaller all take them from here.
#pragma once

#include <string>

struct MachineFacts {
  // Windows itself runs on x64 (the native system information); 0 on x86 and on any other
  // architecture, such as ARM64 running the 32-bit setup under emulation.
  int Is64BitWindows = 0;
  // The 32-bit setup runs on 64-bit Windows (IsWow64Process, looked up by name: older kernel32
  // lacks it). A 64-bit build of the setup (the tests' build) counts as one: it takes the same
  // paths, the x64 payloads and the native system folder.
  int IsWow64 = 0;
  // The version query (VERSIONINFO_MGR); all 0 when it failed.
  int WindowsFamily = 0;
  int WindowsVersionCode = 0;
  int ServicePackMajor = 0;
  // Each ends in one backslash; empty when Windows cannot tell (traced).
  std::wstring SystemFolder;
  // The same folder by the name that means it to 32-bit and 64-bit programs alike: SysWOW64's
  // own name for the 32-bit setup on 64-bit Windows (whose "System32" WOW64 redirects there),
  // else SystemFolder. The update package is started by it (CInstallMgr::InstallWindowsUpdate).
  std::wstring SystemFolderForAnyBitness;
  std::wstring ProgramFilesFolder;  // as this process sees it
  // The primary screen in the pixels a 96-DPI program sees (display_dpi.h): screen-size folders.
  int ScreenWidth = 0;
  int ScreenHeight = 0;
};

// Reads every fact, tracing the Windows version as the install manager always has.
MachineFacts ReadMachineFacts();

// The system folder alone, with its trailing backslash: for what runs before the facts are read
// (loading a DLL from the system folder).
std::wstring SystemFolderPath();

// Whether this process runs with an elevated token (an administrator's full rights, SYSTEM's
// included): what it writes then must not go where a plain user can steer it. Wine gives every
// process the elevated token of its administrator user.
bool ProcessIsElevated();

// Whether the Windows update KB3033929 is for this Windows: 64-bit (`sixtyFourBit`, which the
// caller takes from the flag it trusts) Windows 7 with a service pack. When it is not, the
// reason is traced.
bool UpdateAppliesTo(bool sixtyFourBit, const MachineFacts& machine);

// The machine facts in this 64-bit test process on the prefix's 64-bit Windows 7 SP1, and the
// WOW64 redirection switch.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "system/install_mgr.h"
#include "system/machine_facts.h"
#include "tests/support/trace_capture.h"

namespace {

TEST(MachineFacts, ArchitectureVersionAndFoldersAreReadOnceWithTheVersionTrace) {
  TraceCapture capture;
  const MachineFacts facts = ReadMachineFacts();

  EXPECT_EQ(facts.Is64BitWindows, 1);
  EXPECT_EQ(facts.IsWow64, 1);  // a 64-bit build takes the paths of the 32-bit setup on x64
  EXPECT_EQ(facts.WindowsFamily, 4);
  EXPECT_EQ(facts.WindowsVersionCode, 0x601);
  EXPECT_EQ(facts.ServicePackMajor, 1);
  const std::vector<std::wstring> expected =
      {L"GetWindowsVersion: Major = 0x00000006, Minor = 0x00000001\n",
       L"##### The OS is WIN7 #####\n", L"##### The service pack version = 1 #####\n"};
  EXPECT_EQ(capture.Lines(), expected);

  wchar_t system[MAX_PATH + 1] = {};
  UINT length = GetSystemDirectoryW(system, MAX_PATH + 1);
  ASSERT_GT(length, 0u);
  EXPECT_EQ(facts.SystemFolder, std::wstring(system, length) + L"\\");
  EXPECT_EQ(SystemFolderPath(), facts.SystemFolder);
  wchar_t programFiles[MAX_PATH] = {};
  ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES, nullptr, SHGFP_TYPE_CURRENT,
                             programFiles),
            S_OK);
  EXPECT_EQ(facts.ProgramFilesFolder, std::wstring(programFiles) + L"\\");
  for (const std::wstring& folder : {facts.SystemFolder, facts.ProgramFilesFolder}) {
    ASSERT_GE(folder.size(), 2u);
    EXPECT_NE(folder[folder.size() - 2], L'\\');
  }
}

// A 64-bit process has no redirection to switch; what the system answers is recorded, and the
// owner reverts exactly when the switch-off was reported done.
TEST(FsRedirection, OwnerRevertsOnlyWhatWasSwitchedOff) {
  PVOID saved = nullptr;
  const Result disable = INSTALL_MGR::DisableFsRedirection(&saved);
  const int disabled = disable.Succeeded() ? 1 : 0;
  const unsigned long disableError = disable.Error();
  const int reverted =
      disabled ? (INSTALL_MGR::RevertFsRedirection(saved).Succeeded() ? 1 : 0) : -1;
  RecordProperty("Wow64DisableWow64FsRedirection", disabled);
  RecordProperty("Wow64RevertWow64FsRedirection", reverted);
  std::printf("64-bit process: disable -> %d (error %lu), revert -> %d\n", disabled, disableError,
              reverted);
  if (disabled) {
    EXPECT_NE(reverted, 0);
  }

  EXPECT_FALSE(INSTALL_MGR::SwitchOffFsRedirection(false).Valid());

  INSTALL_MGR::FsRedirectionSwitch off = INSTALL_MGR::SwitchOffFsRedirection(true);
  EXPECT_EQ(off.Valid(), disabled != 0);
  INSTALL_MGR::FsRedirectionSwitch moved = std::move(off);
  EXPECT_FALSE(off.Valid());
  EXPECT_EQ(moved.Valid(), disabled != 0);
  // Still switched on for this thread: the system folder is listed as usual.
  moved.Reset();
  EXPECT_NE(GetFileAttributesW(L"C:\\windows\\system32\\kernel32.dll"), INVALID_FILE_ATTRIBUTES);
}

}  // namespace

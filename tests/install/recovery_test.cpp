// The run mark in HKLM and the recovery that acts only on the marked run, against the prefix's
// registry and its records folder: a run journal left as a killed run leaves it, with its mark,
// without one, and with another run's.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/handles.h"
#include "base/product_names.h"
#include "base/registry_view.h"
#include "install/transaction/recovery.h"
#include "install/transaction/run_journal.h"
#include "system/machine_facts.h"
#include "tests/install/install_test_support.h"

namespace {

using install::RunMark;
using install_test::Exists;
using install_test::KeyExists;
using install_test::WriteText;

const std::wstring kSoftware = std::wstring(L"SOFTWARE\\") + product::kSoftwareKey;

TEST(RunMark, IsReadBackAndTakesTheKeyAlongOnlyWhenItWasAllTheKeyHeld) {
  install_test::DeleteKeyTree(kSoftware, kSetupSoftwareView);
  const std::wstring journal = L"C:\\Program Files\\NVQ\\InstallJournal.txt";
  ASSERT_TRUE(install::WriteRunMark(RunMark{L"run-1", journal}));
  RunMark read;
  ASSERT_TRUE(install::ReadRunMark(read));
  EXPECT_EQ(read.runId, L"run-1");
  EXPECT_EQ(read.installJournal, journal);
  install::RemoveRunMark();
  EXPECT_FALSE(install::ReadRunMark(read));
  EXPECT_FALSE(KeyExists(kSoftware, kSetupSoftwareView));

  // The product's own values keep the key.
  ASSERT_TRUE(install::WriteRunMark(RunMark{L"run-2", journal}));
  RegKey key;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSoftware.c_str(), 0,
                          KEY_SET_VALUE | kSetupSoftwareView, key.Receive()),
            ERROR_SUCCESS);
  const DWORD one = 1;
  RegSetValueExW(key.Get(), L"Product", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one),
                 sizeof(one));
  key.Reset();
  install::RemoveRunMark();
  EXPECT_FALSE(install::ReadRunMark(read));
  EXPECT_TRUE(KeyExists(kSoftware, kSetupSoftwareView));
  install_test::DeleteKeyTree(kSoftware, kSetupSoftwareView);
}

enum class Mark { kThisRun, kNone, kAnotherRun };

struct MarkCase {
  const char* what;
  Mark mark;
  bool actedOn;
};

class RecoveryByMark : public testing::TestWithParam<MarkCase> {};

// A run that made a temporary file and was cut off: only when its run is the marked one is the
// file taken back; otherwise its journal goes aside for support and nothing is undone.
TEST_P(RecoveryByMark, UndoesOnlyTheMarkedRun) {
  // An install folder where a run may write: below Program Files.
  const MachineFacts machine = ReadMachineFacts();
  const std::wstring folder =
      machine.ProgramFilesFolder + install_test::UniqueName(L"recovery by mark") + L"\\";
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr)) << GetLastError();
  const std::wstring made = folder + L"~setup-1-1.tmp";
  {
    install::RunJournal journal;
    ASSERT_TRUE(journal.Begin(L"run-cut", folder + product::kJournalFileName));
    ASSERT_TRUE(journal.Append({{L"temp", {L"32", made}}}));
    WriteText(made, "part");
    // Left without End, as a killed run leaves it.
  }
  if (GetParam().mark == Mark::kNone) install::RemoveRunMark();
  if (GetParam().mark == Mark::kAnotherRun) {
    ASSERT_TRUE(install::WriteRunMark(RunMark{L"run-other", folder + product::kJournalFileName}));
  }

  const install::Recovery recovery = install::RecoverInterruptedRun(machine);
  EXPECT_FALSE(recovery.refused);
  EXPECT_EQ(Exists(made), !GetParam().actedOn);
  EXPECT_FALSE(Exists(install::RunJournalPath()));
  RunMark left;
  EXPECT_FALSE(install::ReadRunMark(left));

  // A journal set aside is kept under a time-stamped name.
  WIN32_FIND_DATAW found{};
  const std::wstring pattern =
      install::RecordsFolder() + product::kRefusedRunJournalPrefix + L"*.txt";
  FindHandle search(FindFirstFileW(pattern.c_str(), &found));
  EXPECT_EQ(search.Valid(), !GetParam().actedOn);
  if (search) {
    do {
      DeleteFileW((install::RecordsFolder() + found.cFileName).c_str());
    } while (FindNextFileW(search.Get(), &found));
  }
  install::RemoveRecordsFolderIfEmpty();
  DeleteFileW(made.c_str());
  RemoveDirectoryW(folder.c_str());
}

INSTANTIATE_TEST_SUITE_P(Table, RecoveryByMark,
                         testing::Values(MarkCase{"ThisRun", Mark::kThisRun, true},
                                         MarkCase{"NoMark", Mark::kNone, false},
                                         MarkCase{"AnotherRun", Mark::kAnotherRun, false}),
                         [](const testing::TestParamInfo<MarkCase>& row) {
                           return std::string(row.param.what);
                         });

}  // namespace

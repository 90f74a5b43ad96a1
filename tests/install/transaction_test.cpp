// The run's transaction against the prefix's real file system and registry: what a rollback
// brings back, what a commit leaves, and the journal's text.
#include <windows.h>

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <optional>
#include <vector>
#include <string>

#include "base/handles.h"
#include "base/product_names.h"
#include "base/registry_view.h"
#include "install/transaction/run_journal.h"
#include "install/transaction/run_records.h"
#include "install/transaction/transaction.h"
#include "system/removal.h"
#include "tests/install/install_test_support.h"

namespace {

using install::Transaction;
using install_test::Exists;
using install_test::ReadDword;
using install_test::ReadText;
using install_test::ScratchFolder;
using install_test::WriteText;

// The undo a run makes in its own process, or the same undo rebuilt from the run journal's text
// of its records, as a recovery after a killed run reads it: the two must bring back the same.
class TransactionUndo : public testing::TestWithParam<bool> {
 protected:
  install::Undone RollBack(Transaction& transaction) {
    if (!GetParam()) return transaction.Rollback();
    std::string text = std::string(product::kRunJournalHeader) + "\r\nrun\tr1\tC:\\j\r\n";
    for (const install::RunRecord& record : transaction.TakeRecords()) {
      text += install::FormatRunRecord(record);
    }
    const install::RunJournalText read = install::ParseRunJournal(text);
    EXPECT_EQ(read.damagedLine, 0u) << std::string(read.damage.begin(), read.damage.end());
    std::vector<journal::Entry> kept;
    std::wstring problem;
    std::unique_ptr<Transaction> rebuilt = Transaction::FromRecords(read.records, kept, problem);
    EXPECT_TRUE(rebuilt) << std::string(problem.begin(), problem.end());
    return rebuilt ? rebuilt->Rollback() : install::Undone::kFailed;
  }
};

void SetDword(const std::wstring& key, const std::wstring& name, DWORD value) {
  RegKey opened;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0,
                      KEY_WRITE | kSetupSoftwareView, nullptr, opened.Receive(),
                      nullptr) == ERROR_SUCCESS) {
    RegSetValueExW(opened.Get(), name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                   sizeof(value));
  }
}

// What the undo tests start from: in `scratch`, a run replaced old.exe ("old bytes" became "new
// bytes", the old ones kept aside) and created `folders` (relative, each level ending in a
// backslash) with new.exe in the innermost.
struct ReplacedAndCreated {
  std::wstring old;
  std::wstring folder;
  std::wstring created;
};

ReplacedAndCreated ReplaceAndCreate(Transaction& transaction, const std::wstring& scratch,
                                    const std::wstring& folders) {
  ReplacedAndCreated run{scratch + L"old.exe", scratch + folders, scratch + folders + L"new.exe"};
  WriteText(run.old, "old bytes");
  EXPECT_TRUE(transaction.BeforeFileWrite(run.old, false));
  WriteText(run.old, "new bytes");
  transaction.BeforeFolders(run.folder, false);
  for (size_t level = folders.find(L'\\'); level != std::wstring::npos;
       level = folders.find(L'\\', level + 1)) {
    CreateDirectoryW((scratch + folders.substr(0, level)).c_str(), nullptr);
  }
  EXPECT_TRUE(transaction.BeforeFileWrite(run.created, false));
  WriteText(run.created, "created");
  return run;
}

TEST_P(TransactionUndo, BringsBackFilesAndRemovesWhatTheRunCreated) {
  ScratchFolder scratch(L"transaction files");
  Transaction transaction;
  const auto [old, folder, created] =
      ReplaceAndCreate(transaction, scratch.Path(), L"new folder\\inner\\");

  EXPECT_EQ(install::Undone::kAll, RollBack(transaction));
  EXPECT_EQ("old bytes", ReadText(old));
  EXPECT_FALSE(Exists(created));
  EXPECT_FALSE(Exists(scratch.Path() + L"new folder"));
  EXPECT_FALSE(Exists(old + L".nvq-rollback"));
}

TEST_P(TransactionUndo, KeepsAFolderThatHoldsSomethingElse) {
  ScratchFolder scratch(L"transaction keep");
  const std::wstring folder = scratch.Path() + L"made\\";
  Transaction transaction;
  transaction.BeforeFolders(folder, false);
  CreateDirectoryW(folder.c_str(), nullptr);
  WriteText(folder + L"user.txt", "the user's");

  // What the folder holds is someone else's: kept, and no failure of the undo.
  EXPECT_EQ(install::Undone::kAll, RollBack(transaction));
  EXPECT_EQ("the user's", ReadText(folder + L"user.txt"));
}

// The session manager's list of what the next restart removes or moves, as one string.
std::wstring PendingRenames() {
  RegKey manager;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Control\\Session Manager", 0,
                    KEY_QUERY_VALUE, manager.Receive()) != ERROR_SUCCESS) {
    return std::wstring();
  }
  DWORD bytes = 0;
  if (RegQueryValueExW(manager.Get(), L"PendingFileRenameOperations", nullptr, nullptr, nullptr,
                       &bytes) != ERROR_SUCCESS) {
    return std::wstring();
  }
  std::vector<wchar_t> pending(bytes / sizeof(wchar_t) + 1, L'\0');
  RegQueryValueExW(manager.Get(), L"PendingFileRenameOperations", nullptr, nullptr,
                   reinterpret_cast<BYTE*>(pending.data()), &bytes);
  return std::wstring(pending.begin(), pending.end());
}

// Files of the run that another program holds open (a running program's, a virus scanner's):
// the undo cannot take them now. The file the run made goes at the next restart, with the folder
// the run made around it; the copy kept aside of the file it replaced comes back over it then,
// and stays until then. The rollback says so; it never says all was undone.
TEST_P(TransactionUndo, FilesInUseGoOrComeBackAtTheNextRestart) {
  ScratchFolder scratch(L"transaction in use");
  Transaction transaction;
  const auto [old, folder, created] = ReplaceAndCreate(transaction, scratch.Path(), L"made\\");
  FileHandle heldOld(CreateFileW(old.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
  FileHandle heldCreated(CreateFileW(created.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(heldOld);
  ASSERT_TRUE(heldCreated);

  EXPECT_EQ(install::Undone::kAtRestart, RollBack(transaction));
  EXPECT_EQ("new bytes", ReadText(old));
  EXPECT_EQ("old bytes", ReadText(old + L".nvq-rollback"));
  EXPECT_TRUE(PendingAtRestart(old + L".nvq-rollback"));
  EXPECT_TRUE(PendingAtRestart(created));
  EXPECT_TRUE(PendingAtRestart(folder.substr(0, folder.size() - 1)));
  // A replacement: the copy's target is marked to be replaced.
  EXPECT_NE(PendingRenames().find(L"!\\??\\" + old), std::wstring::npos);
}

// The uninstaller holds back what touches its own running file, and takes it off once that has
// ended. A folder the run made that holds both it and a file that waits for the restart goes at
// the restart after that file: it must not be left behind, empty, by then.
TEST(Transaction, AFolderHeldBackGoesAfterTheFileInItThatWaitsForTheRestart) {
  // Its own name: the restart's list outlives earlier runs, whose process ids come round again.
  ScratchFolder scratch(L"transaction held back " + std::to_wstring(GetTickCount64()));
  const std::wstring folder = scratch.Path() + L"made\\";
  const std::wstring busy = folder + L"busy.exe";
  const std::wstring self = folder + L"NvqUninstall.exe";
  Transaction transaction;
  transaction.BeforeFolders(folder, false);
  CreateDirectoryW(folder.c_str(), nullptr);
  ASSERT_TRUE(transaction.BeforeFileWrite(busy, false));
  WriteText(busy, "busy");
  ASSERT_TRUE(transaction.BeforeFileWrite(self, false));
  WriteText(self, "self");
  FileHandle held(CreateFileW(busy.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(held);

  EXPECT_EQ(install::Undone::kAtRestart, transaction.Rollback(self));
  EXPECT_TRUE(Exists(self));
  EXPECT_FALSE(PendingAtRestart(folder.substr(0, folder.size() - 1)));
  EXPECT_EQ(install::Undone::kAtRestart, transaction.RollbackHeld());
  EXPECT_FALSE(Exists(self));
  EXPECT_TRUE(PendingAtRestart(folder.substr(0, folder.size() - 1)));
}

// A file the run wrote whose place a folder has taken since: no restart removes that, and the
// rollback says it failed.
TEST_P(TransactionUndo, WhatNoRestartCanUndoFails) {
  ScratchFolder scratch(L"transaction fails " + std::to_wstring(GetTickCount64()));
  const std::wstring created = scratch.Path() + L"new.exe";
  Transaction transaction;
  ASSERT_TRUE(transaction.BeforeFileWrite(created, false));
  CreateDirectoryW(created.c_str(), nullptr);
  WriteText(created + L"\\inside.txt", "someone's");

  EXPECT_EQ(install::Undone::kFailed, RollBack(transaction));
  EXPECT_EQ("someone's", ReadText(created + L"\\inside.txt"));
  EXPECT_FALSE(PendingAtRestart(created));
}

TEST_P(TransactionUndo, RestoresAnOwnedKeyAndASharedValue) {
  const std::wstring owned = L"SOFTWARE\\" + install_test::UniqueName(L"Owned");
  const std::wstring absent = L"SOFTWARE\\" + install_test::UniqueName(L"Absent");
  const std::wstring shared = L"SOFTWARE\\" + install_test::UniqueName(L"Shared");
  SetDword(owned, L"Kept", 1);
  SetDword(owned + L"\\Sub", L"Deep", 2);
  SetDword(owned + L"\\Sub", L"", 5);  // the default value, whose name is empty
  SetDword(shared, L"Other", 3);
  SetDword(shared, L"Ours", 4);

  Transaction transaction;
  // As the audio defaults' key: kept when the wizard is shown, changed again by a step.
  transaction.Keep(install::KeyEntry(owned, kSetupSoftwareView));
  transaction.BeforeKeyChange(owned, kSetupSoftwareView);
  transaction.BeforeKeyChange(absent, kSetupSoftwareView);
  transaction.BeforeValueChange(shared, kSetupSoftwareView, L"Ours");
  transaction.BeforeValueChange(shared, kSetupSoftwareView, L"New");
  install_test::DeleteKeyTree(owned + L"\\Sub", kSetupSoftwareView);
  SetDword(owned, L"Kept", 9);
  SetDword(owned, L"Added", 9);
  SetDword(absent, L"Added", 9);
  SetDword(shared, L"Ours", 9);
  SetDword(shared, L"New", 9);

  EXPECT_EQ(install::Undone::kAll, RollBack(transaction));
  EXPECT_EQ(std::optional<DWORD>(1), ReadDword(owned, L"Kept", kSetupSoftwareView));
  EXPECT_EQ(std::nullopt, ReadDword(owned, L"Added", kSetupSoftwareView));
  EXPECT_EQ(std::optional<DWORD>(2), ReadDword(owned + L"\\Sub", L"Deep", kSetupSoftwareView));
  EXPECT_EQ(std::optional<DWORD>(5), ReadDword(owned + L"\\Sub", L"", kSetupSoftwareView));
  EXPECT_FALSE(install_test::KeyExists(absent, kSetupSoftwareView));
  EXPECT_EQ(std::optional<DWORD>(4), ReadDword(shared, L"Ours", kSetupSoftwareView));
  EXPECT_EQ(std::nullopt, ReadDword(shared, L"New", kSetupSoftwareView));
  EXPECT_EQ(std::optional<DWORD>(3), ReadDword(shared, L"Other", kSetupSoftwareView));
  for (const std::wstring& key : {owned, absent, shared}) {
    install_test::DeleteKeyTree(key, kSetupSoftwareView);
  }
}

INSTANTIATE_TEST_SUITE_P(InProcessAndFromTheRunJournal, TransactionUndo, testing::Bool());

TEST(Transaction, TheJournalKeepsEarlierLinesOnceIsSealedAndTheCommitDropsWhatWasKeptAside) {
  ScratchFolder scratch(L"transaction commit");
  const std::wstring file = scratch.Path() + L"app.exe";
  const std::wstring journal = scratch.Path() + L"InstallJournal.txt";
  WriteText(file, "old");
  WriteText(journal,
            "NVQ73xx install journal 1\r\nfile\t32\tC:\\earlier.exe\r\n"
            "file\t32\t" +
                std::string(file.begin(), file.end()) + "\r\n");

  Transaction transaction;
  ASSERT_TRUE(transaction.BeforeFileWrite(file, false));
  EXPECT_EQ("old", ReadText(file + L".nvq-rollback"));
  WriteText(file, "new");
  journal::Entry language;
  language.kind = journal::Kind::kLanguage;
  language.target = L"Deutsch";
  transaction.Own(language);
  const std::string text = transaction.JournalText(journal, L"run-1");
  const std::string body = "NVQ73xx install journal 2\r\nfile\t32\tC:\\earlier.exe\r\nfile\t32\t" +
                           std::string(file.begin(), file.end()) + "\r\nlanguage\t-\tDeutsch\r\n";
  EXPECT_EQ(body + "seal\t3\trun-1\t" + journal::Sha256Hex(body) + "\r\n", text);
  transaction.Drop();
  EXPECT_FALSE(Exists(file + L".nvq-rollback"));
  EXPECT_EQ("new", ReadText(file));
}

TEST(Transaction, ACopyAsideThatFailsLeavesNoPartAndTheFileUntouched) {
  ScratchFolder scratch(L"transaction aside");
  const std::wstring file = scratch.Path() + L"app.exe";
  WriteText(file, "old");
  // A folder where the copy's part would go: the copy fails as on a full disk.
  CreateDirectoryW((file + L".nvq-rollback.part").c_str(), nullptr);
  Transaction transaction;
  EXPECT_FALSE(transaction.BeforeFileWrite(file, false));
  RemoveDirectoryW((file + L".nvq-rollback.part").c_str());
  EXPECT_FALSE(Exists(file + L".nvq-rollback"));
  transaction.Rollback();
  EXPECT_EQ("old", ReadText(file));
}

// Records handed over as they are, not read by ParseRunJournal: one with fewer fields than its
// kind has is refused by name, never read past its end.
TEST(Transaction, FromRecordsRefusesARecordWithTooFewFields) {
  const std::vector<install::RunRecord> shortRecords = {
      {L"temp", {L"32"}},
      {L"file", {L"32", L"C:\\a.exe"}},
      {L"folder", {}},
      {L"key", {L"32", L"SOFTWARE\\NVQ 73xx Software"}},
      {L"keypart", {L"32"}},
      {L"keyvalue", {L"32", L"SOFTWARE\\NVQ 73xx Software", L"Name", L"1"}},
      {L"value", {L"32", L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", L"Name", L"1"}},
      {L"service", {L"-", L"Velmorix"}},
      {L"running", {}},
      {L"keep", {L"file"}},
  };
  for (install::RunRecord record : shortRecords) {
    record.line = 3;
    // A key record before a part or value of it, so that only the field count is wrong.
    std::vector<install::RunRecord> records;
    if (record.kind == L"keypart" || record.kind == L"keyvalue") {
      records.push_back({L"key", {L"32", L"SOFTWARE\\NVQ 73xx Software", L"kept"}, 3});
      records.push_back({L"keypart", {L"32", L"SOFTWARE\\NVQ 73xx Software"}, 4});
      record.line = 5;
    }
    records.push_back(record);
    std::vector<journal::Entry> kept;
    std::wstring problem;
    EXPECT_FALSE(Transaction::FromRecords(records, kept, problem))
        << std::string(record.kind.begin(), record.kind.end());
    EXPECT_NE(problem.find(L"line " + std::to_wstring(record.line) + L" (" + record.kind + L")"),
              std::wstring::npos)
        << std::string(problem.begin(), problem.end());
  }
}

// Each kind of record as the run journal has always held it, byte for byte, written from its
// row of the table, read back to the same values, and the install-journal entry recovery checks
// for it (none for "keep", an entry of its own).
struct RecordCase {
  install::RecordUndo undo;
  install::RecordData data;
  const char* line;
  const wchar_t* entry;
};

install::RecordData Data(int view, const std::wstring& target, bool flag = false) {
  install::RecordData data;
  data.view = view;
  data.target = target;
  data.flag = flag;
  return data;
}

install::RecordData ValueData(int view, const std::wstring& key, const std::wstring& name,
                              std::optional<unsigned long> type, std::vector<unsigned char> bytes) {
  install::RecordData data = Data(view, key);
  data.name = name;
  data.type = type;
  data.bytes = std::move(bytes);
  return data;
}

install::RecordData KeepData(const std::wstring& entryLine) {
  install::RecordData data;
  EXPECT_FALSE(journal::ParseEntryLine(entryLine, 1, data.entry).Found());
  return data;
}

TEST(RunRecords, EveryKindIsWrittenReadAndCheckedAsItsRowSays) {
  using install::RecordUndo;
  const std::wstring soft = L"SOFTWARE\\NVQ 73xx Software";
  const RecordCase cases[] = {
      {RecordUndo::kTemporary, Data(32, L"C:\\P\\~setup-1-1.tmp"),
       "temp\t32\tC:\\P\\~setup-1-1.tmp", L"file\t32\tC:\\P\\~setup-1-1.tmp"},
      {RecordUndo::kFile, Data(64, L"C:\\W\\a.sys", true), "file\t64\tC:\\W\\a.sys\tkept",
       L"file\t64\tC:\\W\\a.sys"},
      {RecordUndo::kFile, Data(32, L"C:\\P\\a.exe"), "file\t32\tC:\\P\\a.exe\tnew",
       L"file\t32\tC:\\P\\a.exe"},
      {RecordUndo::kFolder, Data(32, L"C:\\P\\"), "folder\t32\tC:\\P\\", L"folder\t32\tC:\\P\\"},
      {RecordUndo::kKey, Data(32, soft), "key\t32\tSOFTWARE\\NVQ 73xx Software\tnew",
       L"key\t32\tHKLM\\SOFTWARE\\NVQ 73xx Software"},
      {RecordUndo::kKey, Data(64, soft, true), "key\t64\tSOFTWARE\\NVQ 73xx Software\tkept",
       L"key\t64\tHKLM\\SOFTWARE\\NVQ 73xx Software"},
      {RecordUndo::kKeyPart, Data(64, soft), "keypart\t64\tSOFTWARE\\NVQ 73xx Software",
       L"key\t64\tHKLM\\SOFTWARE\\NVQ 73xx Software"},
      {RecordUndo::kKeyValue, ValueData(64, soft, L"a\tb%", 4, {1, 0, 0xab, 0}),
       "keyvalue\t64\tSOFTWARE\\NVQ 73xx Software\ta%09b%25\t4\t0100ab00",
       L"key\t64\tHKLM\\SOFTWARE\\NVQ 73xx Software"},
      // A key's default value: its empty name must not make an empty field, which the reader
      // takes for damage.
      {RecordUndo::kKeyValue, ValueData(32, soft, L"", 1, {0x61, 0}),
       "keyvalue\t32\tSOFTWARE\\NVQ 73xx Software\t%00\t1\t6100",
       L"key\t32\tHKLM\\SOFTWARE\\NVQ 73xx Software"},
      {RecordUndo::kKeyValue, ValueData(32, soft, L"Empty", 1, {}),
       "keyvalue\t32\tSOFTWARE\\NVQ 73xx Software\tEmpty\t1\t-",
       L"key\t32\tHKLM\\SOFTWARE\\NVQ 73xx Software"},
      {RecordUndo::kValue, ValueData(32, L"SOFTWARE\\Run", L"App", 1, {0x43, 0}),
       "value\t32\tSOFTWARE\\Run\tApp\t1\t4300", L"value\t32\tHKLM\\SOFTWARE\\Run\tApp"},
      {RecordUndo::kValue, ValueData(32, L"SOFTWARE\\Run", L"App", std::nullopt, {}),
       "value\t32\tSOFTWARE\\Run\tApp\t-\t-", L"value\t32\tHKLM\\SOFTWARE\\Run\tApp"},
      {RecordUndo::kServiceRegistration, Data(0, L"Velmorix"), "service\t-\tVelmorix\tnew",
       L"service\t-\tVelmorix"},
      {RecordUndo::kServiceRegistration, Data(0, L"Velmorix", true),
       "service\t-\tVelmorix\texisted", L"service\t-\tVelmorix"},
      {RecordUndo::kServiceState, Data(0, L"Velmorix", true), "running\t-\tVelmorix\tyes",
       L"service\t-\tVelmorix"},
      {RecordUndo::kServiceState, Data(0, L"Velmorix"), "running\t-\tVelmorix\tno",
       L"service\t-\tVelmorix"},
      {RecordUndo::kKeep, KeepData(L"value\t32\tHKLM\\SOFTWARE\\A\tB"),
       "keep\tvalue\t32\tHKLM\\SOFTWARE\\A\tB", nullptr},
      {RecordUndo::kKeep, KeepData(L"profile\t-\tC:\\U\\"), "keep\tprofile\t-\tC:\\U\\", nullptr},
  };
  for (const RecordCase& row : cases) {
    SCOPED_TRACE(row.line);
    const install::RunRecord written = install::MakeRecord(row.undo, row.data);
    EXPECT_EQ(install::FormatRunRecord(written), std::string(row.line) + "\r\n");

    // As the run journal's reader gives it back.
    const install::RunJournalText text =
        install::ParseRunJournal(std::string(product::kRunJournalHeader) +
                                 "\r\nrun\tr1\tC:\\j\r\n" + install::FormatRunRecord(written));
    EXPECT_EQ(text.damagedLine, 0u) << std::string(text.damage.begin(), text.damage.end());
    ASSERT_EQ(text.records.size(), 1u);
    const install::RunRecord& read = text.records[0];
    const install::RecordKind* kind = nullptr;
    install::RecordData data;
    std::wstring why;
    ASSERT_TRUE(install::ReadRecord(read, kind, data, why)) << std::string(why.begin(), why.end());
    EXPECT_EQ(kind->undo, row.undo);
    EXPECT_EQ(install::MakeRecord(kind->undo, data).fields, written.fields);

    journal::Entry entry;
    const bool hasEntry = install::RecordEntry(read, entry);
    EXPECT_EQ(hasEntry, row.undo != RecordUndo::kKeep);
    if (row.entry != nullptr) {
      EXPECT_EQ(journal::EntryText(entry), row.entry);
    }
  }
}

// A field that is not what its kind holds there refuses the record, and the run journal with it.
TEST(RunRecords, AFieldThatIsNotWhatItsKindHoldsIsRefusedByName) {
  const std::vector<install::RunRecord> wrong = {
      {L"temp", {L"33", L"C:\\a"}},
      {L"file", {L"32", L"C:\\a", L"old"}},
      {L"folder", {L"-", L"C:\\a\\"}},
      {L"key", {L"32", L"SOFTWARE\\A", L"existed"}},
      {L"value", {L"32", L"SOFTWARE\\A", L"%zz", L"1", L"-"}},
      {L"value", {L"32", L"SOFTWARE\\A", L"n", L"one", L"-"}},
      {L"value", {L"32", L"SOFTWARE\\A", L"n", L"1", L"abc"}},
      {L"service", {L"32", L"Velmorix", L"new"}},
      {L"running", {L"-", L"Velmorix", L"new"}},
      {L"keep", {L"registry", L"32", L"HKLM\\SOFTWARE\\A"}},
  };
  for (install::RunRecord record : wrong) {
    record.line = 7;
    std::vector<journal::Entry> kept;
    std::wstring problem;
    EXPECT_FALSE(Transaction::FromRecords({record}, kept, problem))
        << std::string(record.kind.begin(), record.kind.end());
    EXPECT_EQ(problem.find(L"line 7 (" + record.kind + L"): "), 0u)
        << std::string(problem.begin(), problem.end());
    journal::Entry entry;
    EXPECT_FALSE(install::RecordEntry(record, entry));
  }
}

// The run journal of a cut-off run read as far as it can be: a last line without its CR LF is
// the append the run was cut off in; a line that cannot be read ends what is used, and the
// records before it are still undone.
struct RunJournalCase {
  const char* what;
  std::string bytes;
  size_t records;      // read before the end or the damage
  size_t damagedLine;  // 0: none
  bool cutAtEnd;
};

class RunJournalReading : public testing::TestWithParam<RunJournalCase> {};

const std::string kRunHead =
    std::string(product::kRunJournalHeader) +
    "\r\nrun\tr1\tC:\\Program Files\\NVQ 7.1 USB Audio\\InstallJournal.txt\r\n";
const std::string kTwoRecords =
    "folder\t32\tC:\\Program Files\\NVQ 7.1 USB Audio\\\r\n"
    "temp\t32\tC:\\Program Files\\NVQ 7.1 USB Audio\\~setup-1-1.tmp\r\n";

TEST_P(RunJournalReading, ReadsAsFarAsItCan) {
  const install::RunJournalText text = install::ParseRunJournal(GetParam().bytes);
  EXPECT_EQ(text.records.size(), GetParam().records);
  EXPECT_EQ(text.damagedLine, GetParam().damagedLine);
  EXPECT_EQ(text.damage.empty(), GetParam().damagedLine == 0);
  EXPECT_EQ(text.cutAtEnd, GetParam().cutAtEnd);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RunJournalReading,
    testing::Values(
        RunJournalCase{"whole", kRunHead + kTwoRecords, 2, 0, false},
        RunJournalCase{"last append cut", kRunHead + kTwoRecords + "file\t32\tC:\\Prog", 2, 0,
                       true},
        RunJournalCase{"unknown record in the middle",
                       kRunHead + kTwoRecords + "registry\t32\tx\r\n" + kTwoRecords, 2, 5, false},
        RunJournalCase{"wrong number of fields", kRunHead + "folder\t32\r\n" + kTwoRecords, 0, 3,
                       false},
        RunJournalCase{"not UTF-8", kRunHead + kTwoRecords + "temp\t32\tC:\\\xFF\r\n", 2, 5, false},
        RunJournalCase{"LF alone", kRunHead + "folder\t32\tC:\\a\\\n", 0, 3, false},
        RunJournalCase{"empty field", kRunHead + "folder\t32\t\r\n", 0, 3, false},
        RunJournalCase{"a line of 1 MB",
                       kRunHead + "temp\t32\tC:\\" + std::string(1 << 20, 'a') + "\r\n", 0, 3,
                       false},
        RunJournalCase{"another header", "NVQ73xx run journal 9\r\n" + kTwoRecords, 0, 1, false},
        RunJournalCase{"header only", std::string(product::kRunJournalHeader) + "\r\n", 0, 2,
                       false},
        RunJournalCase{"empty", "", 0, 1, false}),
    [](const testing::TestParamInfo<RunJournalCase>& row) {
      std::string name;
      for (const char* c = row.param.what; *c != '\0'; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
      return name;
    });

}  // namespace

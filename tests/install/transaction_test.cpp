// The run's transaction against the prefix's real file system and registry: what a rollback
// brings back, what a commit leaves, and the journal's text.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/handles.h"
#include "base/registry_view.h"
#include "install/transaction.h"
#include "tests/install/install_test_support.h"

namespace {

using install::Transaction;
using install_test::Exists;
using install_test::ReadDword;
using install_test::ReadText;
using install_test::ScratchFolder;
using install_test::WriteText;

void SetDword(const std::wstring& key, const std::wstring& name, DWORD value) {
  RegKey opened;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_WRITE | kSetupSoftwareView,
                      nullptr, opened.Receive(), nullptr) == ERROR_SUCCESS) {
    RegSetValueExW(opened.Get(), name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                   sizeof(value));
  }
}

TEST(Transaction, RollbackBringsBackFilesAndRemovesWhatTheRunCreated) {
  ScratchFolder scratch(L"transaction files");
  const std::wstring old = scratch.Path() + L"old.exe";
  const std::wstring folder = scratch.Path() + L"new folder\\inner\\";
  const std::wstring created = folder + L"new.exe";
  WriteText(old, "old bytes");

  Transaction transaction;
  ASSERT_TRUE(transaction.BeforeFileWrite(old, false));
  WriteText(old, "new bytes");
  transaction.BeforeFolders(folder, false);
  CreateDirectoryW((scratch.Path() + L"new folder").c_str(), nullptr);
  CreateDirectoryW(folder.c_str(), nullptr);
  ASSERT_TRUE(transaction.BeforeFileWrite(created, false));
  WriteText(created, "created");

  transaction.Rollback();
  EXPECT_EQ("old bytes", ReadText(old));
  EXPECT_FALSE(Exists(created));
  EXPECT_FALSE(Exists(scratch.Path() + L"new folder"));
  EXPECT_FALSE(Exists(old + L".nvq-rollback"));
}

TEST(Transaction, RollbackKeepsAFolderThatHoldsSomethingElse) {
  ScratchFolder scratch(L"transaction keep");
  const std::wstring folder = scratch.Path() + L"made\\";
  Transaction transaction;
  transaction.BeforeFolders(folder, false);
  CreateDirectoryW(folder.c_str(), nullptr);
  WriteText(folder + L"user.txt", "the user's");

  transaction.Rollback();
  EXPECT_EQ("the user's", ReadText(folder + L"user.txt"));
}

TEST(Transaction, RollbackRestoresAnOwnedKeyAndASharedValue) {
  const std::wstring owned = L"SOFTWARE\\" + install_test::UniqueName(L"Owned");
  const std::wstring absent = L"SOFTWARE\\" + install_test::UniqueName(L"Absent");
  const std::wstring shared = L"SOFTWARE\\" + install_test::UniqueName(L"Shared");
  SetDword(owned, L"Kept", 1);
  SetDword(owned + L"\\Sub", L"Deep", 2);
  SetDword(shared, L"Other", 3);
  SetDword(shared, L"Ours", 4);

  Transaction transaction;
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

  transaction.Rollback();
  EXPECT_EQ(std::optional<DWORD>(1), ReadDword(owned, L"Kept", kSetupSoftwareView));
  EXPECT_EQ(std::nullopt, ReadDword(owned, L"Added", kSetupSoftwareView));
  EXPECT_EQ(std::optional<DWORD>(2), ReadDword(owned + L"\\Sub", L"Deep", kSetupSoftwareView));
  EXPECT_FALSE(install_test::KeyExists(absent, kSetupSoftwareView));
  EXPECT_EQ(std::optional<DWORD>(4), ReadDword(shared, L"Ours", kSetupSoftwareView));
  EXPECT_EQ(std::nullopt, ReadDword(shared, L"New", kSetupSoftwareView));
  EXPECT_EQ(std::optional<DWORD>(3), ReadDword(shared, L"Other", kSetupSoftwareView));
  for (const std::wstring& key : {owned, absent, shared}) {
    install_test::DeleteKeyTree(key, kSetupSoftwareView);
  }
}

TEST(Transaction, CommitDropsWhatWasKeptAsideAndAddsToTheJournalOnce) {
  ScratchFolder scratch(L"transaction commit");
  const std::wstring file = scratch.Path() + L"app.exe";
  const std::wstring journal = scratch.Path() + L"InstallJournal.txt";
  WriteText(file, "old");
  WriteText(journal, "NVQ73xx install journal 1\r\nfile\t32\tC:\\earlier.exe\r\n"
                     "file\t32\t" + std::string(file.begin(), file.end()) + "\r\n");

  Transaction transaction;
  ASSERT_TRUE(transaction.BeforeFileWrite(file, false));
  WriteText(file, "new");
  journal::Entry language;
  language.kind = journal::Kind::kLanguage;
  language.target = L"Deutsch";
  transaction.Own(language);
  ASSERT_EQ(0, transaction.Commit(journal));

  EXPECT_FALSE(Exists(file + L".nvq-rollback"));
  EXPECT_EQ("new", ReadText(file));
  EXPECT_EQ("NVQ73xx install journal 1\r\nfile\t32\tC:\\earlier.exe\r\nfile\t32\t" +
                std::string(file.begin(), file.end()) + "\r\nlanguage\t-\tDeutsch\r\n",
            ReadText(journal));
}

TEST(Transaction, ACommitThatCannotWriteTheJournalLeavesTheRunToRollBack) {
  ScratchFolder scratch(L"transaction no journal");
  const std::wstring file = scratch.Path() + L"app.exe";
  WriteText(file, "old");
  Transaction transaction;
  ASSERT_TRUE(transaction.BeforeFileWrite(file, false));
  WriteText(file, "new");

  EXPECT_NE(0, transaction.Commit(scratch.Path() + L"no such folder\\InstallJournal.txt"));
  transaction.Rollback();
  EXPECT_EQ("old", ReadText(file));
}

}  // namespace

// The transaction finds what it recorded before by the target as the machine compares it,
// without regard to case: a change recorded again under another spelling of its path or key is
// neither recorded nor undone a second time.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cwctype>
#include <string>
#include <vector>

#include "base/registry_view.h"
#include "install/transaction/run_journal.h"
#include "install/transaction/transaction.h"
#include "tests/install/install_test_support.h"

namespace {

using install::Transaction;
using install_test::ReadText;
using install_test::ScratchFolder;
using install_test::WriteText;

std::wstring Upper(std::wstring text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](wchar_t c) { return static_cast<wchar_t>(std::towupper(c)); });
  return text;
}

// The second write keeps nothing aside: what is at the path then is this run's own file, and a
// copy of it kept aside would be "put back" over the first copy by the rollback.
TEST(TransactionIndex, AFileWrittenAgainUnderAnotherCaseIsKeptAsideAndPutBackOnce) {
  ScratchFolder scratch(L"transaction index file");
  const std::wstring path = scratch.Path() + L"Data\\Old.bin";
  CreateDirectoryW((scratch.Path() + L"Data").c_str(), nullptr);
  WriteText(path, "old bytes");
  Transaction transaction;
  ASSERT_TRUE(transaction.BeforeFileWrite(path, false));
  EXPECT_FALSE(transaction.TakeRecords().empty());
  WriteText(path, "first new bytes");
  const std::wstring again = Upper(path);
  ASSERT_NE(again, path);
  ASSERT_TRUE(transaction.BeforeFileWrite(again, false));
  WriteText(again, "second new bytes");

  EXPECT_EQ(transaction.Entries().size(), 1u);
  EXPECT_TRUE(transaction.TakeRecords().empty());
  EXPECT_EQ("old bytes", ReadText(path + install::kKeptAsideSuffix));

  EXPECT_EQ(install::Undone::kAll, transaction.Rollback());
  EXPECT_EQ("old bytes", ReadText(path));
  EXPECT_FALSE(install_test::Exists(path + install::kKeptAsideSuffix));
}

void RecordFile(Transaction& transaction, const std::wstring& path) {
  transaction.BeforeFileWrite(path, false);
}
void RecordFolders(Transaction& transaction, const std::wstring& path) {
  transaction.BeforeFolders(path, false);
}
void RecordKey(Transaction& transaction, const std::wstring& key) {
  transaction.BeforeKeyChange(key, kSetupSoftwareView);
}
void RecordValue(Transaction& transaction, const std::wstring& key) {
  transaction.BeforeValueChange(key, kSetupSoftwareView, L"Name");
}

// Each kind of change recorded twice, the second time with its target in upper case.
struct TwiceCase {
  const char* what;
  void (*record)(Transaction& transaction, const std::wstring& target);
  std::wstring target;  // a scratch path below the scratch folder, or a key below HKLM
  bool inScratch;
};

class RecordedTwice : public testing::TestWithParam<TwiceCase> {};

TEST_P(RecordedTwice, IsOneEntryAndOneUndo) {
  ScratchFolder scratch(L"transaction index twice");
  const TwiceCase& row = GetParam();
  const std::wstring target = row.inScratch ? scratch.Path() + row.target : row.target;
  Transaction transaction;
  row.record(transaction, target);
  ASSERT_FALSE(transaction.TakeRecords().empty());
  row.record(transaction, Upper(target));
  EXPECT_EQ(transaction.Entries().size(), 1u);
  EXPECT_TRUE(transaction.TakeRecords().empty());
  EXPECT_EQ(install::Undone::kAll, transaction.Rollback());
}

INSTANTIATE_TEST_SUITE_P(
    Table, RecordedTwice,
    testing::Values(TwiceCase{"NewFile", RecordFile, L"new.bin", true},
                    TwiceCase{"Folder", RecordFolders, L"made\\", true},
                    TwiceCase{"Key", RecordKey, L"SOFTWARE\\NvqTransactionIndexKey", false},
                    TwiceCase{"Value", RecordValue, L"SOFTWARE\\NvqTransactionIndexValue", false}),
    [](const testing::TestParamInfo<TwiceCase>& row) { return std::string(row.param.what); });

}  // namespace

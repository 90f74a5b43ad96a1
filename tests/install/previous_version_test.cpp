// What an upgrade takes off of the earlier version: what its journal lists and this run did not
// install, inside the install folder or in keys, and nothing this run now owns.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/handles.h"
#include "base/registry_view.h"
#include "install/distribution/integrity.h"
#include "install/steps/previous_version.h"
#include "install/transaction/recorder.h"
#include "install/transaction/transaction.h"
#include "system/machine_facts.h"
#include "tests/install/install_test_support.h"

namespace {

using install_test::Exists;
using install_test::KeyExists;
using install_test::ReadString;
using install_test::ReadText;
using install_test::ScratchFolder;
using install_test::WriteText;
using journal::Entry;
using journal::Kind;

// The folder ends in a backslash, so the rows below form a path inside it by appending the name
// alone.
const std::wstring kFolder = L"C:\\Program Files (x86)\\NVQ 7.1 USB Audio\\";
const std::wstring kSoftware = L"SOFTWARE\\NVQ 73xx Software";
const std::wstring kRun = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";

Entry File(const std::wstring& path) { return install::FileEntry(path, false); }

TEST(EarlierLeftovers, OnlyWhatThisRunDidNotInstallInItsOwnPlaces) {
  struct Case {
    const char* what;
    Entry earlier;
    bool takenOff;
  };
  // Stands for what this run wrote. Both the key and the value are in the 32-bit view, which
  // matters for the row that names the same key in the 64-bit view.
  const std::vector<Entry> installed = {
      File(kFolder + L"NvqAudioCenter.exe"),
      install::KeyEntry(kSoftware, KEY_WOW64_32KEY),
      install::ValueEntry(kRun, KEY_WOW64_32KEY, L"NvqAudioCenter"),
      install::FolderEntry(kFolder, false),
  };
  // The rows pin down the rules. Names match whatever their case, a registry view is part of a
  // key's identity, and a key written by this run also covers its subkeys. A file counts only
  // inside the install folder. A Run value, a folder, a service and a profile stay even though
  // this run did not install them.
  const Case cases[] = {
      {"a file this run wrote again", File(kFolder + L"NvqAudioCenter.exe"), false},
      {"the same file named in other case", File(kFolder + L"NVQAUDIOCENTER.EXE"), false},
      {"a file only the earlier version shipped", File(kFolder + L"Skin\\Old.bmp"), true},
      {"a file outside the install folder", File(L"C:\\Windows\\System32\\Velmorix.exe"), false},
      {"a shortcut on the desktop", File(L"C:\\users\\Public\\Desktop\\NVQ.lnk"), false},
      {"a key of the earlier version",
       install::KeyEntry(L"SOFTWARE\\Microsoft\\Active Setup\\Installed Components\\X",
                         KEY_WOW64_32KEY),
       true},
      {"a subkey of a key this run wrote whole",
       install::KeyEntry(kSoftware + L"\\EncValueMap", KEY_WOW64_32KEY), false},
      {"the same key in the other view", install::KeyEntry(kSoftware, KEY_WOW64_64KEY), true},
      {"another Run value", install::ValueEntry(kRun, KEY_WOW64_32KEY, L"OldApp"), false},
      {"the folder", install::FolderEntry(kFolder + L"Old\\", false), false},
      {"the service", install::NamedEntry(Kind::kService, L"Velmorix"), false},
      {"the profile copy", install::NamedEntry(Kind::kProfile, L"C:\\users\\u\\NVQ\\"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each earlier entry goes in alone, so the result holds one entry or none and its size is the
    // whole answer.
    const std::vector<Entry> leftovers = install::EarlierLeftovers({c.earlier}, installed, kFolder);
    EXPECT_EQ(leftovers.size(), c.takenOff ? 1u : 0u);
  }
}

TEST(EarlierLeftovers, NewestFirst) {
  // Nothing is installed here, so both files remain, and the journal order a, b must come back as
  // b, a.
  const std::vector<Entry> leftovers =
      install::EarlierLeftovers({File(kFolder + L"a.txt"), File(kFolder + L"b.txt")}, {}, kFolder);
  // Fatal, because the lines below index both entries.
  ASSERT_EQ(leftovers.size(), 2u);
  EXPECT_EQ(leftovers[0].target, kFolder + L"b.txt");
  EXPECT_EQ(leftovers[1].target, kFolder + L"a.txt");
}

// A file and a key of the earlier version, as a real upgrade finds them in the prefix.
class RemoveEarlierTest : public testing::Test {
 protected:
  void SetUp() override {
    WriteText(file_, "earlier bytes");
    RegKey key;
    // A fatal failure in SetUp keeps the test body from running without its key.
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key_.c_str(), 0, nullptr, 0,
                              KEY_WRITE | kSetupSoftwareView, nullptr, key.Receive(), nullptr),
              ERROR_SUCCESS);
    const wchar_t data[] = L"earlier";
    // The size is in bytes and includes the terminating null that REG_SZ data needs: 8 characters
    // of 2 bytes, 16 in all.
    RegSetValueExW(key.Get(), L"StubPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(data),
                   sizeof(data));
  }
  // Needed after a rollback test in particular, which ends with the key back in the registry.
  void TearDown() override { install_test::DeleteKeyTree(key_, kSetupSoftwareView); }

  // The order of the members matters: the file's path is built from the scratch folder, and the
  // recorder is constructed from the facts and the seal declared before it.
  ScratchFolder scratch_{L"earlier version"};
  const std::wstring file_ = scratch_.Path() + L"Old.bmp";
  const std::wstring key_ = L"SOFTWARE\\" + install_test::UniqueName(L"earlier");
  const MachineFacts facts_{};
  const install::SealedContent unsealed_;
  install::Recorder recorder_{facts_, unsealed_};
};

TEST_F(RemoveEarlierTest, TakenOffInsideTheRunAndPutBackByItsRollback) {
  ASSERT_TRUE(recorder_.RemoveEarlier(install::FileEntry(file_, false)));
  ASSERT_TRUE(recorder_.RemoveEarlier(install::KeyEntry(key_, kSetupSoftwareView)));
  // The removal takes effect at once, not at the commit, so both are gone while the run can still
  // be rolled back.
  EXPECT_FALSE(Exists(file_));
  EXPECT_FALSE(KeyExists(key_, kSetupSoftwareView));

  recorder_.Rollback();
  EXPECT_EQ("earlier bytes", ReadText(file_));
  EXPECT_EQ(std::optional<std::wstring>(L"earlier"),
            ReadString(key_, L"StubPath", kSetupSoftwareView));
  // Putting the file back must leave no copy with the rollback suffix beside it.
  EXPECT_FALSE(Exists(file_ + L".nvq-rollback"));
}

TEST_F(RemoveEarlierTest, TheCommittedJournalLeavesOutWhatWasTakenOffAndKeepsTheRest) {
  const std::wstring journal = scratch_.Path() + L"InstallJournal.txt";
  const std::wstring kept = scratch_.Path() + L"Kept.dll";
  const std::string folder(scratch_.Path().begin(), scratch_.Path().end());
  WriteText(kept, "kept");
  // The journal names the file as OLD.BMP while the fixture made Old.bmp, so its line is dropped
  // only if paths are compared without regard to case.
  WriteText(journal, "NVQ73xx install journal 1\r\nfile\t32\t" + folder + "Kept.dll\r\n" +
                         "file\t32\t" + folder + "OLD.BMP\r\n");
  // Begin is given the earlier version's journal while it is still on disk, and Commit later gets
  // the same path.
  ASSERT_TRUE(recorder_.Begin(journal));
  ASSERT_TRUE(recorder_.RemoveEarlier(install::FileEntry(file_, false)));
  ASSERT_EQ(recorder_.Commit(journal), 0);

  const std::string text = ReadText(journal);
  // This run never recorded Kept.dll, so its line can only have come over from the earlier
  // journal.
  EXPECT_NE(text.find("Kept.dll"), std::string::npos) << text;
  // The search is case-sensitive, so both spellings are looked for: the journal's and the one
  // passed to RemoveEarlier.
  EXPECT_EQ(text.find("Old.bmp"), std::string::npos) << text;
  EXPECT_EQ(text.find("OLD.BMP"), std::string::npos) << text;
  EXPECT_FALSE(Exists(file_));
  // Once committed there is nothing to roll back to, so the set-aside copy must be gone as well.
  EXPECT_FALSE(Exists(file_ + L".nvq-rollback"));
}

}  // namespace

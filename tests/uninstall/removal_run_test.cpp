// The uninstaller's removal run on a scratch install folder and on keys of the setup's names:
// what it removes, what it keeps and says so, what waits for the next restart, and a second
// run that finds nothing to do.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/handles.h"
#include "install/journal/journal_file.h"
#include "uninstall/removal_run.h"
#include "system/removal.h"
#include "tests/support/scratch_files.h"

namespace {

using journal::Entry;
using journal::Kind;
using test_files::Exists;

class Notes : public RemovalObserver {
 public:
  void Progress(int percent) override { last = percent; }
  void Note(const std::wstring& line) override { lines.push_back(line); }
  int last = -1;
  std::vector<std::wstring> lines;
};

Entry Make(Kind kind, int view, const std::wstring& target, const std::wstring& valueName = L"") {
  Entry entry;
  entry.kind = kind;
  entry.view = view;
  entry.target = target;
  entry.valueName = valueName;
  return entry;
}

class RemovalRun : public testing::Test {
 protected:
  void SetUp() override {
    settings_.installFolder = inst_;
    settings_.uninstallerPath = inst_ + L"NvqUninstall.exe";
    settings_.journalPath = inst_ + L"InstallJournal.txt";
    CreateDirectoryW(inst_.c_str(), nullptr);
    CreateDirectoryW((inst_ + L"Skin\\").c_str(), nullptr);
    for (const wchar_t* name :
         {L"NvqUninstall.exe", L"InstallJournal.txt", L"bee.wav", L"Skin\\Background.png"}) {
      test_files::WriteText(inst_ + name, "x");
    }
    // As the setup records them: the folders before what they hold.
    entries_ = {Make(Kind::kFolder, 32, inst_), Make(Kind::kFile, 32, settings_.uninstallerPath),
                Make(Kind::kFile, 32, inst_ + L"bee.wav"),
                Make(Kind::kFolder, 32, inst_ + L"Skin\\"),
                Make(Kind::kFile, 32, inst_ + L"Skin\\Background.png")};
  }

  test_files::ScratchFolder scratch_{L"uninstall run"};
  const std::wstring inst_ = scratch_.Path() + L"NVQ 7.1 USB Audio\\";
  RemovalSettings settings_;
  std::vector<Entry> entries_;
  Notes notes_;
};

TEST_F(RemovalRun, RemovesEverythingAndLeavesTheFolderToTheEndOfTheFirstProcess) {
  const RemovalOutcome outcome = RemoveEntries(entries_, settings_, notes_);
  EXPECT_EQ(outcome.removed, 3u);  // two files and the Skin folder
  EXPECT_EQ(outcome.failed, 0u);
  EXPECT_TRUE(outcome.kept.empty());
  EXPECT_EQ(notes_.last, 100);
  EXPECT_FALSE(Exists(inst_ + L"Skin"));
  EXPECT_FALSE(Exists(settings_.journalPath));
  // The running uninstaller and its folder go after the first process has ended.
  EXPECT_TRUE(Exists(settings_.uninstallerPath));
  ASSERT_EQ(outcome.foldersAfterExit, std::vector<std::wstring>{inst_});
  RemoveAfterExit(outcome, settings_, notes_);
  EXPECT_FALSE(Exists(inst_));
}

TEST_F(RemovalRun, KeepsWhatTheUserMadeAndTheFoldersOnItsWay) {
  test_files::WriteText(inst_ + L"Skin\\mine.png", "user");
  const RemovalOutcome outcome = RemoveEntries(entries_, settings_, notes_);
  EXPECT_EQ(outcome.failed, 0u);
  EXPECT_TRUE(Exists(inst_ + L"Skin\\mine.png"));
  EXPECT_FALSE(Exists(inst_ + L"Skin\\Background.png"));
  EXPECT_FALSE(Exists(inst_ + L"bee.wav"));
  EXPECT_TRUE(outcome.foldersAfterExit.empty());
  // The file, not the folders that hold it: they are kept because of it.
  EXPECT_EQ(outcome.kept, std::vector<std::wstring>{inst_ + L"Skin\\mine.png"});
  const bool said =
      std::any_of(notes_.lines.begin(), notes_.lines.end(), [&](const std::wstring& line) {
        return line.find(inst_ + L"Skin\\mine.png") != std::wstring::npos;
      });
  EXPECT_TRUE(said);
}

TEST_F(RemovalRun, FileInUseGoesAtTheNextRestartWithItsFolder) {
  FileHandle held(CreateFileW((inst_ + L"Skin\\Background.png").c_str(), GENERIC_READ, 0, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(held);
  const RemovalOutcome outcome = RemoveEntries(entries_, settings_, notes_);
  EXPECT_EQ(outcome.failed, 0u);
  // The file, the Skin folder, and the install folder, which holds only them and the uninstaller.
  EXPECT_EQ(outcome.atRestart, 3u);
  EXPECT_TRUE(outcome.kept.empty());
  held.Reset();

  RegKey manager;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE,
                          L"SYSTEM\\CurrentControlSet\\Control\\Session Manager", 0,
                          KEY_QUERY_VALUE, manager.Receive()),
            ERROR_SUCCESS);
  DWORD bytes = 0;
  ASSERT_EQ(RegQueryValueExW(manager.Get(), L"PendingFileRenameOperations", nullptr, nullptr,
                             nullptr, &bytes),
            ERROR_SUCCESS);
  std::vector<wchar_t> pending(bytes / sizeof(wchar_t) + 1, L'\0');
  RegQueryValueExW(manager.Get(), L"PendingFileRenameOperations", nullptr, nullptr,
                   reinterpret_cast<BYTE*>(pending.data()), &bytes);
  const std::wstring all(pending.begin(), pending.end());
  EXPECT_NE(all.find(inst_ + L"Skin\\Background.png"), std::wstring::npos);
  EXPECT_NE(all.find(inst_ + L"Skin"), std::wstring::npos);
}

bool KeyExists(REGSAM view, const std::wstring& path) {
  RegKey key;
  return RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | view, key.Receive()) ==
         ERROR_SUCCESS;
}

// A key of the same path in both views and a value in the 32-bit Run key; removed again
// whatever the test's outcome.
class RemovalRunRegistry : public testing::Test {
 protected:
  void TearDown() override {
    static_cast<void>(DeleteRegistryKeyTree(KEY_WOW64_32KEY, kKey));
    static_cast<void>(DeleteRegistryKeyTree(KEY_WOW64_64KEY, kKey));
    static_cast<void>(DeleteRegistryValue(KEY_WOW64_32KEY, kRun, kRunValue));
  }
  const std::wstring kKey = L"SOFTWARE\\NvqUninstallRunTest";
  const std::wstring kRun = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
  const std::wstring kRunValue = L"NvqUninstallRunTest";
};

// The entry names the 32-bit view: the key of the same path in the 64-bit view is another key
// and stays.
TEST_F(RemovalRunRegistry, RemovesKeysAndValuesInTheirViewAndASecondRunFindsNothing) {
  const DWORD data = 1;
  for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY}) {
    RegKey created;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, (kKey + L"\\Sub").c_str(), 0, nullptr, 0,
                              KEY_ALL_ACCESS | view, nullptr, created.Receive(), nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(created.Get(), L"Level", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data),
                   sizeof(data));
  }
  RegKey runKey;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kRun.c_str(), 0, nullptr, 0,
                            KEY_ALL_ACCESS | KEY_WOW64_32KEY, nullptr, runKey.Receive(), nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(runKey.Get(), kRunValue.c_str(), 0, REG_DWORD,
                 reinterpret_cast<const BYTE*>(&data), sizeof(data));

  const std::vector<Entry> entries = {Make(Kind::kKey, 32, L"HKLM\\" + kKey),
                                      Make(Kind::kValue, 32, L"HKLM\\" + kRun, kRunValue)};
  RemovalSettings settings;
  settings.installFolder = L"C:\\nowhere\\";
  settings.uninstallerPath = L"C:\\nowhere\\NvqUninstall.exe";
  settings.journalPath = L"C:\\nowhere\\InstallJournal.txt";
  Notes notes;
  const RemovalOutcome first = RemoveEntries(entries, settings, notes);
  EXPECT_EQ(first.removed, 2u);
  EXPECT_EQ(first.failed, 0u);
  EXPECT_FALSE(KeyExists(KEY_WOW64_32KEY, kKey));
  EXPECT_EQ(RegQueryValueExW(runKey.Get(), kRunValue.c_str(), nullptr, nullptr, nullptr, nullptr),
            ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(KeyExists(KEY_WOW64_64KEY, kKey + L"\\Sub"));

  const RemovalOutcome second = RemoveEntries(entries, settings, notes);
  EXPECT_TRUE(second.NothingDone());
}

}  // namespace

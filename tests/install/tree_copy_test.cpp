// A tree copy of several batches through the recorder, against the prefix's file system: every
// file arrives whole under its name, none is left under a temporary name, each is recorded once,
// and the rollback takes the whole tree off again.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "install/distribution/integrity.h"
#include "install/transaction/recorder.h"
#include "system/machine_facts.h"
#include "system/sha256.h"
#include "tests/install/install_test_support.h"

namespace {

using install_test::Exists;
using install_test::ReadText;
using install_test::ScratchFolder;
using install_test::WriteText;

// More than two batches of a folder's files, the last one short.
constexpr int kFiles = 150;

std::string Content(int index) {
  return "file " + std::to_string(index) + std::string(static_cast<size_t>(index) * 37, 'x');
}

size_t Count(const std::wstring& pattern) {
  size_t found = 0;
  WIN32_FIND_DATAW entry{};
  HANDLE search = FindFirstFileW(pattern.c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return 0;
  do {
    ++found;
  } while (FindNextFileW(search, &entry));
  FindClose(search);
  return found;
}

TEST(TreeCopy, EveryFileOfSeveralBatchesArrivesWholeOnceAndTheRollbackTakesTheTreeOff) {
  ScratchFolder scratch(L"tree copy");
  const std::wstring distribution = scratch.Path() + L"dist\\";
  CreateDirectoryW(distribution.c_str(), nullptr);
  CreateDirectoryW((distribution + L"Skin").c_str(), nullptr);
  std::vector<install::SealedFile> sealed;
  for (int index = 0; index < kFiles; ++index) {
    const std::wstring name = L"Skin\\f" + std::to_wstring(index) + L".bin";
    const std::string bytes = Content(index);
    WriteText(distribution + name, bytes);
    install::SealedFile file{name, bytes.size(), {}};
    ASSERT_TRUE(Sha256().Of(bytes.data(), bytes.size(), file.digest).Succeeded());
    sealed.push_back(file);
  }
  const install::SealedContent seal(distribution, sealed);
  const MachineFacts machine = ReadMachineFacts();
  install::Recorder recorder(machine, seal);
  // The install folder is there, as when STEP5 runs.
  const std::wstring install = scratch.Path() + L"App\\";
  CreateDirectoryW(install.c_str(), nullptr);

  ASSERT_EQ(recorder.CopyTree(distribution + L"Skin", install), 0);

  for (int index = 0; index < kFiles; ++index) {
    EXPECT_EQ(ReadText(install + L"Skin\\f" + std::to_wstring(index) + L".bin"), Content(index))
        << index;
  }
  EXPECT_EQ(Count(install + L"Skin\\*.bin"), static_cast<size_t>(kFiles));
  EXPECT_EQ(Count(install + L"Skin\\*.tmp"), 0u);
  size_t files = 0;
  for (const journal::Entry& entry : recorder.Installed()) {
    files += entry.kind == journal::Kind::kFile;
  }
  EXPECT_EQ(files, static_cast<size_t>(kFiles));

  EXPECT_EQ(recorder.Rollback(), install::Undone::kAll);
  EXPECT_FALSE(Exists(install + L"Skin"));
  EXPECT_TRUE(Exists(install));
}

}  // namespace

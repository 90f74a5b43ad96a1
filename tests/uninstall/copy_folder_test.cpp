// The folder the uninstaller's copy runs from, made in a scratch folder of Wine's file system:
// always a new folder of a random name, and while it is held neither it nor the copy in it can
// be renamed, written over or deleted. (Wine keeps no access list on its files: the
// administrators-only list is not readable here.)
#include <windows.h>

#include <gtest/gtest.h>

#include <cwctype>
#include <string>
#include <vector>

#include "uninstall/copy_folder.h"
#include "tests/support/scratch_files.h"

namespace {

bool IsCopyFolderName(const std::wstring& name) {
  const std::wstring prefix = kCopyFolderPrefix;
  if (name.size() != prefix.size() + 32 || name.compare(0, prefix.size(), prefix) != 0) {
    return false;
  }
  for (size_t i = prefix.size(); i < name.size(); ++i) {
    if (!std::iswxdigit(name[i])) return false;
  }
  return true;
}

std::wstring LastName(const std::wstring& folder) {
  const std::wstring trimmed = folder.substr(0, folder.size() - 1);
  return trimmed.substr(trimmed.find_last_of(L'\\') + 1);
}

class CopyFolderTest : public testing::Test {
 protected:
  test_files::ScratchFolder scratch_{L"copy folder"};
  const CopyFolderPlace place_{scratch_.Path(), false};
  const std::vector<char> program_ = std::vector<char>(70000, 'M');
};

TEST_F(CopyFolderTest, EachRunMakesANewFolderOfARandomName) {
  CopyFolder first;
  CopyFolder second;
  ASSERT_TRUE(first.Create(place_));
  ASSERT_TRUE(second.Create(place_));
  EXPECT_NE(first.Path(), second.Path());
  for (const CopyFolder* folder : {&first, &second}) {
    EXPECT_EQ(folder->Path().rfind(scratch_.Path(), 0), 0u) << folder->Path();
    EXPECT_TRUE(IsCopyFolderName(LastName(folder->Path()))) << folder->Path();
    EXPECT_TRUE(test_files::Exists(folder->Path()));
    // The copy schedules this folder for removal; a program elsewhere has no such folder.
    EXPECT_EQ(CopyFolderOf(folder->ProgramPath()) + L"\\", folder->Path());
  }
  EXPECT_EQ(CopyFolderOf(scratch_.Path() + L"NvqUninstall.exe"), L"");
  EXPECT_EQ(CopyFolderOf(scratch_.Path() + L"Other\\NvqUninstall.exe"), L"");
}

TEST_F(CopyFolderTest, TheHeldCopyCannotBeReplacedRenamedOrDeleted) {
  CopyFolder folder;
  ASSERT_TRUE(folder.Create(place_));
  ASSERT_TRUE(folder.PlaceProgram(program_));
  const std::wstring copy = folder.ProgramPath();
  EXPECT_EQ(test_files::ReadText(copy), std::string(program_.begin(), program_.end()));

  const FileHandle writer(CreateFileW(copy.c_str(), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  EXPECT_FALSE(writer.Valid());
  EXPECT_FALSE(DeleteFileW(copy.c_str()));
  EXPECT_FALSE(MoveFileW(copy.c_str(), (scratch_.Path() + L"moved.exe").c_str()));
  const std::wstring path = folder.Path().substr(0, folder.Path().size() - 1);
  EXPECT_FALSE(MoveFileW(path.c_str(), (scratch_.Path() + L"moved").c_str()));
  // Placed once: a second copy never goes over the first.
  EXPECT_FALSE(folder.PlaceProgram(std::vector<char>(10, 'X')));
  EXPECT_EQ(test_files::ReadText(copy).size(), program_.size());
}

}  // namespace

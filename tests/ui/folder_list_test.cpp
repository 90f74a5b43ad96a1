#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "ui/folder_list.h"

namespace {

// A language root with sub-folders in mixed case, a file and a nested folder, removed again at
// the end.
class FolderListTest : public testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    base_ = std::wstring(temp) + L"ui_folder_list_test";
    root_ = base_ + L"\\Language";
    for (const std::wstring& folder : Folders()) CreateDirectoryW(folder.c_str(), nullptr);
    HANDLE file = CreateFileW((root_ + L"\\Aaa.txt").c_str(), GENERIC_WRITE, 0, nullptr,
                              CREATE_ALWAYS, 0, nullptr);
    CloseHandle(file);
  }

  void TearDown() override {
    DeleteFileW((root_ + L"\\Aaa.txt").c_str());
    const std::vector<std::wstring> folders = Folders();
    for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) {
      RemoveDirectoryW(folder->c_str());
    }
  }

  std::vector<std::wstring> Folders() const {
    return {base_,
            root_,
            root_ + L"\\zeta",
            root_ + L"\\English",
            root_ + L"\\chinese",
            root_ + L"\\Deutsch",
            root_ + L"\\English\\1920x1080"};
  }

  std::wstring base_;
  std::wstring root_;
};

TEST_F(FolderListTest, DriveParentsFolderThenSubfoldersByName) {
  for (const std::wstring& given : {root_, root_ + L"\\"}) {
    const ui::FolderList list = ui::ListFolderTree(given);
    ASSERT_GE(list.firstSubfolder, 3u);
    ASSERT_EQ(list.paths.size(), list.firstSubfolder + 4);
    EXPECT_EQ(list.paths[0].size(), 3u);  // "C:\"
    EXPECT_EQ(list.paths[0].back(), L'\\');
    EXPECT_EQ(list.paths[list.firstSubfolder - 2], base_);
    EXPECT_EQ(list.paths[list.firstSubfolder - 1], root_);
    for (size_t i = 1; i + 1 < list.firstSubfolder; ++i) {
      // Each entry on the way down is the next one's parent.
      EXPECT_EQ(list.paths[i + 1].rfind(list.paths[i] + L"\\", 0), 0u) << list.paths[i];
    }
    const std::vector<std::wstring> subfolders(list.paths.begin() + list.firstSubfolder,
                                               list.paths.end());
    EXPECT_EQ(subfolders, (std::vector<std::wstring>{root_ + L"\\chinese", root_ + L"\\Deutsch",
                                                     root_ + L"\\English",
                                                     root_ + L"\\zeta"}));
  }
}

TEST_F(FolderListTest, MissingFolderListsOnlyTheWayDown) {
  const ui::FolderList list = ui::ListFolderTree(root_ + L"\\missing");
  ASSERT_FALSE(list.paths.empty());
  EXPECT_EQ(list.paths.size(), list.firstSubfolder);
  EXPECT_EQ(list.paths.back(), root_ + L"\\missing");
}

}  // namespace

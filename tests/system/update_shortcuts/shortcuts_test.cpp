#include "system/shortcuts.h"

#include <windows.h>
#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/handles.h"

namespace {

std::wstring SpecialFolder(int csidl) {
  wchar_t folder[MAX_PATH] = {};
  if (!SHGetSpecialFolderPathW(nullptr, folder, csidl, FALSE)) return std::wstring();
  return folder;
}

bool Exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The target stored in a link file, read back through the shell; empty when it does not load.
std::wstring LinkTarget(const std::wstring& linkPath) {
  ComApartment com = InitializeComApartment();
  ComPtr<IShellLinkW> link;
  ComPtr<IPersistFile> file;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(link.Receive()))) ||
      FAILED(
          link.Get()->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(file.Receive()))) ||
      FAILED(file.Get()->Load(linkPath.c_str(), STGM_READ))) {
    return std::wstring();
  }
  wchar_t target[MAX_PATH] = {};
  if (FAILED(link.Get()->GetPath(target, MAX_PATH, nullptr, SLGP_RAWPATH))) return std::wstring();
  return target;
}

// Names unique to this test program; every file and folder made under them is removed after
// each test, innermost first.
class Shortcuts : public testing::Test {
 protected:
  void SetUp() override {
    const std::wstring id = std::to_wstring(GetCurrentProcessId());
    folder_ = L"NVQ Shortcut Test " + id;
    upper_ = L"NVQ Shortcut Upper " + id;
    name_ = L"NVQ Link " + id;
    programs_ = SpecialFolder(CSIDL_COMMON_PROGRAMS);
    desktop_ = SpecialFolder(CSIDL_DESKTOPDIRECTORY);
    ASSERT_FALSE(programs_.empty());
    ASSERT_FALSE(desktop_.empty());
  }

  void TearDown() override {
    for (const std::wstring& file :
         {programs_ + L"\\" + folder_ + L"\\" + name_ + L".lnk",
          programs_ + L"\\" + folder_ + L"\\" + name_ + L".lnk.lnk",
          programs_ + L"\\" + upper_ + L"\\" + folder_ + L"\\" + name_ + L".lnk",
          desktop_ + L"\\" + name_ + L".lnk"}) {
      DeleteFileW(file.c_str());
    }
    for (const std::wstring& folder :
         {programs_ + L"\\" + folder_, programs_ + L"\\" + upper_ + L"\\" + folder_,
          programs_ + L"\\" + upper_}) {
      RemoveDirectoryW(folder.c_str());
    }
  }

  std::wstring folder_, upper_, name_, programs_, desktop_;
  const std::wstring target_ = L"C:\\Program Files (x86)\\NVQ\\NvqAudio.exe";
  const std::wstring otherTarget_ = L"C:\\Program Files (x86)\\NVQ\\NvqUninstall.exe";
};

TEST_F(Shortcuts, StartMenuLinkLiesInTheAllUsersProgramsFolder) {
  CreateStartMenuShortcut(folder_, target_, name_);
  const std::wstring link = programs_ + L"\\" + folder_ + L"\\" + name_ + L".lnk";
  EXPECT_EQ(LinkTarget(link), target_);
  EXPECT_FALSE(Exists(SpecialFolder(CSIDL_PROGRAMS) + L"\\" + folder_));
}

TEST_F(Shortcuts, NestedLinkLiesUnderTheUpperFolderWhenOneIsNamed) {
  CreateNestedStartMenuShortcut(folder_, target_, name_, upper_);
  EXPECT_EQ(LinkTarget(programs_ + L"\\" + upper_ + L"\\" + folder_ + L"\\" + name_ + L".lnk"),
            target_);
  EXPECT_FALSE(Exists(programs_ + L"\\" + folder_));
}

TEST_F(Shortcuts, NestedLinkWithoutUpperFolderIsThePlainOne) {
  CreateNestedStartMenuShortcut(folder_, target_, name_, L"");
  EXPECT_EQ(LinkTarget(programs_ + L"\\" + folder_ + L"\\" + name_ + L".lnk"), target_);
}

TEST_F(Shortcuts, SecondCallRewritesTheOneLinkWithItsTarget) {
  CreateStartMenuShortcut(folder_, target_, name_);
  CreateStartMenuShortcut(folder_, otherTarget_, name_);
  EXPECT_EQ(LinkTarget(programs_ + L"\\" + folder_ + L"\\" + name_ + L".lnk"), otherTarget_);

  WIN32_FIND_DATAW found{};
  FindHandle find(FindFirstFileW((programs_ + L"\\" + folder_ + L"\\*.lnk").c_str(), &found));
  ASSERT_TRUE(find);
  int links = 1;
  while (FindNextFileW(find.Get(), &found)) ++links;
  EXPECT_EQ(links, 1);
}

TEST_F(Shortcuts, ExtensionIsAddedEvenWhenTheNameCarriesIt) {
  CreateStartMenuShortcut(folder_, target_, name_ + L".lnk");
  EXPECT_EQ(LinkTarget(programs_ + L"\\" + folder_ + L"\\" + name_ + L".lnk.lnk"), target_);
}

TEST_F(Shortcuts, DesktopLinkGoesToTheUsersOwnDesktop) {
  CreateDesktopShortcut(target_, name_);
  EXPECT_EQ(LinkTarget(desktop_ + L"\\" + name_ + L".lnk"), target_);
  const std::wstring common = SpecialFolder(CSIDL_COMMON_DESKTOPDIRECTORY);
  EXPECT_NE(common, desktop_);
  EXPECT_FALSE(Exists(common + L"\\" + name_ + L".lnk"));
  // The prefix's desktop is a folder of its own, not a link into the Linux home folder.
  EXPECT_EQ(GetFileAttributesW(desktop_.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
}

TEST_F(Shortcuts, PathTooLongForTheShellGivesNoLinkAndNoFolder) {
  const std::wstring longName(MAX_PATH, L'n');
  CreateStartMenuShortcut(folder_, target_, longName);
  CreateNestedStartMenuShortcut(folder_, target_, name_, longName);
  CreateDesktopShortcut(target_, longName);
  EXPECT_FALSE(Exists(programs_ + L"\\" + folder_));
  EXPECT_FALSE(Exists(programs_ + L"\\" + longName));
}

TEST_F(Shortcuts, NamesThatLeaveTheirFolderGiveNoLink) {
  const std::wstring escapes[] = {L"..\\" + name_, L"sub/" + name_, L"C:" + name_, L".."};
  for (const std::wstring& escape : escapes) {
    CreateStartMenuShortcut(folder_, target_, escape);
    CreateStartMenuShortcut(escape, target_, name_);
    CreateNestedStartMenuShortcut(folder_, target_, name_, escape);
    CreateDesktopShortcut(target_, escape);
  }
  EXPECT_FALSE(Exists(programs_ + L"\\" + folder_));
  EXPECT_FALSE(Exists(programs_ + L"\\" + name_ + L".lnk"));
  EXPECT_FALSE(Exists(programs_ + L"\\" + folder_ + L"\\" + name_ + L".lnk"));
  EXPECT_FALSE(Exists(programs_ + L"\\" + L".lnk"));
  EXPECT_FALSE(Exists(programs_ + L"\\..\\" + name_ + L".lnk"));
  EXPECT_FALSE(Exists(desktop_ + L"\\..\\" + name_ + L".lnk"));
}

}  // namespace

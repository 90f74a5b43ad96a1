// Where NvqUninstall.exe /USERCOPY writes: the signing-in user's own profile folder, named as the
// setup names it, and nowhere for an install folder that is not one.
#include <gtest/gtest.h>

#include <string>

#include "uninstall/user_copy.h"

namespace {

TEST(UserCopyFolder, TheInstallFolderBelowProgramFilesInTheUsersApplicationData) {
  struct Case {
    const wchar_t* installFolder;
    const wchar_t* expected;
  };
  const std::wstring pf = L"C:\\Program Files (x86)\\";
  const std::wstring appData = L"C:\\users\\u\\AppData\\Roaming";
  const Case cases[] = {
      {L"C:\\Program Files (x86)\\NVQ 7.1 USB Audio\\",
       L"C:\\users\\u\\AppData\\Roaming\\NVQ 7.1 USB Audio\\"},
      {L"c:\\program files (x86)\\Vendor\\Audio\\",
       L"C:\\users\\u\\AppData\\Roaming\\Vendor\\Audio\\"},
      {L"C:\\Program Files (x86)\\", L""},        // Program Files itself
      {L"C:\\Program Files (x86)x\\NVQ\\", L""},  // a sibling whose name only starts alike
      {L"C:\\Temp\\NVQ\\", L""},
      {L"D:\\NVQ\\", L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.installFolder);
    EXPECT_EQ(UserCopyFolder(c.installFolder, pf, appData), c.expected);
  }
  EXPECT_EQ(UserCopyFolder(cases[0].installFolder, pf, L""), L"");
}

}  // namespace

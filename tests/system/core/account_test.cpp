// Who runs the setup: LocalSystem is known by its SID alone, and the test seam speaks only when
// its variables are set.
#include <windows.h>

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "system/account.h"

namespace {

// S-1-5-<rids...>, built as Windows builds SIDs.
std::vector<BYTE> MakeSid(std::initializer_list<DWORD> rids) {
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  std::vector<BYTE> sid(GetSidLengthRequired(static_cast<UCHAR>(rids.size())));
  InitializeSid(sid.data(), &nt, static_cast<BYTE>(rids.size()));
  DWORD index = 0;
  for (DWORD rid : rids) *GetSidSubAuthority(sid.data(), index++) = rid;
  return sid;
}

TEST(Account, OnlyTheSidOfLocalSystemIsLocalSystem) {
  struct Case {
    const char* what;
    std::vector<BYTE> sid;
    bool localSystem;
  };
  const Case cases[] = {
      {"S-1-5-18", MakeSid({SECURITY_LOCAL_SYSTEM_RID}), true},
      {"S-1-5-19 (LocalService)", MakeSid({SECURITY_LOCAL_SERVICE_RID}), false},
      {"S-1-5-20 (NetworkService)", MakeSid({SECURITY_NETWORK_SERVICE_RID}), false},
      {"S-1-5-32-544 (Administrators)",
       MakeSid({SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS}), false},
      {"S-1-5-18-1 (a longer SID that starts alike)", MakeSid({SECURITY_LOCAL_SYSTEM_RID, 1}),
       false},
      {"S-1-5-21-0-0-0-1000 (Wine's user)", MakeSid({21, 0, 0, 0, 1000}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<BYTE> sid = c.sid;
    EXPECT_EQ(IsLocalSystemSid(sid.data()), c.localSystem);
  }
  EXPECT_FALSE(IsLocalSystemSid(nullptr));
}

TEST(Account, TheSeamSpeaksOnlyWhenItsVariablesAreSet) {
  SetEnvironmentVariableW(L"SETUP_TEST_ACCOUNT", nullptr);
  SetEnvironmentVariableW(L"SETUP_TEST_SESSION", nullptr);
  const RunAccount token = ReadRunAccount();
  // Wine gives every process its one user's token (measured: S-1-5-21-0-0-0-1000, session 1).
  EXPECT_FALSE(token.localSystem);
  EXPECT_STREQ(token.source, L"token");

  SetEnvironmentVariableW(L"SETUP_TEST_ACCOUNT", L"SYSTEM");
  SetEnvironmentVariableW(L"SETUP_TEST_SESSION", L"0");
  const RunAccount seam = ReadRunAccount();
  SetEnvironmentVariableW(L"SETUP_TEST_ACCOUNT", nullptr);
  SetEnvironmentVariableW(L"SETUP_TEST_SESSION", nullptr);
  EXPECT_TRUE(seam.localSystem);
  EXPECT_EQ(seam.session, 0u);
  EXPECT_STREQ(seam.source, L"test seam");
}

}  // namespace

// Whether a place may steer an elevated run: the decision on descriptors the test builds (the
// owners and access lists Windows shows), then on the prefix's real file system.
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "base/handles.h"
#include "system/trust.h"
#include "tests/support/scratch_files.h"

namespace {

struct DescriptorCase {
  const char* what;
  const wchar_t* sddl;
  bool trusted;
  const wchar_t* reasonNames;  // a part of the reason, naming what was refused
};

constexpr const wchar_t* kUser = L"S-1-5-21-1004336348-1177238915-682003330-1001";

class TrustDecisionTable : public testing::TestWithParam<DescriptorCase> {};

TEST_P(TrustDecisionTable, DecidesOnOwnerAndAccessList) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(GetParam().sddl, SDDL_REVISION_1,
                                                                   &descriptor, nullptr))
      << GetLastError();
  const LocalMemory owned(descriptor);
  const TrustDecision decision = DecideTrust(descriptor);
  EXPECT_EQ(decision.trusted, GetParam().trusted)
      << std::string(decision.reason.begin(), decision.reason.end());
  EXPECT_EQ(decision.reason.empty(), GetParam().trusted);
  if (GetParam().reasonNames != nullptr) {
    EXPECT_NE(decision.reason.find(GetParam().reasonNames), std::wstring::npos)
        << std::string(decision.reason.begin(), decision.reason.end());
  }
}

// The list the setup gives its records folder, and the ones Windows gives a folder made in
// Program Files or ProgramData by an elevated run, against what a user's hand leaves.
const std::wstring kProtected = L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FRFX;;;BU)";
const std::wstring kUserWrites = std::wstring(L"(A;;FW;;;") + kUser + L")";
const std::wstring kInProgramFiles =
    L"D:AI(A;ID;FA;;;S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464)"
    L"(A;OICIIOID;GA;;;S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464)"
    L"(A;ID;FA;;;SY)(A;OICIIOID;GA;;;SY)(A;ID;FA;;;BA)(A;OICIIOID;GA;;;BA)(A;ID;0x1200a9;;;BU)"
    L"(A;OICIIOID;GXGR;;;BU)(A;OICIIOID;GA;;;CO)(A;ID;0x1200a9;;;AC)(A;OICIIOID;GXGR;;;AC)";

const std::wstring kRows[] = {
    L"O:BA" + kProtected,
    L"O:SY" + kProtected,
    std::wstring(L"O:") + kUser + kProtected,
    L"O:BA" + kProtected + kUserWrites,
    L"O:BAD:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;SD;;;BU)",
    L"O:BAD:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;WD;;;AU)",
    L"O:BAD:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;WO;;;WD)",
    L"O:BAD:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;GA;;;BU)",
    L"O:BAD:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;FA;;;BU)",
    L"O:BA",
    L"O:BA" + kInProgramFiles,
    L"O:BAD:AI(A;ID;FA;;;SY)(A;ID;FA;;;BA)(A;ID;0x1301bf;;;BU)",
    L"O:BAD:P(A;;FA;;;SY)(A;;FA;;;BA)(A;OICIIO;FW;;;BU)",
    L"O:BAD:P(A;;FA;;;SY)(A;;FA;;;BA)(D;;FA;;;BU)(A;;FRFX;;;WD)",
};

INSTANTIATE_TEST_SUITE_P(
    Table, TrustDecisionTable,
    testing::Values(
        DescriptorCase{"owner Administrators, protected list", kRows[0].c_str(), true, nullptr},
        DescriptorCase{"owner SYSTEM, protected list", kRows[1].c_str(), true, nullptr},
        DescriptorCase{"owner a user", kRows[2].c_str(), false, kUser},
        DescriptorCase{"a user may write", kRows[3].c_str(), false, kUser},
        DescriptorCase{"Users may delete", kRows[4].c_str(), false, L"S-1-5-32-545"},
        DescriptorCase{"signed-in users may change the list", kRows[5].c_str(), false, L"S-1-5-11"},
        DescriptorCase{"everyone may take ownership", kRows[6].c_str(), false, L"S-1-1-0"},
        DescriptorCase{"Users have GENERIC_ALL", kRows[7].c_str(), false, L"S-1-5-32-545"},
        DescriptorCase{"Users have full control", kRows[8].c_str(), false, L"S-1-5-32-545"},
        DescriptorCase{"no access list at all", kRows[9].c_str(), false, L"no access list"},
        DescriptorCase{"inherited from Program Files", kRows[10].c_str(), true, nullptr},
        DescriptorCase{"inherited: Users may modify", kRows[11].c_str(), false, L"S-1-5-32-545"},
        DescriptorCase{"what is made inside: Users may write", kRows[12].c_str(), false,
                       L"S-1-5-32-545"},
        DescriptorCase{"denied and read-only entries", kRows[13].c_str(), true, nullptr}),
    [](const testing::TestParamInfo<DescriptorCase>& row) {
      std::string name;
      for (const char* c = row.param.what; *c != '\0'; ++c) {
        name += isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
      }
      return name;
    });

// A null access list lets everyone do everything. Built by hand: Wine's SDDL reader makes
// "D:NO_ACCESS_CONTROL" an empty list, which lets no one do anything.
TEST(TrustDecision, ANullAccessListIsNotTrusted) {
  SECURITY_DESCRIPTOR descriptor{};
  ASSERT_TRUE(InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION));
  std::vector<BYTE> administrators(SECURITY_MAX_SID_SIZE);
  DWORD size = static_cast<DWORD>(administrators.size());
  ASSERT_TRUE(
      CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators.data(), &size));
  ASSERT_TRUE(SetSecurityDescriptorOwner(&descriptor, administrators.data(), FALSE));
  ASSERT_TRUE(SetSecurityDescriptorDacl(&descriptor, TRUE, nullptr, FALSE));
  const TrustDecision decision = DecideTrust(&descriptor);
  EXPECT_FALSE(decision.trusted);
  EXPECT_NE(decision.reason.find(L"no access list"), std::wstring::npos);
}

// Where the file system keeps no descriptor (Wine), the owner it shows for the run's own files
// is trusted as the run's own, and only that one: another user stays refused.
TEST(TrustDecision, TheRunsOwnOwnerCountsOnlyWhereDescriptorsAreNotKept) {
  PSID own = nullptr;
  ASSERT_TRUE(ConvertStringSidToSidW(kUser, &own));
  const LocalMemory ownedSid(own);
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const std::wstring text = std::wstring(L"O:") + kUser + L"D:(A;OICI;FA;;;SY)(A;OICI;FA;;;" +
                            kUser + L")(A;OICI;0x1200a9;;;WD)";
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(text.c_str(), SDDL_REVISION_1,
                                                                   &descriptor, nullptr));
  const LocalMemory owned(descriptor);
  EXPECT_FALSE(DecideTrust(descriptor).trusted);
  EXPECT_TRUE(DecideTrust(descriptor, own).trusted);

  PSECURITY_DESCRIPTOR everyoneWrites = nullptr;
  const std::wstring open = text + L"(A;;FA;;;WD)";
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(open.c_str(), SDDL_REVISION_1,
                                                                   &everyoneWrites, nullptr));
  const LocalMemory ownedOpen(everyoneWrites);
  EXPECT_FALSE(DecideTrust(everyoneWrites, own).trusted);
}

// On the prefix: a folder this process makes with the protected list is trusted, whether the file
// system keeps the list (Windows) or shows its own (Wine); a path below a name that is not there
// cannot be opened and is not trusted.
TEST(TrustOnDisk, AFolderTheRunMakesWithTheProtectedListIsTrusted) {
  test_files::ScratchFolder scratch(L"trust");
  const std::wstring folder = scratch.Path() + L"records";
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW((L"O:BA" + kProtected).c_str(),
                                                                   SDDL_REVISION_1, &descriptor,
                                                                   nullptr));
  const LocalMemory owned(descriptor);
  SECURITY_ATTRIBUTES attributes{sizeof(attributes), descriptor, FALSE};
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), &attributes)) << GetLastError();
  const TrustDecision decision = CheckPathTrust(folder);
  EXPECT_TRUE(decision.trusted) << std::string(decision.reason.begin(), decision.reason.end());
  EXPECT_FALSE(CheckPathTrust(folder + L"\\missing\\file.txt").trusted);
  // The probe in the folder above leaves nothing behind.
  EXPECT_TRUE(RemoveDirectoryW(folder.c_str())) << GetLastError();
  EXPECT_TRUE(RemoveDirectoryW(scratch.Path().c_str())) << GetLastError();
  CreateDirectoryW(scratch.Path().c_str(), nullptr);
}

}  // namespace

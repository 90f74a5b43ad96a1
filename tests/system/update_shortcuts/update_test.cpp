#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/handles.h"
#include "base/registry_view.h"
#include "system/install_mgr.h"
#include "tests/support/trace_capture.h"

namespace {

const std::wstring kServicingKey =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Component Based Servicing";
const std::wstring kPackagesKey = kServicingKey + L"\\Packages";
const std::wstring kCacheKey = kServicingKey + L"\\ApplicabilityEvaluationCache";
const std::wstring kUpdateIdentity = L"Package_for_KB3033929~31bf3856ad364e35~amd64~~6.1.1.1";

bool KeyExists(const std::wstring& path, REGSAM view) {
  RegKey key;
  return RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | view, key.Receive()) ==
         ERROR_SUCCESS;
}

std::wstring FolderOfThisProgram() {
  std::vector<wchar_t> self(32768);
  DWORD length = GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
  std::wstring path(self.data(), length);
  return path.substr(0, path.rfind(L'\\') + 1);
}

// Servicing keys written in the native view for one test and removed after it. Windows' own
// servicing key is left as it was: when the prefix had none, the whole tree made here goes.
class ServicingKeys : public testing::Test {
 protected:
  static void SetUpTestSuite() { servicingExisted_ = KeyExists(kServicingKey, kNativeView); }
  static void TearDownTestSuite() {
    if (servicingExisted_) return;
    RegKey key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kServicingKey.c_str(), 0, KEY_ALL_ACCESS | kNativeView,
                      key.Receive()) == ERROR_SUCCESS) {
      RegDeleteTreeW(key.Get(), nullptr);
      key.Reset();
      RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kServicingKey.c_str(), kNativeView, 0);
    }
  }

  void SetUp() override {
    machine_.Is64BitWindows = 1;
    machine_.WindowsFamily = 4;
    machine_.ServicePackMajor = 1;
  }

  void TearDown() override {
    for (const std::wstring& path : created_) {
      RegDeleteKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), kNativeView, 0);
    }
  }

  void CreateKey(const std::wstring& parent, const std::wstring& name) {
    std::wstring path = parent + L"\\" + name;
    RegKey key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0,
                              KEY_WRITE | kNativeView, nullptr, key.Receive(), nullptr),
              ERROR_SUCCESS);
    created_.push_back(path);
  }

  MachineFacts machine_;
  INSTALL_MGR::CInstallMgr mgr_{machine_};
  std::vector<std::wstring> created_;
  static bool servicingExisted_;
};
bool ServicingKeys::servicingExisted_ = false;

struct PackageCase {
  const wchar_t* subkey;
  const wchar_t* updateName;
  bool detected;
};

TEST_F(ServicingKeys, PackageIsFoundByItsPrefixInTheNativeView) {
  const PackageCase cases[] = {
      {L"Package_for_KB90000017~31bf3856ad364e35~amd64~~6.1.1.1", L"KB90000017", true},
      {L"pACKAGE_FOR_kb90000018~31bf3856ad364e35~amd64~~6.1.1.1", L"KB90000018", true},
      {L"Package_for_KB900000191~31bf3856ad364e35~amd64~~6.1.1.1", L"KB90000019", false},
      {L"Package_for_KB90000020", L"KB90000020", false},
      {L"Package_for_KB90000021~", L"KB90000021", true},
  };
  for (const PackageCase& c : cases) CreateKey(kPackagesKey, c.subkey);

  for (const PackageCase& c : cases) {
    EXPECT_EQ(mgr_.IsUpdatePackageInstalled(c.updateName), c.detected) << c.subkey;
    // The keys live only in Windows' native branch, never in the 32-bit one.
    EXPECT_FALSE(KeyExists(kPackagesKey + L"\\" + c.subkey, KEY_WOW64_32KEY)) << c.subkey;
  }
  EXPECT_FALSE(mgr_.IsUpdatePackageInstalled(L"KB90000022"));
  // Longer than any registry key name: compared without a fixed buffer, never found.
  EXPECT_FALSE(mgr_.IsUpdatePackageInstalled(std::wstring(400, L'K')));
}

TEST_F(ServicingKeys, ApplicabilityCacheNeedsTheExactIdentity) {
  const std::wstring identity = L"Package_for_KB90000030~31bf3856ad364e35~amd64~~6.1.1.1";
  CreateKey(kCacheKey, identity);
  EXPECT_TRUE(mgr_.IsUpdateApplicabilityCached(identity));
  EXPECT_FALSE(mgr_.IsUpdateApplicabilityCached(identity + L"1"));
  EXPECT_FALSE(mgr_.IsUpdateApplicabilityCached(L"Package_for_KB90000031"));
  EXPECT_FALSE(KeyExists(kCacheKey + L"\\" + identity, KEY_WOW64_32KEY));
}

struct ConditionCase {
  int is64BitWindows;
  int family;
  int servicePack;
  const wchar_t* trace;
};

TEST_F(ServicingKeys, UpdateIsSkippedUnlessWindows7x64WithServicePack) {
  const ConditionCase cases[] = {
      {0, 4, 1, L"##### The OS is 32-Bit #####\n"},
      {1, 5, 1, L"##### The OS is not Win7 #####\n"},
      {1, 6, 0, L"##### The OS is not Win7 #####\n"},
      {1, 4, 0, L"##### The OS is Win7, but not install the service pack! #####\n"},
  };
  for (const ConditionCase& c : cases) {
    machine_.Is64BitWindows = c.is64BitWindows;
    machine_.WindowsFamily = c.family;
    machine_.ServicePackMajor = c.servicePack;
    TraceCapture capture;
    EXPECT_FALSE(UpdateAppliesTo(machine_.Is64BitWindows != 0, machine_)) << c.trace;
    EXPECT_EQ(capture.Lines(), std::vector<std::wstring>{c.trace});
  }
}

TEST_F(ServicingKeys, UpdateAlreadyPresentRunsNothing) {
  const std::wstring parents[] = {kPackagesKey, kCacheKey};
  for (const std::wstring& parent : parents) {
    CreateKey(parent, kUpdateIdentity);
    TraceCapture capture;
    EXPECT_TRUE(mgr_.InstallWindowsUpdate().Succeeded()) << parent;
    EXPECT_TRUE(capture.Lines().empty()) << parent;
    TearDown();
    created_.clear();
  }
}

// No program is associated with .msu files under Wine, so the shell cannot start the package.
TEST_F(ServicingKeys, MissingUpdateStartsThePackage) {
  ASSERT_FALSE(mgr_.IsUpdatePackageInstalled(L"KB3033929"));
  wchar_t temp[MAX_PATH + 1] = {};
  ASSERT_GT(GetTempPathW(MAX_PATH + 1, temp), 0u);
  machine_.SystemFolder =
      std::wstring(temp) + L"nvq-update-test-" + std::to_wstring(GetCurrentProcessId()) + L"\\";
  machine_.SystemFolderForAnyBitness = machine_.SystemFolder;
  ASSERT_TRUE(CreateDirectoryW(machine_.SystemFolder.c_str(), nullptr));
  const std::wstring package = machine_.SystemFolder + L"Windows6.1-KB3033929-x64.msu";
  FileHandle(CreateFileW(package.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_NE(GetFileAttributesW(package.c_str()), INVALID_FILE_ATTRIBUTES);

  TraceCapture capture;
  EXPECT_TRUE(mgr_.InstallWindowsUpdate().Failed());
  EXPECT_EQ(capture.Lines(),
            (std::vector<std::wstring>{L"***** Service pack KDB3033929 not EXIST! *****\n",
                                       L"***** InstallKB3033929 *****\n"}));

  DeleteFileW(package.c_str());
  RemoveDirectoryW(machine_.SystemFolder.c_str());
}

TEST(RunAndWait, ReturnsAfterTheStartedProgramHasEnded) {
  const std::wstring child = FolderOfThisProgram() + L"update_wait_child.exe";
  const std::wstring marker = child + L".done";
  DeleteFileW(marker.c_str());
  const MachineFacts machine;
  INSTALL_MGR::CInstallMgr mgr(machine);

  EXPECT_TRUE(mgr.RunAndWait(child).Succeeded());
  // The child leaves its marker as the last thing before it ends.
  EXPECT_NE(GetFileAttributesW(marker.c_str()), INVALID_FILE_ATTRIBUTES);
  DeleteFileW(marker.c_str());
}

TEST(RunAndWait, FileThatCannotBeStartedFails) {
  const MachineFacts machine;
  INSTALL_MGR::CInstallMgr mgr(machine);
  EXPECT_TRUE(mgr.RunAndWait(FolderOfThisProgram() + L"no-such-program-here.exe").Failed());
}

}  // namespace

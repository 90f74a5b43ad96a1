/*
 * Runs ControlNamedService against real services and compares its result with the state the
 * service control manager reports and with counters read from the service's Parameters key. Each
 * TestService test installs a separate program as a service under a name of its own, sets its
 * behaviour through registry values before starting it, and leaves the stop and deletion to
 * TearDown. The driver tests start no service: they call WriteDriverServiceKey and read the
 * registry key back. All names carry the process ID, so parallel runs do not meet.
 */
#include <windows.h>
#include <winsvc.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/handles.h"
#include "system/services.h"

namespace {

// These numbers go to ControlNamedService, not to ControlService: 0 asks for a start, for which
// Windows has no control code.
constexpr DWORD kStart = 0;
constexpr DWORD kStop = 1;
// Windows leaves the control codes 128 to 255 to the services themselves; this is the lowest of
// them.
constexpr DWORD kUserControl = 128;
constexpr DWORD kEndControl = 129;  // ends the test service when it refuses the stop control
const std::wstring kServicesKey = L"SYSTEM\\CurrentControlSet\\Services\\";

std::wstring FolderOfThisProgram() {
  std::vector<wchar_t> self(32768);
  DWORD length = GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
  std::wstring path(self.data(), length);
  // Keeps the closing backslash: "C:\t\a.exe" gives "C:\t\". Without a backslash, npos + 1 wraps
  // to 0 and the result is empty.
  return path.substr(0, path.rfind(L'\\') + 1);
}

std::wstring UniqueName(const wchar_t* stem) {
  return std::wstring(L"SvcDevTest") + stem + std::to_wstring(GetCurrentProcessId());
}

bool ReadDword(const std::wstring& keyPath, const wchar_t* value, DWORD& data) {
  DWORD size = sizeof(data);
  // RRF_RT_REG_DWORD makes a value of another type fail like a missing one.
  return RegGetValueW(HKEY_LOCAL_MACHINE, keyPath.c_str(), value, RRF_RT_REG_DWORD, nullptr, &data,
                      &size) == ERROR_SUCCESS;
}

// A missing value or key reads as 0, which is what the tests expect of a counter the service never
// wrote.
DWORD ReadCount(const std::wstring& keyPath, const wchar_t* value) {
  DWORD data = 0;
  ReadDword(keyPath, value, data);
  return data;
}

void WriteDword(const std::wstring& keyPath, const wchar_t* value, DWORD data) {
  RegKey key;
  // Creates the key when it is missing, so a parameter can be written to a service that has just
  // been installed.
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                            nullptr, key.Receive(), nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(key.Get(), value, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data),
                           sizeof(data)),
            ERROR_SUCCESS);
}

// The test service, installed for one test under a name of its own and deleted after it.
class TestService : public testing::Test {
 protected:
  void SetUp() override {
    const std::string test = testing::UnitTest::GetInstance()->current_test_info()->name();
    // The test's name is part of the service name, so a service that is slow to disappear after
    // one test cannot collide with the next. Widening character by character works because test
    // names are plain ASCII.
    name_ = UniqueName(std::wstring(test.begin(), test.end()).c_str());
    manager_.Reset(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
    ASSERT_TRUE(manager_);
    // A test program that died (a fault under emulation) leaves its service behind, and process
    // ids repeat under a new Wine server: a leftover of this name goes before the test.
    ServiceHandle leftover(OpenServiceW(manager_.Get(), name_.c_str(), SERVICE_ALL_ACCESS));
    if (leftover) {
      SERVICE_STATUS status = {};
      // Neither result is checked: the stop fails when the leftover is already stopped. A service
      // marked for deletion goes only when its last handle closes, so this handle must be closed
      // before Install uses the name again.
      ControlService(leftover.Get(), SERVICE_CONTROL_STOP, &status);
      DeleteService(leftover.Get());
    }
  }

  void TearDown() override {
    // Nothing to clean when the test never got as far as a successful Install.
    if (!service_) return;
    // Whatever state a test left behind, the service is brought to a stop before deletion.
    SERVICE_STATUS status = {};
    if (QueryServiceStatus(service_.Get(), &status) && status.dwCurrentState != SERVICE_STOPPED) {
      // A service in a pending state may not take controls yet, so it first gets time to settle.
      // The call returns as soon as the service is running or stopped.
      WaitWhilePending(SERVICE_STOPPED);
      // A service told to refuse the stop control would keep running, so it is ended with the
      // control it does accept.
      ControlService(service_.Get(), refusesStop_ ? kEndControl : SERVICE_CONTROL_STOP, &status);
      WaitWhilePending(SERVICE_STOPPED);
    }
    DeleteService(service_.Get());
    // The handle is closed before the key is removed, since the deletion takes effect only with
    // the last handle. The registry calls then clear what is left, such as Parameters; their
    // results do not matter because the key may be gone.
    service_.Reset();
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, (kServicesKey + name_).c_str());
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, (kServicesKey + name_).c_str());
  }

  void Install(DWORD startType = SERVICE_DEMAND_START) {
    // The service program is expected in the folder of this test program. The quotes keep a folder
    // name with spaces in one piece.
    const std::wstring command =
        L"\"" + FolderOfThisProgram() + L"services_devices_test_service.exe\"";
    service_.Reset(CreateServiceW(manager_.Get(), name_.c_str(), name_.c_str(), SERVICE_ALL_ACCESS,
                                  SERVICE_WIN32_OWN_PROCESS, startType, SERVICE_ERROR_IGNORE,
                                  command.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr));
    ASSERT_TRUE(service_) << GetLastError();
  }

  void SetParameter(const wchar_t* value, DWORD data) {
    // TearDown needs to know which control ends the service, so RefuseStop must be set through
    // here and not with WriteDword directly.
    if (std::wstring(value) == L"RefuseStop") refusesStop_ = data != 0;
    WriteDword(Parameters(), value, data);
  }

  std::wstring Parameters() const { return kServicesKey + name_ + L"\\Parameters"; }

  DWORD State() {
    SERVICE_STATUS status = {};
    // No service state has the value 0, so a failed query cannot equal any state a test expects.
    if (!QueryServiceStatus(service_.Get(), &status)) return 0;
    return status.dwCurrentState;
  }

  // For the clean-up only: the slow services of the tests settle within about ten seconds.
  void WaitWhilePending(DWORD wanted) {
    // 150 polls of 100 ms allow about 15 seconds. A state that is neither wanted nor pending ends
    // the wait at once, since waiting longer would not change it.
    for (int poll = 0; poll < 150 && State() != wanted; ++poll) {
      const DWORD state = State();
      if (state != SERVICE_START_PENDING && state != SERVICE_STOP_PENDING) return;
      Sleep(100);
    }
  }

  std::wstring name_;
  ServiceHandle manager_;
  ServiceHandle service_;
  bool refusesStop_ = false;
};

TEST_F(TestService, StartUserControlAndStopReachTheService) {
  Install();
  EXPECT_EQ(ControlNamedService(name_, kStart), ServiceControl::kDone);
  // Checked without a wait of its own: kDone has to mean that the service has already reached the
  // running state.
  EXPECT_EQ(State(), static_cast<DWORD>(SERVICE_RUNNING));
  EXPECT_EQ(ReadCount(Parameters(), L"Starts"), 1u);

  EXPECT_EQ(ControlNamedService(name_, kUserControl), ServiceControl::kDone);
  EXPECT_EQ(ReadCount(Parameters(), L"UserControls"), 1u);

  EXPECT_EQ(ControlNamedService(name_, kStop), ServiceControl::kDone);
  EXPECT_EQ(State(), static_cast<DWORD>(SERVICE_STOPPED));
}

// A second start request would fail (the service already runs) and give 6, a second stop
// request would fail too and give 4: 0 shows that neither was sent.
TEST_F(TestService, RepeatedStartAndStopSendNoRequest) {
  Install();
  ASSERT_EQ(ControlNamedService(name_, kStart), ServiceControl::kDone);
  EXPECT_EQ(ControlNamedService(name_, kStart), ServiceControl::kDone);
  EXPECT_EQ(ReadCount(Parameters(), L"Starts"), 1u);

  ASSERT_EQ(ControlNamedService(name_, kStop), ServiceControl::kDone);
  EXPECT_EQ(ControlNamedService(name_, kStop), ServiceControl::kDone);
  EXPECT_EQ(State(), static_cast<DWORD>(SERVICE_STOPPED));
}

TEST_F(TestService, UserControlOnStoppedServiceStillSucceeds) {
  Install();
  EXPECT_EQ(ControlNamedService(name_, kUserControl), ServiceControl::kDone);
  // Success here does not mean delivery: the service stays stopped, no control is counted, and it
  // is not started for the purpose.
  EXPECT_EQ(ReadCount(Parameters(), L"UserControls"), 0u);
  EXPECT_EQ(State(), static_cast<DWORD>(SERVICE_STOPPED));
}

TEST_F(TestService, ServiceSlowerToStopThanTheWaitGives5) {
  Install();
  SetParameter(L"StopDelayMs", 10000);
  ASSERT_EQ(ControlNamedService(name_, kStart), ServiceControl::kDone);
  EXPECT_EQ(ControlNamedService(name_, kStop), ServiceControl::kNotStopped);
  // The stop was accepted and is still under way, which separates this result from a refused stop,
  // where the service stays running.
  EXPECT_EQ(State(), static_cast<DWORD>(SERVICE_STOP_PENDING));
}

TEST_F(TestService, ServiceSlowerToStartThanTheWaitGives7) {
  Install();
  SetParameter(L"StartDelayMs", 10000);
  EXPECT_EQ(ControlNamedService(name_, kStart), ServiceControl::kNotRunning);
  // The start request itself worked; only the wait ran out. TearDown then lets the service finish
  // starting before it stops it.
  EXPECT_EQ(State(), static_cast<DWORD>(SERVICE_START_PENDING));
}

TEST_F(TestService, RefusedStopGives4) {
  Install();
  SetParameter(L"RefuseStop", 1);
  ASSERT_EQ(ControlNamedService(name_, kStart), ServiceControl::kDone);
  EXPECT_EQ(ControlNamedService(name_, kStop), ServiceControl::kStopRequestFailed);
  EXPECT_EQ(State(), static_cast<DWORD>(SERVICE_RUNNING));
}

TEST_F(TestService, DisabledServiceStartGives6) {
  Install(SERVICE_DISABLED);
  EXPECT_EQ(ControlNamedService(name_, kStart), ServiceControl::kStartRequestFailed);
  // The manager turns the request down before any process is launched, so the counter was never
  // written and reads 0.
  EXPECT_EQ(ReadCount(Parameters(), L"Starts"), 0u);
}

TEST(ControlNamedService, MissingServiceGives2ForEveryControl) {
  const std::wstring name = UniqueName(L"Missing");
  for (DWORD control : {kStart, kStop, kUserControl}) {
    EXPECT_EQ(ControlNamedService(name, control), ServiceControl::kServiceNotOpened) << control;
  }
  RegKey key;
  // Asking for a missing service must not leave a key behind under its name.
  EXPECT_NE(RegOpenKeyExW(HKEY_LOCAL_MACHINE, (kServicesKey + name).c_str(), 0, KEY_READ,
                          key.Receive()),
            ERROR_SUCCESS);
}

class DriverServiceKey : public testing::Test {
 protected:
  void TearDown() override {
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, keyPath_.c_str());
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, keyPath_.c_str());
  }

  std::wstring name_ = UniqueName(L"Driver");
  // Built from name_, which therefore has to stay declared first.
  std::wstring keyPath_ = kServicesKey + name_;
};

TEST_F(DriverServiceKey, WritesTheFourValuesAndKeepsOthers) {
  RegKey existing;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, keyPath_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, existing.Receive(), nullptr),
            ERROR_SUCCESS);
  const wchar_t displayName[] = L"Earlier installation";
  ASSERT_EQ(RegSetValueExW(existing.Get(), L"DisplayName", 0, REG_SZ,
                           reinterpret_cast<const BYTE*>(displayName), sizeof(displayName)),
            ERROR_SUCCESS);
  existing.Reset();
  // SERVICE_DISABLED is 4, so finding 3 below proves that an existing value is overwritten and not
  // merely added when missing.
  WriteDword(keyPath_, L"Start", SERVICE_DISABLED);

  ASSERT_TRUE(WriteDriverServiceKey(name_).Succeeded());

  struct Expected {
    const wchar_t* value;
    DWORD data;
  };
  // The numbers are SERVICE_ERROR_NORMAL, SERVICE_DEMAND_START and SERVICE_KERNEL_DRIVER, written
  // out so that the stored values themselves are checked.
  for (const Expected& expected :
       {Expected{L"ErrorControl", 1}, Expected{L"Start", 3}, Expected{L"Type", 1}}) {
    DWORD type = 0;
    DWORD data = 0;
    DWORD size = sizeof(data);
    // Accepting any type lets a wrongly typed value be reported by the type check below instead of
    // as a failed read.
    ASSERT_EQ(RegGetValueW(HKEY_LOCAL_MACHINE, keyPath_.c_str(), expected.value, RRF_RT_ANY, &type,
                           &data, &size),
              ERROR_SUCCESS)
        << expected.value;
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD)) << expected.value;
    EXPECT_EQ(data, expected.data) << expected.value;
  }

  const std::wstring image = L"System32\\DRIVERS\\" + name_ + L".sys";
  RegKey key;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath_.c_str(), 0, KEY_READ, key.Receive()),
            ERROR_SUCCESS);
  // The 16 spare characters let a value that is somewhat too long still be read and then fail on
  // its size.
  std::vector<wchar_t> data(image.size() + 16, L'\0');
  DWORD type = 0;
  DWORD size = static_cast<DWORD>(data.size() * sizeof(wchar_t));
  // RegGetValueW would expand a REG_EXPAND_SZ value by default; this call returns the stored type,
  // size and text unchanged.
  ASSERT_EQ(RegQueryValueExW(key.Get(), L"ImagePath", nullptr, &type,
                             reinterpret_cast<BYTE*>(data.data()), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_EXPAND_SZ));
  EXPECT_EQ(size, (image.size() + 1) * sizeof(wchar_t));
  EXPECT_EQ(std::wstring(data.data()), image);

  std::vector<wchar_t> kept(64);
  DWORD keptSize = static_cast<DWORD>(kept.size() * sizeof(wchar_t));
  // DisplayName is not among the values the function writes, so it must survive from the earlier
  // key.
  ASSERT_EQ(RegGetValueW(HKEY_LOCAL_MACHINE, keyPath_.c_str(), L"DisplayName", RRF_RT_REG_SZ,
                         nullptr, kept.data(), &keptSize),
            ERROR_SUCCESS);
  EXPECT_EQ(std::wstring(kept.data()), displayName);
}

// A name that is not one key name would put the values on the Services key itself or on a
// nested key that no service reads.
TEST_F(DriverServiceKey, RefusesNamesThatAreNotOneKeyName) {
  EXPECT_EQ(WriteDriverServiceKey(L"").Error(), static_cast<DWORD>(ERROR_INVALID_NAME));
  EXPECT_EQ(WriteDriverServiceKey(name_ + L"\\Nested").Error(),
            static_cast<DWORD>(ERROR_INVALID_NAME));
  RegKey key;
  // Creating the nested key would have created keyPath_ as its parent, so its absence shows that
  // the refusal came before any write.
  EXPECT_NE(RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath_.c_str(), 0, KEY_READ, key.Receive()),
            ERROR_SUCCESS);
}

}  // namespace

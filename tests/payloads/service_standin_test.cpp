// The device service stand-in as the setup uses it: written out of the setup's resources, run
// once with " /Service" to register itself, then started, sent the control code 128 and
// stopped through the service control manager. It records what it read and received in the
// log beside itself.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "base/handles.h"
#include "base/product_names.h"
#include "base/registry_view.h"
#include "payload_test_support.h"
#include "resources/resource_ids.h"
#include "system/app_exit.h"

namespace {

constexpr const wchar_t* kServiceName = product::kDeviceServiceName;
constexpr wchar_t kSoftwareKey[] = L"SOFTWARE\\NVQ 73xx Software";

// The fifteen command value names in the order the setup writes them.
std::vector<const wchar_t*> CommandNames() {
  std::vector<const wchar_t*> names;
  for (const product::ServiceCommandValueNames& app : product::kServiceCommandValues) {
    names.insert(names.end(),
                 {app.userStart, app.adminStart, app.systemStart, app.systemBoot, app.adminBoot});
  }
  return names;
}

std::string Narrow(const std::wstring& ascii) {
  std::string text;
  for (wchar_t c : ascii) text += static_cast<char>(c);
  return text;
}

std::wstring CommandData(const std::wstring& name) {
  return L"\"C:\\Program Files (x86)\\NVQ Test\\" + name + L".exe\" -servicestart";
}

bool WaitForState(SC_HANDLE service, DWORD state) {
  for (int poll = 0; poll < 100; ++poll) {
    SERVICE_STATUS status = {};
    if (QueryServiceStatus(service, &status) && status.dwCurrentState == state) return true;
    Sleep(100);
  }
  return false;
}

class ServiceStandIn : public ::testing::Test {
 protected:
  void SetUp() override {
    manager_.Reset(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
    ASSERT_TRUE(manager_);
    RemoveService();  // left over by an interrupted run
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSoftwareKey, 0, nullptr, 0,
                              KEY_SET_VALUE | kSetupSoftwareView, nullptr, key_.Receive(),
                              &disposition),
              ERROR_SUCCESS);
    createdKey_ = disposition == REG_CREATED_NEW_KEY;
  }

  void TearDown() override {
    RemoveService();
    for (const wchar_t* name : CommandNames()) RegDeleteValueW(key_.Get(), name);
    key_.Reset();
    if (createdKey_) RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kSoftwareKey, kSetupSoftwareView, 0);
  }

  void RemoveService() {
    ServiceHandle service(OpenServiceW(manager_.Get(), kServiceName, SERVICE_ALL_ACCESS));
    if (!service) return;
    SERVICE_STATUS status = {};
    ControlService(service.Get(), SERVICE_CONTROL_STOP, &status);
    WaitForState(service.Get(), SERVICE_STOPPED);
    DeleteService(service.Get());
  }

  // Writes the service program out of this program's resources, as the setup does on 32-bit
  // Windows, which a 64-bit test process counts as.
  std::wstring WriteServiceProgram(const std::wstring& subfolder) {
    const std::wstring folder = folder_.Path() + subfolder;
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring path = folder + L"\\Velmorix.exe";
    EXPECT_TRUE(WriteOwnResource(kServiceResourceType, kServiceX86ResourceId, path));
    return path;
  }

  std::wstring RegisteredBinaryPath() {
    ServiceHandle service(OpenServiceW(manager_.Get(), kServiceName, SERVICE_QUERY_CONFIG));
    if (!service) return L"(not installed)";
    DWORD needed = 0;
    QueryServiceConfigW(service.Get(), nullptr, 0, &needed);
    std::vector<char> buffer(needed);
    auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data());
    if (needed == 0 || !QueryServiceConfigW(service.Get(), config, needed, &needed)) return L"";
    EXPECT_EQ(config->dwServiceType, static_cast<DWORD>(SERVICE_WIN32_OWN_PROCESS));
    EXPECT_EQ(config->dwStartType, static_cast<DWORD>(SERVICE_AUTO_START));
    return config->lpBinaryPathName;
  }

  ScratchFolder folder_{L"payloads_tests_service"};
  ServiceHandle manager_;
  RegKey key_;
  bool createdKey_ = false;
};

TEST_F(ServiceStandIn, InstallRunRegistersItselfQuotedAndUpdatesAnExistingService) {
  // Run as the setup runs it: the path unquoted, then " /Service".
  const std::wstring first = WriteServiceProgram(L"first");
  ASSERT_EQ(RunAndWait(first + L" /Service"), 0);
  EXPECT_EQ(RegisteredBinaryPath(), L"\"" + first + L"\"");

  // A second copy in a folder with a space: only the last word of the command line counts, and
  // the registered service now names this copy.
  const std::wstring second = WriteServiceProgram(L"second copy");
  ASSERT_EQ(RunAndWait(second + L" /service"), 0);
  EXPECT_EQ(RegisteredBinaryPath(), L"\"" + second + L"\"");
}

TEST_F(ServiceStandIn, WithoutTheInstallArgumentOutsideTheServiceManagerItOnlyEnds) {
  const std::wstring path = WriteServiceProgram(L"plain");
  // Only the whole word counts; the service control manager's dispatcher then refuses a
  // program it did not start.
  EXPECT_EQ(RunAndWait(L"\"" + path + L"\" /Services"), 1);
  EXPECT_EQ(RegisteredBinaryPath(), L"(not installed)");
}

TEST_F(ServiceStandIn, ServesStartControl128AndStopAndReadsTheCommandValues) {
  for (const wchar_t* name : CommandNames()) {
    const std::wstring data = CommandData(name);
    ASSERT_EQ(RegSetValueExW(key_.Get(), name, 0, REG_SZ,
                             reinterpret_cast<const BYTE*>(data.c_str()),
                             static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
  }
  const std::wstring path = WriteServiceProgram(L"served");
  ASSERT_EQ(RunAndWait(path + L" /Service"), 0);

  ServiceHandle service(OpenServiceW(manager_.Get(), kServiceName, SERVICE_ALL_ACCESS));
  ASSERT_TRUE(service);
  ASSERT_TRUE(StartServiceW(service.Get(), 0, nullptr));
  ASSERT_TRUE(WaitForState(service.Get(), SERVICE_RUNNING));
  SERVICE_STATUS_PROCESS running = {};
  DWORD needed = 0;
  ASSERT_TRUE(QueryServiceStatusEx(service.Get(), SC_STATUS_PROCESS_INFO,
                                   reinterpret_cast<BYTE*>(&running), sizeof(running), &needed));
  KernelHandle process(OpenProcess(SYNCHRONIZE, FALSE, running.dwProcessId));
  ASSERT_TRUE(process);

  SERVICE_STATUS status = {};
  EXPECT_TRUE(ControlService(service.Get(), 128, &status));
  ASSERT_TRUE(ControlService(service.Get(), SERVICE_CONTROL_STOP, &status));
  ASSERT_TRUE(WaitForState(service.Get(), SERVICE_STOPPED));
  ASSERT_EQ(WaitForSingleObject(process.Get(), 30000), WAIT_OBJECT_0);

  const std::string log = ReadTextFile(folder_.Path() + L"served\\Velmorix.log");
  const size_t started = log.find("service started\r\n");
  const size_t control = log.find("control 128\r\n");
  const size_t stopped = log.find("service stopped\r\n");
  ASSERT_NE(started, std::string::npos) << log;
  EXPECT_NE(control, std::string::npos) << log;
  EXPECT_NE(stopped, std::string::npos) << log;
  EXPECT_LT(started, control);
  EXPECT_LT(control, stopped);
  for (const wchar_t* name : CommandNames()) {
    const std::string line = Narrow(L"command " + std::wstring(name) + L" = " + CommandData(name));
    EXPECT_NE(log.find(line + "\r\n"), std::string::npos) << line;
  }
}

// A started program that is not waited for: its process handle.
KernelHandle Start(const std::wstring& commandLine) {
  std::wstring line = commandLine;
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION started = {};
  if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &started)) {
    return KernelHandle();
  }
  CloseHandle(started.hThread);
  return KernelHandle(started.hProcess);
}

DWORD ExitCodeOf(const KernelHandle& process) {
  DWORD code = STILL_ACTIVE;
  GetExitCodeProcess(process.Get(), &code);
  return code;
}

// What a recovery meets after a setup was ended under them: the service program's registration
// run, slow to end and without a window, and an application, which answers the exit broadcast.
// EndPrograms lets the application exit by itself, ends the registration run by its process id,
// and leaves alone the same program run from a path it was not given.
TEST_F(ServiceStandIn, EndProgramsAsksFirstThenEndsByProcessIdOnlyThePathsNamed) {
  const std::wstring service = WriteServiceProgram(L"ended");
  const std::wstring bystander = WriteServiceProgram(L"other");
  const std::wstring app = folder_.Path() + L"ended\\NvqAudioCenter.exe";
  ASSERT_TRUE(WriteOwnResource(kAppResourceType, kAppResourceId, app));

  ASSERT_TRUE(SetEnvironmentVariableW(L"NVQ_STANDIN_INSTALL_HOLD_MS", L"60000"));
  KernelHandle registration = Start(service + L" /Service");
  KernelHandle other = Start(bystander + L" /Service");
  SetEnvironmentVariableW(L"NVQ_STANDIN_INSTALL_HOLD_MS", nullptr);
  KernelHandle application = Start(L"\"" + app + L"\" -servicestart");
  ASSERT_TRUE(registration);
  ASSERT_TRUE(other);
  ASSERT_TRUE(application);
  ASSERT_EQ(WaitForInputIdle(application.Get(), 30000), 0u);
  // Registered, and holding on: they must be ended, not have ended.
  for (int poll = 0; poll < 100 && RegisteredBinaryPath() == L"(not installed)"; ++poll) Sleep(100);
  ASSERT_EQ(WaitForSingleObject(registration.Get(), 0), static_cast<DWORD>(WAIT_TIMEOUT));

  EXPECT_EQ(EndPrograms({service, app}, 2000), 0u);
  EXPECT_EQ(WaitForSingleObject(application.Get(), 0), WAIT_OBJECT_0);
  EXPECT_EQ(ExitCodeOf(application), 0u);  // it ended by itself, as asked
  EXPECT_NE(ReadTextFile(folder_.Path() + L"ended\\NvqAudioCenter.log").find("exit message"),
            std::string::npos);
  EXPECT_EQ(WaitForSingleObject(registration.Get(), 0), WAIT_OBJECT_0);
  EXPECT_EQ(ExitCodeOf(registration), static_cast<DWORD>(ERROR_PROCESS_ABORTED));
  EXPECT_EQ(WaitForSingleObject(other.Get(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
  TerminateProcess(other.Get(), 0);
  WaitForSingleObject(other.Get(), 10000);
}

}  // namespace

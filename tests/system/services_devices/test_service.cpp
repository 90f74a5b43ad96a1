// An own-process service for the service-control tests. Its behaviour is set, and what it saw
// is recorded, in the Parameters subkey of its service key:
//   "StartDelayMs", "StopDelayMs" (DWORD): how long it stays start- or stop-pending;
//   "RefuseStop" (DWORD, non-zero): it does not accept the stop control, and control 129
//     ends it instead;
//   "Starts", "UserControls" (DWORD): counts of service starts and of control code 128.
#include <windows.h>
#include <winsvc.h>

#include <string>

#include "base/handles.h"

namespace {

constexpr DWORD kUserControl = 128;
constexpr DWORD kEndControl = 129;

class Service {
 public:
  explicit Service(const wchar_t* name)
      : name_(name),
        parameters_(std::wstring(L"SYSTEM\\CurrentControlSet\\Services\\") + name +
                    L"\\Parameters"),
        stopRequested_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

  void Run() {
    handle_ = RegisterServiceCtrlHandlerExW(name_.c_str(), &Service::Handler, this);
    if (handle_ == nullptr || !stopRequested_) return;
    Increment(L"Starts");
    const DWORD startDelay = ReadDword(L"StartDelayMs");
    refuseStop_ = ReadDword(L"RefuseStop") != 0;
    stopDelay_ = ReadDword(L"StopDelayMs");

    Report(SERVICE_START_PENDING, startDelay + 1000);
    Sleep(startDelay);
    Report(SERVICE_RUNNING, 0);
    WaitForSingleObject(stopRequested_.Get(), INFINITE);
    Sleep(stopDelay_);
    Report(SERVICE_STOPPED, 0);
  }

 private:
  static DWORD WINAPI Handler(DWORD control, DWORD, void*, void* context) {
    auto* self = static_cast<Service*>(context);
    if (control == SERVICE_CONTROL_STOP || control == kEndControl) {
      self->Report(SERVICE_STOP_PENDING, self->stopDelay_ + 1000);
      SetEvent(self->stopRequested_.Get());
      return NO_ERROR;
    }
    if (control == kUserControl) {
      self->Increment(L"UserControls");
      return NO_ERROR;
    }
    if (control == SERVICE_CONTROL_INTERROGATE) return NO_ERROR;
    return ERROR_CALL_NOT_IMPLEMENTED;
  }

  void Report(DWORD state, DWORD waitHint) {
    SERVICE_STATUS status = {};
    status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    status.dwCurrentState = state;
    status.dwControlsAccepted =
        (state == SERVICE_RUNNING && !refuseStop_) ? SERVICE_ACCEPT_STOP : 0;
    status.dwWaitHint = waitHint;
    SetServiceStatus(handle_, &status);
  }

  DWORD ReadDword(const wchar_t* value) const {
    DWORD data = 0;
    DWORD size = sizeof(data);
    RegGetValueW(HKEY_LOCAL_MACHINE, parameters_.c_str(), value, RRF_RT_REG_DWORD, nullptr, &data,
                 &size);
    return data;
  }

  void Increment(const wchar_t* value) const {
    const DWORD count = ReadDword(value) + 1;
    RegKey key;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, parameters_.c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                        nullptr, key.Receive(), nullptr) != ERROR_SUCCESS) {
      return;
    }
    RegSetValueExW(key.Get(), value, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&count),
                   sizeof(count));
  }

  std::wstring name_;
  std::wstring parameters_;
  KernelHandle stopRequested_;
  SERVICE_STATUS_HANDLE handle_ = nullptr;
  bool refuseStop_ = false;
  DWORD stopDelay_ = 0;
};

void WINAPI ServiceMain(DWORD argc, wchar_t** argv) {
  if (argc < 1) return;
  Service service(argv[0]);
  service.Run();
}

}  // namespace

int main() {
  wchar_t anyName[] = L"";
  SERVICE_TABLE_ENTRYW table[] = {{anyName, &ServiceMain}, {nullptr, nullptr}};
  return StartServiceCtrlDispatcherW(table) ? 0 : 1;
}

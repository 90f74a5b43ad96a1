// e2e_probe: answers questions about the prefix that the shell cannot: the target of a shell
// link, the state of a service, the attributes of a file.
//
//   e2e_probe lnk <file.lnk> | service <name> | attr <path>   (any number of pairs)
//   e2e_probe lock <path>: holds the file open without sharing, after printing "LOCKED", until
//                          it is ended (at most 300 s), as a program using the file would.
//   e2e_probe regsave <HKLM|HKCU>[\\<key>] <out>: the key with everything below it, both
//                          views, written by the Wine server in its own text format
//                          (RegSaveKey); prints "SAVED" or "NOT SAVED". One request, where reg
//                          export reads key by key (HKLM\\Software: half a minute and more).
//   e2e_probe mklnk <file.lnk> <target>: makes a shell link, as another program's setup would;
//                          prints "MADE" or "NOT MADE".
//   e2e_probe record <out> <path>: a program the shell starts (a stand-in handler of a file
//                          type) writes to <out> what it was given and what it finds there:
//                          "STARTED <path>", the probe's bitness, and the ATTR answer for <path>.
//
// One line per question on standard output, UTF-8:
//   LNK <target>            or  LNK -
//   SERVICE <state>         (STOPPED, RUNNING, ... or MISSING)
//   ATTR 0x<attributes>     or  ATTR -
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <cstdio>
#include <string>

#include "base/handles.h"
#include "tests/e2e/driver/report.h"

namespace {

void Print(const std::wstring& line) {
  std::string text = ToUtf8(line) + "\n";
  std::fwrite(text.data(), 1, text.size(), stdout);
}

std::wstring LinkTarget(const std::wstring& path) {
  ComApartment apartment = InitializeComApartment();
  ComPtr<IShellLinkW> link;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(link.Receive())))) {
    return L"-";
  }
  ComPtr<IPersistFile> file;
  if (FAILED(
          link.Get()->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(file.Receive()))) ||
      FAILED(file.Get()->Load(path.c_str(), STGM_READ))) {
    return L"-";
  }
  wchar_t target[MAX_PATH] = {};
  if (FAILED(link.Get()->GetPath(target, MAX_PATH, nullptr, SLGP_RAWPATH))) return L"-";
  return target;
}

bool MakeLink(const std::wstring& path, const std::wstring& target) {
  ComApartment apartment = InitializeComApartment();
  ComPtr<IShellLinkW> link;
  ComPtr<IPersistFile> file;
  return SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                    reinterpret_cast<void**>(link.Receive()))) &&
         SUCCEEDED(link.Get()->SetPath(target.c_str())) &&
         SUCCEEDED(link.Get()->QueryInterface(IID_IPersistFile,
                                              reinterpret_cast<void**>(file.Receive()))) &&
         SUCCEEDED(file.Get()->Save(path.c_str(), TRUE));
}

std::wstring ServiceState(const std::wstring& name) {
  ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
  if (!manager) return L"NO-MANAGER";
  ServiceHandle service(OpenServiceW(manager.Get(), name.c_str(), SERVICE_QUERY_STATUS));
  if (!service) return L"MISSING";
  SERVICE_STATUS status{};
  if (!QueryServiceStatus(service.Get(), &status)) return L"UNKNOWN";
  switch (status.dwCurrentState) {
    case SERVICE_STOPPED: return L"STOPPED";
    case SERVICE_START_PENDING: return L"START_PENDING";
    case SERVICE_STOP_PENDING: return L"STOP_PENDING";
    case SERVICE_RUNNING: return L"RUNNING";
    default: return L"STATE_" + std::to_wstring(status.dwCurrentState);
  }
}

std::wstring Attributes(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return L"-";
  wchar_t text[16];
  swprintf(text, 16, L"0x%.8lX", static_cast<unsigned long>(attributes));
  return text;
}

// RegSaveKey needs the backup privilege, which an administrator's token holds switched off.
bool EnableBackupPrivilege() {
  KernelHandle token;
  TOKEN_PRIVILEGES privileges{};
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  return OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, token.Receive()) &&
         LookupPrivilegeValueW(nullptr, SE_BACKUP_NAME, &privileges.Privileges[0].Luid) &&
         AdjustTokenPrivileges(token.Get(), FALSE, &privileges, 0, nullptr, nullptr) &&
         GetLastError() == ERROR_SUCCESS;
}

bool SaveKey(const std::wstring& name, const std::wstring& out) {
  const size_t slash = name.find(L'\\');
  const std::wstring root = name.substr(0, slash);
  const std::wstring subkey = slash == std::wstring::npos ? std::wstring() : name.substr(slash + 1);
  HKEY hive = root == L"HKLM" ? HKEY_LOCAL_MACHINE : root == L"HKCU" ? HKEY_CURRENT_USER : nullptr;
  RegKey key;
  if (hive == nullptr || !EnableBackupPrivilege() ||
      RegOpenKeyExW(hive, subkey.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, key.Receive()) !=
          ERROR_SUCCESS) {
    return false;
  }
  DeleteFileW(out.c_str());  // RegSaveKey does not write over a file
  return RegSaveKeyW(key.Get(), out.c_str(), nullptr) == ERROR_SUCCESS;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc == 3 && std::wstring(argv[1]) == L"lock") {
    FileHandle file(CreateFileW(argv[2], GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    Print(file ? L"LOCKED" : L"NOT LOCKED");
    std::fflush(stdout);
    if (file) Sleep(300000);
    return file ? 0 : 1;
  }
  if (argc == 4 && std::wstring(argv[1]) == L"regsave") {
    const bool saved = SaveKey(argv[2], argv[3]);
    Print(saved ? L"SAVED" : L"NOT SAVED");
    std::fflush(stdout);
    return saved ? 0 : 1;
  }
  if (argc == 4 && std::wstring(argv[1]) == L"mklnk") {
    const bool made = MakeLink(argv[2], argv[3]);
    Print(made ? L"MADE" : L"NOT MADE");
    std::fflush(stdout);
    return made ? 0 : 1;
  }
  if (argc == 4 && std::wstring(argv[1]) == L"record") {
    const std::string text =
        ToUtf8(L"STARTED " + std::wstring(argv[3]) + L"\r\nBITS " +
               std::to_wstring(sizeof(void*) * 8) + L"\r\nATTR " + Attributes(argv[3]) + L"\r\n");
    FileHandle out(CreateFileW(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    DWORD written = 0;
    if (!out ||
        !WriteFile(out.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr)) {
      return 1;
    }
    return 0;
  }
  if (argc < 3 || argc % 2 == 0) {
    std::fputs("usage: e2e_probe lnk <file> | service <name> | attr <path> ...\n", stderr);
    return 2;
  }
  for (int i = 1; i + 1 < argc; i += 2) {
    std::wstring what = argv[i];
    std::wstring subject = argv[i + 1];
    if (what == L"lnk") {
      Print(L"LNK " + LinkTarget(subject));
    } else if (what == L"service") {
      Print(L"SERVICE " + ServiceState(subject));
    } else if (what == L"attr") {
      Print(L"ATTR " + Attributes(subject));
    } else {
      std::fputs("e2e_probe: unknown question\n", stderr);
      return 2;
    }
  }
  std::fflush(stdout);
  return 0;
}

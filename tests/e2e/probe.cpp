// e2e_probe: answers questions about the prefix that the shell cannot: the target of a shell
// link, the state of a service, the attributes of a file.
//
//   e2e_probe lnk <file.lnk> | service <name> | attr <path>   (any number of pairs)
//   e2e_probe lock <path>: holds the file open without sharing, after printing "LOCKED", until
//                          it is ended (at most 300 s), as a program using the file would.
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
  if (FAILED(link.Get()->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(file.Receive()))) ||
      FAILED(file.Get()->Load(path.c_str(), STGM_READ))) {
    return L"-";
  }
  wchar_t target[MAX_PATH] = {};
  if (FAILED(link.Get()->GetPath(target, MAX_PATH, nullptr, SLGP_RAWPATH))) return L"-";
  return target;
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

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc == 3 && std::wstring(argv[1]) == L"lock") {
    FileHandle file(CreateFileW(argv[2], GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    Print(file ? L"LOCKED" : L"NOT LOCKED");
    std::fflush(stdout);
    if (file) Sleep(300000);
    return file ? 0 : 1;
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

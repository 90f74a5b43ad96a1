// e2e_uninstall_helper: what the uninstall cases need of the prefix beyond the shell: the
// uninstaller's window driven by control id, a file held open, the stand-in applications ended.
//
//   e2e_uninstall_helper wait  <window class> <control id>   until shown and enabled
//   e2e_uninstall_helper click <window class> <control id>   waits as above, then presses it
//   e2e_uninstall_helper text  <window class> <control id>   prints "TEXT <text>" (\n escaped)
//   e2e_uninstall_helper hold  <file> <release file>         holds the file open without sharing
//                                                            until the release file exists
//   e2e_uninstall_helper end-apps <window class>             sends the applications' exit
//                                                            message, waits for their windows to go
//   e2e_uninstall_helper run <program> [arguments...]        starts it as a deployment tool does,
//                                                            prints "EXIT <code>" when it ends
//                                                            (a Unix exit status keeps 8 bits only)
//
// Every wait is bounded (kWaitMs); exit code 0 done, 1 not within the bound, 2 usage.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/handles.h"
#include "system/app_exit.h"
#include "tests/e2e/driver/report.h"

namespace {

constexpr DWORD kWaitMs = 120000;
constexpr DWORD kPollMs = 100;

template <typename Ready>
bool WaitUntil(Ready ready) {
  for (DWORD waited = 0; waited < kWaitMs; waited += kPollMs) {
    if (ready()) return true;
    Sleep(kPollMs);
  }
  return ready();
}

HWND Control(const std::wstring& windowClass, int id) {
  HWND window = FindWindowW(windowClass.c_str(), nullptr);
  return window == nullptr ? nullptr : GetDlgItem(window, id);
}

bool WaitForControl(const std::wstring& windowClass, int id) {
  return WaitUntil([&] {
    HWND control = Control(windowClass, id);
    return control != nullptr && IsWindowVisible(control) && IsWindowEnabled(control);
  });
}

std::wstring Text(HWND control) {
  const LRESULT length = SendMessageW(control, WM_GETTEXTLENGTH, 0, 0);
  std::vector<wchar_t> buffer(static_cast<size_t>(length) + 1, L'\0');
  SendMessageW(control, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()));
  return buffer.data();
}

int Hold(const std::wstring& path, const std::wstring& releasePath) {
  FileHandle file(CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return 1;
  std::puts("HELD");
  std::fflush(stdout);
  return WaitUntil(
             [&] { return GetFileAttributesW(releasePath.c_str()) != INVALID_FILE_ATTRIBUTES; })
             ? 0
             : 1;
}

// The arguments are quoted as CommandLineToArgvW reads them back (none of the cases' arguments
// ends in a backslash or holds a quote).
int Run(int argc, wchar_t** argv) {
  std::wstring commandText;
  for (int index = 2; index < argc; ++index) {
    if (!commandText.empty()) commandText += L' ';
    commandText += L"\"" + std::wstring(argv[index]) + L"\"";
  }
  std::vector<wchar_t> commandLine(commandText.begin(), commandText.end());
  commandLine.push_back(L'\0');
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(argv[2], commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &started)) {
    return 1;
  }
  KernelHandle process(started.hProcess);
  KernelHandle thread(started.hThread);
  if (WaitForSingleObject(process.Get(), kWaitMs * 2) != WAIT_OBJECT_0) return 1;
  DWORD code = 0;
  GetExitCodeProcess(process.Get(), &code);
  std::printf("EXIT %lu\n", static_cast<unsigned long>(code));
  return 0;
}

int EndApps(const std::wstring& windowClass) {
  AskApplicationsToExit();
  return WaitUntil([&] { return FindWindowW(windowClass.c_str(), nullptr) == nullptr; }) ? 0 : 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::wstring command = argc > 1 ? argv[1] : L"";
  if (argc == 3 && command == L"end-apps") return EndApps(argv[2]);
  if (argc >= 3 && command == L"run") return Run(argc, argv);
  if (argc != 4) {
    std::fputs(
        "usage: e2e_uninstall_helper wait|click|text <class> <id> | hold <file> <release> | "
        "end-apps <class>\n",
        stderr);
    return 2;
  }
  if (command == L"hold") return Hold(argv[2], argv[3]);
  const std::wstring windowClass = argv[2];
  const int id = _wtoi(argv[3]);
  if (!WaitForControl(windowClass, id)) return 1;
  HWND control = Control(windowClass, id);
  if (command == L"click") {
    SendMessageW(control, BM_CLICK, 0, 0);
  } else if (command == L"text") {
    const std::string line = "TEXT " + ToUtf8(EscapeLine(Text(control))) + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
  } else if (command != L"wait") {
    return 2;
  }
  return 0;
}

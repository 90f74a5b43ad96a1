#include "tests/system/core/core_test_support.h"

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/handles.h"

namespace core_test {

std::wstring UniqueName(const std::wstring& tag) {
  return L"NvqCoreTest_" + tag + L"_" + std::to_wstring(GetCurrentProcessId());
}

std::vector<std::wstring> FolderNames(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW entry{};
  FindHandle listing(FindFirstFileW((folder + L"*").c_str(), &entry));
  if (!listing) return names;
  do {
    const std::wstring name = entry.cFileName;
    if (name != L"." && name != L"..") names.push_back(name);
  } while (FindNextFileW(listing.Get(), &entry));
  std::sort(names.begin(), names.end());
  return names;
}

FileHandle HoldOpen(const std::wstring& path, DWORD share) {
  return FileHandle(CreateFileW(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
}

std::string RunAndCapture(const std::wstring& program) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  KernelHandle readEnd;
  KernelHandle writeEnd;
  if (!CreatePipe(readEnd.Receive(), writeEnd.Receive(), &inherit, 0)) return "<no pipe>";
  SetHandleInformation(readEnd.Get(), HANDLE_FLAG_INHERIT, 0);

  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = writeEnd.Get();
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION started{};
  std::wstring commandLine = L"\"" + program + L"\"";
  if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                      nullptr, &startup, &started)) {
    return "<not started>";
  }
  KernelHandle process(started.hProcess);
  KernelHandle thread(started.hThread);
  writeEnd.Reset();  // the pipe ends when the child's copy closes

  std::string output;
  char chunk[4096];
  DWORD got = 0;
  while (ReadFile(readEnd.Get(), chunk, sizeof(chunk), &got, nullptr) && got > 0) {
    output.append(chunk, got);
  }
  WaitForSingleObject(process.Get(), INFINITE);
  return output;
}

}  // namespace core_test

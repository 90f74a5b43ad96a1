// A fault the programs cannot go on from ends the process through EndOnFault, with its message
// in the log and the failure's exit code, never as a success: seen from outside, in a child
// process built with the shipped programs' runtime raisers and operator new.
#include "base/fault.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "base/handles.h"

namespace {

std::wstring ProgramFolder() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder = path;
  return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

struct ChildEnd {
  DWORD exitCode = 0;
  std::string log;
};

ChildEnd RunChild(const std::wstring& fault) {
  ChildEnd end;
  wchar_t temporary[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temporary);
  const std::wstring log = std::wstring(temporary) + L"fault_child_" + fault + L".log";
  std::wstring command =
      L"\"" + ProgramFolder() + L"base_fault_child.exe\" " + fault + L" \"" + log + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    ADD_FAILURE() << "the child did not start: " << GetLastError();
    return end;
  }
  KernelHandle child(process.hProcess);
  KernelHandle thread(process.hThread);
  EXPECT_EQ(WaitForSingleObject(child.Get(), 60000), WAIT_OBJECT_0);
  GetExitCodeProcess(child.Get(), &end.exitCode);
  FileHandle file(CreateFileW(log.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  char chunk[4096];
  DWORD read = 0;
  while (file && ReadFile(file.Get(), chunk, sizeof(chunk), &read, nullptr) && read > 0) {
    end.log.append(chunk, read);
  }
  file.Reset();
  DeleteFileW(log.c_str());
  return end;
}

}  // namespace

TEST(EndOnFault, EndsTheProcessWithTheFaultLoggedAndTheFailuresCode) {
  struct Case {
    const wchar_t* fault;
    const char* logged;  // in the "***** Setup FAIL!: ... *****" line
    DWORD exitCode;
  };
  const Case cases[] = {
      {L"index", "vector::_M_range_check", 1603},
      {L"length", "basic_string::_M_create", 1603},
      {L"memory", "std::bad_alloc: out of memory", 1603},
      {L"reported", "a fault of the test", 7},
  };
  for (const Case& expected : cases) {
    SCOPED_TRACE(expected.logged);
    const ChildEnd end = RunChild(expected.fault);
    EXPECT_EQ(end.exitCode, expected.exitCode) << end.log;
    EXPECT_NE(end.log.find(std::string("***** Setup FAIL!: ") + expected.logged), std::string::npos)
        << end.log;
    EXPECT_NE(end.log.find("##### Exit code " + std::to_string(expected.exitCode) + " #####"),
              std::string::npos)
        << end.log;
  }
}

// A fault the programs cannot go on from ends the process through EndOnFault, with its message
// in the log and the failure's exit code, never as a success: seen from outside, in a child
// process built with the shipped programs' runtime raisers and operator new.
#include "base/fault.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "base/handles.h"
#include "tests/support/scratch_files.h"

namespace {

struct ChildEnd {
  DWORD exitCode = 0;
  std::string log;
};

ChildEnd RunChild(const std::wstring& fault) {
  ChildEnd end;
  test_files::ScratchFolder scratch(L"fault child");
  const std::wstring log = scratch.Path() + L"trace.log";
  std::wstring command = L"\"" + test_files::ProgramFolder() + L"base_fault_child.exe\" " + fault +
                         L" \"" + log + L"\"";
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
  end.log = test_files::ReadText(log);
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

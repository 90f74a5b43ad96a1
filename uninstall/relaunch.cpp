/*
 * Starts the uninstaller's copy and carries its exit code back to the first process.
 * RunFromTemporaryCopy reads the program, places the copy, and passes four inherited handles as
 * decimal numbers on the command line: pipe, event, first process and lock. In the copy,
 * ResultReport turns that text back into handles. The copy must call Send before
 * WaitForFirstProcess, because the first process does not end normally until it has the report or
 * gives up waiting.
 */
#include "uninstall/relaunch.h"

#include <windows.h>

#include <cstdint>
#include <cwchar>
#include <string>
#include <vector>

#include "base/decimal.h"
#include "base/exit_codes.h"
#include "uninstall/uninstall_log.h"
#include "uninstall/copy_folder.h"

namespace {

// A silent run is removals and bounded waits only; an interactive one waits for its user.
constexpr DWORD kSilentReportWaitMs = 30 * 60 * 1000;
constexpr DWORD kInteractiveReportWaitMs = 24 * 60 * 60 * 1000;
// The first process ends right after it has read the report.
constexpr DWORD kFirstProcessEndWaitMs = 30000;

// The error code is read here, so a system call made between the failure and this one can replace
// it.
int Fail(const UninstallLog& log, const std::wstring& what) {
  log.Line(what + L" (error " + DecimalText(GetLastError()) + L")");
  return exit_code::kFailed;
}

// An inherited handle has the same value in the child process, so the number is all the copy
// needs: 0x1A4 travels as "420" and HandleFromText makes 0x1A4 of it again.
std::wstring HandleText(HANDLE handle) {
  return DecimalText(reinterpret_cast<std::uintptr_t>(handle));
}

// Text that does not start with a number gives 0, a null handle.
HANDLE HandleFromText(const std::wstring& text) {
  return reinterpret_cast<HANDLE>(
      static_cast<std::uintptr_t>(std::wcstoull(text.c_str(), nullptr, 10)));
}

}  // namespace

int RunFromTemporaryCopy(const std::wstring& programPath, const std::wstring& arguments,
                         bool silent, HANDLE lock, const UninstallLog& log) {
  std::vector<char> program;
  if (!ReadWholeFile(programPath, program)) return Fail(log, L"cannot read " + programPath);
  const bool elevated = RunsElevated();
  // Held until this process ends: the folder and the copy's file cannot be renamed, replaced
  // or written meanwhile.
  CopyFolder folder;
  bool placed = false;
  // The places come in order of preference and the first success ends the loop. With no place at
  // all the loop does not run and `placed` stays false.
  for (const CopyFolderPlace& place : CopyFolderPlaces(elevated)) {
    placed = folder.Create(place);
    if (placed) break;
    log.Line(L"no new folder for the copy in " + place.parent + L" (error " +
             DecimalText(GetLastError()) + L")");
  }
  if (!placed)
    return Fail(log, elevated ? L"no folder that only administrators can write"
                              : L"no folder for the copy");
  const std::wstring copyPath = folder.ProgramPath();
  if (!folder.PlaceProgram(program)) return Fail(log, L"cannot place the copy " + copyPath);

  SECURITY_ATTRIBUTES inherited{};
  inherited.nLength = sizeof(inherited);
  inherited.bInheritHandle = TRUE;
  FileHandle readEnd;
  FileHandle writeEnd;
  if (!CreatePipe(readEnd.Receive(), writeEnd.Receive(), &inherited, 0)) {
    return Fail(log, L"cannot create the report pipe");
  }
  // Only the copy's end is inherited.
  SetHandleInformation(readEnd.Get(), HANDLE_FLAG_INHERIT, 0);
  // Manual reset and not set at first: once the copy has set it, it stays set, even if the wait
  // below starts later.
  KernelHandle reported(CreateEventW(&inherited, TRUE, FALSE, nullptr));
  if (!reported) return Fail(log, L"cannot create the report event");
  // GetCurrentProcess returns a pseudo handle that would mean the copy itself when used there. The
  // duplicate is a real, inheritable handle, with the right to wait and nothing more.
  KernelHandle self;
  if (!DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(),
                       self.Receive(), SYNCHRONIZE, TRUE, 0)) {
    return Fail(log, L"cannot pass this process to the copy");
  }

  // The result looks like "copy" /ORIGIN="program" /REPORT=420,424,428,432. `arguments` follows
  // the last number directly, so it has to bring its own leading space. The order of the four
  // numbers must match the ResultReport constructor.
  const std::wstring commandText =
      L"\"" + copyPath + L"\" /" + kOriginSwitch + L"=\"" + programPath + L"\" /" + kReportSwitch +
      L"=" + HandleText(writeEnd.Get()) + L"," + HandleText(reported.Get()) + L"," +
      HandleText(self.Get()) + L"," + HandleText(lock) + arguments;
  // CreateProcessW may write into its command line, so it gets a buffer of its own instead of the
  // constant string.
  std::vector<wchar_t> commandLine(commandText.begin(), commandText.end());
  commandLine.push_back(L'\0');
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION started{};
  // Started in its own folder, so that its working folder does not hold the install folder
  // open, and no other folder can be searched as the current one.
  if (!CreateProcessW(copyPath.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                      folder.Path().c_str(), &startup, &started)) {
    return Fail(log, L"cannot start " + copyPath);
  }
  KernelHandle copy(started.hProcess);
  KernelHandle copyThread(started.hThread);
  // After this the copy holds the only write end. If it ends without having written, the read
  // below fails instead of waiting forever.
  writeEnd.Reset();
  log.Line(L"started the copy " + copyPath + (elevated ? L" (elevated)" : L" (not elevated)"));

  // When both are signalled the lower index is returned, so a copy that reported and ended at once
  // still counts as having reported.
  const HANDLE waits[] = {reported.Get(), copy.Get()};
  const DWORD woke =
      WaitForMultipleObjects(2, waits, FALSE,
                             silent ? kSilentReportWaitMs : kInteractiveReportWaitMs);
  // After a timeout the copy is not stopped: it goes on by itself while this process returns a
  // failure.
  if (woke != WAIT_OBJECT_0) {
    log.Line(woke == WAIT_OBJECT_0 + 1 ? L"the copy ended without a result"
                                       : L"the copy reported no result in time");
    return exit_code::kFailed;
  }
  // A fixed 32-bit type, the same as in ResultReport::Send, so that both sides agree on four
  // bytes.
  std::int32_t code = exit_code::kFailed;
  DWORD read = 0;
  if (!ReadFile(readEnd.Get(), &code, sizeof(code), &read, nullptr) || read != sizeof(code)) {
    return Fail(log, L"cannot read the copy's result");
  }
  return code;
}

// With "420,424,428,432" the commas are at 3, 7 and 11, so the second handle is substr(4, 7 - 3 -
// 1) = "424". A missing comma passes npos on to `third`, and the constructor then leaves all four
// handles empty.
ResultReport::ResultReport(const std::wstring& text) {
  const size_t first = text.find(L',');
  const size_t second = first == std::wstring::npos ? first : text.find(L',', first + 1);
  const size_t third = second == std::wstring::npos ? second : text.find(L',', second + 1);
  if (third == std::wstring::npos) return;
  pipe_.Reset(HandleFromText(text.substr(0, first)));
  event_.Reset(HandleFromText(text.substr(first + 1, second - first - 1)));
  firstProcess_.Reset(HandleFromText(text.substr(second + 1, third - second - 1)));
  lock_.Reset(HandleFromText(text.substr(third + 1)));
}

// The code is written before the event is set, so the first process finds it in the pipe when it
// wakes.
void ResultReport::Send(int exitCode) {
  if (!pipe_ || !event_) return;
  const std::int32_t code = exitCode;
  DWORD written = 0;
  WriteFile(pipe_.Get(), &code, sizeof(code), &written, nullptr);
  SetEvent(event_.Get());
}

// False means either that no handle was passed or that the process was still running after 30
// seconds.
bool ResultReport::WaitForFirstProcess() {
  if (!firstProcess_) return false;
  return WaitForSingleObject(firstProcess_.Get(), kFirstProcessEndWaitMs) == WAIT_OBJECT_0;
}

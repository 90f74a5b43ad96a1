/*
 * Starts a program, follows it to its end and writes what happens to the report. Start has to come
 * first, as it fills process_, which RunUntilExit then waits on. With debug_ set, RunUntilExit
 * serves debug events, and OnOutputString and OnException turn trace texts and crashes into report
 * lines; without it, WatchUntilExit just waits for the process. Holding or killing at a given text
 * hangs on trace output, so it works under the debugger alone.
 */
#include "tests/e2e/driver/debug_session.h"

#include <vector>

namespace {

// OutputDebugStringW raises this first; a debugger that takes only narrow strings lets it pass
// unhandled and then receives the same text once more through OutputDebugStringA.
constexpr DWORD kPrintExceptionWide = 0x4001000A;
constexpr DWORD kPrintException = 0x40010006;
constexpr DWORD kSetThreadName = 0x406D1388;
// A 64-bit debugger of a 32-bit program on 64-bit Windows gets the 32-bit loader's breakpoint
// under this code, after the 64-bit loader's own.
constexpr DWORD kWow64Breakpoint = 0x4000001F;
constexpr size_t kMaxDebugString = 65536;

// Keeps the trailing separator. A bare file name gives an empty folder, for which Start passes
// null, and the program inherits the current directory.
std::wstring FolderOf(const std::wstring& path) {
  size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

std::wstring Hex(DWORD value) {
  wchar_t text[16];
  swprintf(text, 16, L"0x%.8lX", static_cast<unsigned long>(value));
  return text;
}

}  // namespace

DebuggeeStart DebugSession::Start(const std::wstring& programPath, const std::wstring& arguments,
                                  bool output) {
  DebuggeeStart result;
  // Quotes keep a path with spaces together as the program's first argument.
  std::wstring commandLine = L"\"" + programPath + L"\"";
  if (!arguments.empty()) commandLine += L" " + arguments;
  std::wstring folder = FolderOf(programPath);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  if (!output) startup.dwFlags = STARTF_USESTDHANDLES;  // every handle null
  PROCESS_INFORMATION info{};
  // CreateProcessW may change the command line in place, so it gets a writable buffer. Programs
  // started by the debuggee are not debugged. Windows delivers debug events to the thread that
  // created the process, so RunUntilExit has to be called on the thread that called Start.
  if (!CreateProcessW(programPath.c_str(), &commandLine[0], nullptr, nullptr, FALSE,
                      debug_ ? DEBUG_ONLY_THIS_PROCESS : 0, nullptr,
                      folder.empty() ? nullptr : folder.c_str(), &startup, &info)) {
    report_.Line(L"ERROR", L"cannot start " + programPath + L", error " + Hex(GetLastError()));
    return result;
  }
  process_.Reset(info.hProcess);
  thread_.Reset(info.hThread);
  HANDLE duplicate = nullptr;
  // The caller gets a handle of its own, independent of process_. It allows waiting and asking for
  // the exit code, but not ending the process.
  DuplicateHandle(GetCurrentProcess(), info.hProcess, GetCurrentProcess(), &duplicate,
                  SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, 0);
  result.process.Reset(duplicate);
  result.processId = info.dwProcessId;
  result.started = true;
  report_.Line(L"START",
               programPath + L" (" + std::to_wstring(programPath.size()) + L" characters)");
  return result;
}

bool DebugSession::WatchUntilExit(DWORD timeoutMs) {
  bool timedOut = WaitForSingleObject(process_.Get(), timeoutMs) == WAIT_TIMEOUT;
  if (timedOut) {
    report_.Line(L"TIMEOUT", L"the setup did not end within " + std::to_wstring(timeoutMs / 1000) +
                                 L" s; ending it");
    TerminateProcess(process_.Get(), 0xDEAD);
    // TerminateProcess returns before the process is gone, and the exit code is final only after
    // that.
    WaitForSingleObject(process_.Get(), 10000);
  }
  DWORD code = 0;
  if (!GetExitCodeProcess(process_.Get(), &code) || code == STILL_ACTIVE) {
    report_.Line(L"ERROR", L"the setup could not be ended");
    return false;
  }
  report_.Line(L"EXIT", std::to_wstring(code));
  return !timedOut;
}

bool DebugSession::RunUntilExit(DWORD timeoutMs) {
  if (!debug_) return WatchUntilExit(timeoutMs);
  ULONGLONG deadline = GetTickCount64() + timeoutMs;
  bool timedOut = false;
  // After a forced end the exit event still has to be served; give it a few seconds more.
  ULONGLONG hardDeadline = deadline + 10000;
  // With a timeout of 60000 ms the process is ended after 60 s, once because of timedOut, and the
  // loop gives up after 70 s.
  while (!exited_ && GetTickCount64() < hardDeadline) {
    if (!timedOut && GetTickCount64() >= deadline) {
      timedOut = true;
      report_.Line(L"TIMEOUT", L"the setup did not end within " +
                                   std::to_wstring(timeoutMs / 1000) + L" s; ending it");
      TerminateProcess(process_.Get(), 0xDEAD);
    }
    DEBUG_EVENT event{};
    // The short wait lets the deadlines be checked while the debuggee sends nothing.
    if (!WaitForDebugEvent(&event, 200)) continue;
    DWORD continueStatus = DBG_CONTINUE;
    switch (event.dwDebugEventCode) {
      case CREATE_PROCESS_DEBUG_EVENT:
        // The file handle that comes with this event, and with a DLL load, belongs to the
        // debugger; unclosed, it would stay open as long as this program runs.
        if (event.u.CreateProcessInfo.hFile != nullptr)
          CloseHandle(event.u.CreateProcessInfo.hFile);
        break;
      case LOAD_DLL_DEBUG_EVENT:
        if (event.u.LoadDll.hFile != nullptr) CloseHandle(event.u.LoadDll.hFile);
        break;
      case OUTPUT_DEBUG_STRING_EVENT: OnOutputString(event.u.DebugString); break;
      case EXCEPTION_DEBUG_EVENT: continueStatus = OnException(event.u.Exception); break;
      case EXIT_PROCESS_DEBUG_EVENT:
        exited_ = true;
        report_.Line(L"EXIT", std::to_wstring(event.u.ExitProcess.dwExitCode));
        break;
      default: break;
    }
    // The debuggee stands still until this call, and after the exit event too it is needed for the
    // process to finish.
    ContinueDebugEvent(event.dwProcessId, event.dwThreadId, continueStatus);
  }
  if (!exited_) report_.Line(L"ERROR", L"the setup could not be ended");
  return exited_ && !timedOut;
}

void DebugSession::OnOutputString(const OUTPUT_DEBUG_STRING_INFO& info) {
  size_t units = info.nDebugStringLength;
  // An empty, overlong or unreadable text is dropped without a report line, and cannot trigger the
  // hold or the kill below.
  if (units == 0 || units > kMaxDebugString) return;
  std::wstring text;
  SIZE_T read = 0;
  if (info.fUnicode) {
    std::vector<wchar_t> buffer(units, L'\0');
    if (!ReadProcessMemory(process_.Get(), info.lpDebugStringData, buffer.data(),
                           units * sizeof(wchar_t), &read)) {
      return;
    }
    text.assign(buffer.data(), wcsnlen(buffer.data(), units));
  } else {
    std::vector<char> buffer(units, '\0');
    if (!ReadProcessMemory(process_.Get(), info.lpDebugStringData, buffer.data(), units, &read)) {
      return;
    }
    int narrow = static_cast<int>(strnlen(buffer.data(), units));
    // The first call measures and the second converts into a string of that size. As strnlen
    // stopped before the NUL, none ends up in the text.
    int wide = MultiByteToWideChar(CP_ACP, 0, buffer.data(), narrow, nullptr, 0);
    text.assign(static_cast<size_t>(wide), L'\0');
    if (wide > 0) MultiByteToWideChar(CP_ACP, 0, buffer.data(), narrow, &text[0], wide);
  }
  // One trace line ends with "\n"; the few texts sent without one are marked.
  if (!text.empty() && text.back() == L'\n') {
    text.pop_back();
    report_.Line(L"TRACE", text);
  } else {
    report_.Line(L"TRACE_NOLF", text);
  }
  // Holding means not returning: the event is not continued, so the debuggee stays stopped at this
  // text until the file release_ exists or 1200 waits of 100 ms, about 120 s, are over. Clearing
  // holdAt_ makes it happen once. RunUntilExit checks no deadline meanwhile, so the time held
  // counts toward its timeout.
  if (!holdAt_.empty() && text.find(holdAt_) != std::wstring::npos) {
    report_.Line(L"HELD", text);
    holdAt_.clear();
    for (int waited = 0;
         waited < 1200 && GetFileAttributesW(release_.c_str()) == INVALID_FILE_ATTRIBUTES;
         ++waited) {
      Sleep(100);
    }
    report_.Line(L"RELEASED", text);
  }
  // Comes after the hold, so one text can trigger both. This does not count as a timeout: the loop
  // goes on to the exit event, and RunUntilExit can still return true.
  if (!killAt_.empty() && text.find(killAt_) != std::wstring::npos) {
    report_.Line(L"KILLED", text);
    killAt_.clear();
    TerminateProcess(process_.Get(), 0xDEAD);
  }
}

DWORD DebugSession::OnException(const EXCEPTION_DEBUG_INFO& info) {
  DWORD code = info.ExceptionRecord.ExceptionCode;
  if (code == EXCEPTION_BREAKPOINT && !seenFirstBreakpoint_) {
    seenFirstBreakpoint_ = true;  // the loader's breakpoint at the start of every debuggee
    return DBG_CONTINUE;
  }
  if (code == kWow64Breakpoint && !seenWow64Breakpoint_) {
    seenWow64Breakpoint_ = true;
    return DBG_CONTINUE;
  }
  // On the first chance the debuggee's own handlers have yet to run, so a crash is reported on the
  // second, when none took the exception. Returning "not handled" passes it on to them.
  if (code != kPrintExceptionWide && code != kPrintException && code != kSetThreadName &&
      !info.dwFirstChance) {
    report_.Line(L"CRASH", L"unhandled exception " + Hex(code));
  }
  return DBG_EXCEPTION_NOT_HANDLED;
}

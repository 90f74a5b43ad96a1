// Runs the setup as a debuggee: process creation with DEBUG_ONLY_THIS_PROCESS and the debug
// event loop, which collects the setup's trace lines (OUTPUT_DEBUG_STRING_EVENT) and its exit
// code. Debug events go to the thread that created the process, so both run on one thread.
#pragma once

#include <windows.h>

#include <string>

#include "base/handles.h"
#include "tests/e2e/driver/report.h"

struct DebuggeeStart {
  bool started = false;
  DWORD processId = 0;
  KernelHandle process;  // a duplicate, for the UI thread's waits
};

class DebugSession {
 public:
  explicit DebugSession(Report& report) : report_(report) {}

  // Starts programPath with its folder as the current folder.
  // `arguments` follow the quoted program path on the command line.
  DebuggeeStart Start(const std::wstring& programPath, const std::wstring& arguments);

  // Serves debug events until the debuggee has ended or timeoutMs has passed; then ends the
  // debuggee. Returns true when it ended by itself within the time.
  bool RunUntilExit(DWORD timeoutMs);

 private:
  void OnOutputString(const OUTPUT_DEBUG_STRING_INFO& info);
  DWORD OnException(const EXCEPTION_DEBUG_INFO& info);

  Report& report_;
  KernelHandle process_;
  KernelHandle thread_;
  bool exited_ = false;
  bool seenFirstBreakpoint_ = false;
};

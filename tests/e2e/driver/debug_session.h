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
  // Without `debug`, the program is only started and watched: no trace line and no crash is
  // seen, only its exit code (for 32-bit programs under qemu-i386 emulation, where a debuggee's
  // exceptions go wrong; the setup's /LOG then gives the trace lines).
  DebugSession(Report& report, bool debug) : report_(report), debug_(debug) {}

  // Ends the setup (TerminateProcess, as a killed task or a power cut would) at the first trace
  // line that contains `text`, while it is stopped at that line: nothing after it runs.
  void KillAt(const std::wstring& text) { killAt_ = text; }

  // Holds the setup stopped at the first trace line that contains `text` (the report's HELD
  // line) until the file `release` exists, at most 120 s: a second program can then be started
  // while the setup is certainly in the middle of its run.
  void HoldAt(const std::wstring& text, const std::wstring& release) {
    holdAt_ = text;
    release_ = release;
  }

  // Starts programPath with its folder as the current folder.
  // `arguments` follow the quoted program path on the command line. Without `output` the program
  // gets no standard handles, as one started from the desktop (under Wine a child otherwise
  // writes to the driver's own output).
  DebuggeeStart Start(const std::wstring& programPath, const std::wstring& arguments,
                      bool output = true);

  // Serves debug events until the debuggee has ended or timeoutMs has passed; then ends the
  // debuggee. Returns true when it ended by itself within the time.
  bool RunUntilExit(DWORD timeoutMs);

 private:
  void OnOutputString(const OUTPUT_DEBUG_STRING_INFO& info);
  DWORD OnException(const EXCEPTION_DEBUG_INFO& info);

  bool WatchUntilExit(DWORD timeoutMs);

  Report& report_;
  bool debug_;
  KernelHandle process_;
  KernelHandle thread_;
  bool exited_ = false;
  bool seenFirstBreakpoint_ = false;
  bool seenWow64Breakpoint_ = false;
  std::wstring killAt_;
  std::wstring holdAt_;
  std::wstring release_;
};

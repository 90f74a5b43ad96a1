// The uninstaller runs from a copy of itself, so that it can remove its own program file from
// the install folder. The first process copies itself into a new folder of its own
// (copy_folder.h), starts the copy and returns the exit code that the copy reports; the copy
// reports its result through an inherited pipe and an event, waits for the first process to
// end, then removes the original program file and the folders it kept from going. The copy's
// own file and its folder are scheduled for removal at the next restart: neither process can
// remove them before, as the copy runs from them until it ends.
#pragma once

#include <windows.h>

#include <string>

#include "base/handles.h"

class UninstallLog;

// The first process: copies `programPath` into a new copy folder, starts it there with
// `arguments` (already quoted as a command line), and returns what the copy reports. 1603 when
// the copy cannot be made or started, or reports nothing within the bound (`silent` sets the
// bound: an interactive run may wait for its user much longer).
// `lock` is the setup's single-instance lock, taken by the first process with an inheritable
// handle: the copy inherits it and holds it until it ends, so that no setup and no other
// uninstaller starts while either process runs.
int RunFromTemporaryCopy(const std::wstring& programPath, const std::wstring& arguments,
                         bool silent, HANDLE lock, const UninstallLog& log);

// The copy's side: the handles it inherited, named by its /REPORT= argument.
class ResultReport {
 public:
  // `text` is the value of /REPORT=; an empty or malformed one gives a report that sends
  // nothing (a copy started by hand).
  explicit ResultReport(const std::wstring& text);
  // Sends the exit code to the first process.
  void Send(int exitCode);
  // Waits (bounded) for the first process to end; true when it has.
  bool WaitForFirstProcess();
  // The lock the first process passed on; false for a copy started without one.
  bool HoldsLock() const { return lock_.Valid(); }

 private:
  FileHandle pipe_;
  KernelHandle event_;
  KernelHandle firstProcess_;
  KernelHandle lock_;  // held until this process ends
};

// The switch that carries the handles, and the one that names the original program, each with
// a value ("/REPORT=...").
constexpr const wchar_t* kReportSwitch = L"REPORT";
constexpr const wchar_t* kOriginSwitch = L"ORIGIN";

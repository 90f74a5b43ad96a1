// What the install engine tells the front end that drives it. The engine knows no window: the
// wizard turns these reports into posted messages and message boxes, the unattended run into
// log lines and an exit code.
#pragma once

#include <windows.h>

#include <string>

namespace install {

enum class Outcome {
  Completed,  // every planned step ran
  Refused,    // the preparation found the audio extension's device present; nothing installed
  Failed,     // a step or the run's journal failed; stepCode and detailCode say which and why
  Cancelled,  // the front end asked the engine to stop between two steps
};

struct InstallResult {
  Outcome outcome = Outcome::Completed;
  // The code of what failed, as the failure message ends: a step's from the sequence
  // (install/steps/steps.h: STEP1 to STEP5 and STEP7 0x80000001 to 0x80000007 by their number,
  // STEP8 and STEP8.1 0x80000008, STEP10 0x80000006); 0x80000009 when the run's journal could
  // not be kept; the detail code 0x80000F01 when STEP6, which has no code of its own, found a
  // damaged file. 0 unless Failed.
  DWORD stepCode = 0;
  // The step's own code, such as 0x80000302; 0 unless Failed.
  DWORD detailCode = 0;
  // The Windows update step ended without failure: the wizard offers the reboot first.
  bool rebootRequired = false;
  // The update's installer ran: Windows must restart to finish it.
  bool updateInstalled = false;
  // The failing step found a payload's bytes other than the build recorded: the distribution
  // is damaged.
  bool distributionDamaged = false;
};

// "(Code = 0x80000003)": a step's code as the failure message ends.
std::wstring CodeText(DWORD code);

// The exit code of an ended run (base/exit_codes.h). A needed restart that was not started is
// 3010; a damaged payload, 1620.
int ExitCodeFor(const InstallResult& result);

class EngineReport {
 public:
  // The new progress position, 0 to 100; it never decreases within a run.
  virtual void Progress(int position) = 0;
  // A text the user must see before the run goes on (the refusal and the failure messages).
  // The call returns when the front end has shown it.
  virtual void Message(const std::wstring& text) = 0;
  // The run has ended; the last report of a run.
  virtual void Ended(const InstallResult& result) = 0;

 protected:
  ~EngineReport() = default;
};

}  // namespace install

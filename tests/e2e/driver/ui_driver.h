// Drives the setup's windows as a user would, from a thread of its own: waits for the wizard,
// picks a language, presses Next, answers message boxes, waits for the finish page and presses
// Finish (or Cancel). Every wait is bounded; every observation goes to the report.
#pragma once

#include <windows.h>

#include <functional>
#include <set>
#include <string>

#include "tests/e2e/driver/report.h"

// kCancel presses Cancel on the language page; kCancelInstall once the install page shows.
enum class Scenario { kInstall, kCancel, kCancelInstall };

struct UiOptions {
  Scenario scenario = Scenario::kInstall;
  std::wstring language;    // display name in the combo box; empty keeps the preselected one
  std::wstring snapFolder;  // where the screenshot taker leaves "<page>.done"; empty: no pauses
  bool keepRebootChoice = false;  // else "No, reboot later" is picked before Finish
  int cancelAtProgress = 0;       // kCancelInstall: Cancel once the bar has reached this position
  DWORD windowTimeoutMs = 30000;
  DWORD installTimeoutMs = 240000;
};

class UiDriver {
 public:
  UiDriver(Report& report, const UiOptions& options, DWORD processId, HANDLE process)
      : report_(report), options_(options), processId_(processId), process_(process) {}

  // Runs the scenario; returns true when every step happened within its bound, or the setup
  // ended by itself before the wizard was shown ("NOWINDOW") or before it was usable ("NOPAGE").
  bool Run();

 private:
  enum class Page { kNone, kLanguage, kInstall, kFinish };
  enum class Wait { kReached, kEnded, kTimedOut };

  bool ProcessEnded() const;
  HWND FindWizard() const;
  HWND Control(int id) const;
  Page CurrentPage() const;
  // Answers every message box of the setup that is up; returns how many it answered.
  int AnswerMessageBoxes();
  void ReportPage(const wchar_t* name);
  void ReportControls();
  bool SelectLanguage();
  void Press(int id);
  void Snap(const wchar_t* name);
  bool WaitForEnd(DWORD timeoutMs);
  // Polls `reached`, answering message boxes meanwhile. The setup ending first is reported as
  // `endedTag` `endedText`, the bound passing as a failure with `failText`.
  Wait WaitUntil(const std::function<bool()>& reached, ULONGLONG timeoutMs, const wchar_t* endedTag,
                 const wchar_t* endedText, const wchar_t* failText);
  void SamplePoll();

  Report& report_;
  UiOptions options_;
  DWORD processId_;
  HANDLE process_;
  HWND wizard_ = nullptr;
  std::set<HWND> answered_;
  int lastProgress_ = -1;
};

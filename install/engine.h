// The install engine: one run of the setup, from the distribution beside the program to the
// installed software. It knows no window. A front end (the wizard, the unattended run) makes
// one engine, and then:
//
//   1. Prepare: detects the machine, the configuration, the one check of the distribution, the
//      options, the offered languages, the run's language and its texts, and the installation
//      already there; ends with the plan of the run: the steps it will take, what each will
//      write, whether the Windows update is for this Windows, and what the run is to the
//      installed version. Writes nothing. The wizard prepares when it is built, before anything
//      is shown.
//   2. ChooseLanguage: makes a language the run's. The first choice also makes what the wizard
//      writes when it is shown (the device-ID groups, the profile copy, the audio defaults);
//      every choice is remembered in the profile copy. The wizard chooses when it is shown
//      and at each change of its list; the unattended run once, before Run.
//   3. Run, on any one thread: applies the plan. The plan into the log, the preparation before
//      the steps, the planned steps from STEP1 to STEP10, the commit or the rollback, and the
//      end report.
//   Cancel from any thread at any time.
//
// What the front end reads is the view that Prepare and ChooseLanguage return; no front end
// writes the run's state. The steps are functions of their own room (install/steps/steps.h),
// over a step context the engine makes; the engine's own rooms (steps, transaction, journal,
// distribution) know nothing of it.
#pragma once

#include <windows.h>

#include <atomic>
#include <optional>
#include <string>

#include "install/distribution/integrity.h"
#include "install/engine_report.h"
#include "install/install_state.h"
#include "install/transaction/recorder.h"

namespace install {

class InstallEngine {
 public:
  // Reads the machine facts.
  explicit InstallEngine(EngineReport& report) : report_(report) {}
  InstallEngine(const InstallEngine&) = delete;
  InstallEngine& operator=(const InstallEngine&) = delete;

  // `programPath`: the running setup, beside the distribution. `requestedLanguage`: a language
  // folder name asked for on the command line, or empty. Each problem found is traced.
  const RunView& Prepare(const std::wstring& programPath, const std::wstring& requestedLanguage);
  // `language`: the folder of an offered language. Does nothing while the distribution has a
  // problem or for a language that is not offered.
  const RunView& ChooseLanguage(const std::wstring& language);
  // The plan into the log, the preparation before the steps, the steps, the pause before the
  // end and the end report. Once per engine, after a language was chosen.
  InstallResult Run();
  // No further step starts; the running one finishes and the run is undone. No message is
  // reported after the request: the user has left.
  void Cancel() { cancelRequested_ = true; }

  const RunView& View() const { return state_; }

 private:
  // The tests' way to the run's state, to move its folders into a scratch folder; the product
  // defines none.
  friend class EngineTestSeam;

  void Progress(int position) { report_.Progress(position); }
  bool CancelRequested() const { return cancelRequested_.load(); }

  // ---- the preparation (install/engine_setup.cpp) ----
  void ReadInstallOptions();
  // The remembered language: that of the profile copy, or of the configuration a new profile
  // copy is made from.
  std::wstring RememberedLanguage() const;
  // The texts of `language` into state_.Texts; the first error, or empty.
  std::wstring LoadTexts(const std::wstring& language);
  // The plan, once the distribution has no problem: the Windows update decided, the steps
  // planned.
  void MakePlan();
  // What the wizard writes when it is shown.
  void PublishDeviceIdGroups();
  void SeedProfileFolder();

  // ---- the run (install/engine.cpp) ----
  // The preparation and the steps, then the commit or the rollback.
  InstallResult Install();
  // 0 go on; non-zero: the installation is refused (the message has been reported).
  int PrepareInstall();
  // The preparation and the planned steps, before the run is committed or rolled back.
  InstallResult InstallSteps();
  // Reports the failure message of a step unless the user has left.
  InstallResult StepFailed(const wchar_t* stepName, DWORD stepCode, DWORD detailCode);
  // The journal written, what was kept aside dropped; 0, or the failure's code.
  DWORD Commit();

  InstallState state_;
  EngineReport& report_;
  // Every change of the run goes through it; its copies from the distribution folder are held
  // to the seal the preparation read.
  Recorder recorder_{state_.Machine, state_.Sealed};
  // Each payload's bytes, right before they are written.
  PayloadCheck payloadCheck_{state_.Integrity};
  std::atomic<bool> cancelRequested_{false};
  bool shown_ = false;  // the first language was chosen: the show-time writes are made
  std::optional<std::wstring> textsLanguage_;  // whose texts state_.Texts holds, once read
};

// The plan's lines in the log: what the run is to the installed version, where it installs,
// and each planned step with what it will write.
void TracePlan(const RunView& view);

}  // namespace install

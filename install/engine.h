// The install engine: one run of the setup, from the distribution beside the program to the
// installed software. It knows no window. A front end (the wizard, the unattended run) makes
// one engine, and then:
//
//   1. Prepare: the machine, the configuration, the one check of the distribution, the
//      options, the offered languages, the run's language and its texts. Writes nothing. The
//      wizard prepares when it is built, before anything is shown.
//   2. ChooseLanguage: makes a language the run's. The first choice also makes what the wizard
//      writes when it is shown (the device-ID groups, the profile copy, the audio defaults);
//      every choice is remembered in the profile copy. The wizard chooses when it is shown
//      and at each change of its list; the unattended run once, before Run.
//   3. Run, on any one thread: the preparation before the steps, STEP1 to STEP10, the commit or
//      the rollback, and the end report.
//   Cancel from any thread at any time.
//
// What the front end reads is the view that Prepare and ChooseLanguage return; no front end
// writes the run's state. The steps are private; their tests reach them through
// EngineTestSeam, which only the tests define.
#pragma once

#include <windows.h>

#include <atomic>
#include <string>

#include "install/engine_report.h"
#include "install/install_state.h"
#include "install/distribution/integrity.h"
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
  // The preparation before the steps, the steps, the pause before the end and the end report.
  // Once per engine, after a language was chosen.
  InstallResult Run();
  // No further step starts; the running one finishes and the run is undone. No message is
  // reported after the request: the user has left.
  void Cancel() { cancelRequested_ = true; }

  const RunView& View() const { return state_; }

 private:
  friend class EngineTestSeam;

  void Progress(int position) { report_.Progress(position); }
  bool CancelRequested() const { return cancelRequested_.load(); }

  // ---- the preparation (install/engine_setup.cpp) ----
  // The problems of the distribution into state_.Problems, loading the device-ID groups; false
  // when the configuration file itself cannot be used (nothing more can be checked).
  bool CheckDistribution();
  // The problems of the setup's own bytes and of the sealed files go first, then the files added
  // where the run copies or reads from, as the configuration names those places when it could
  // be read.
  void TakeIntegrityFindings(IntegrityFindings findings, bool configurationRead);
  void ReadInstallOptions();
  // The remembered language: that of the profile copy, or of the configuration a new profile
  // copy is made from.
  std::wstring RememberedLanguage() const;
  // The offered languages and the run's language; the problems of their language files.
  void FindLanguages(const std::wstring& requestedLanguage);
  // The texts of `language` into state_.Texts; the first error, or empty.
  std::wstring LoadTexts(const std::wstring& language);
  // What the wizard writes when it is shown.
  void PublishDeviceIdGroups();
  void SeedProfileFolder();
  int Save_AudioDefaults();

  // ---- the run (install/engine.cpp) ----
  // The preparation and the steps, then the commit or the rollback.
  InstallResult Install();
  // 0 go on; non-zero: the installation is refused (the message has been reported).
  int PrepareInstall();
  // The preparation and the steps, before the run is committed or rolled back.
  InstallResult InstallSteps();
  // Reports the failure message of a step unless the user has left.
  InstallResult StepFailed(const wchar_t* stepName, DWORD stepCode, DWORD detailCode);
  // The journal written, what was kept aside dropped; 0, or the failure's code.
  DWORD Commit();

  // ---- the steps; each returns 0 or its own failure code ----
  DWORD Install_FilterDriver();      // STEP1
  DWORD Install_Service();           // STEP2
  DWORD Install_APP();               // STEP3
  DWORD Install_Uninstall();         // STEP4
  DWORD Copy_InstallFiles();         // STEP5
  DWORD Copy_UserManual();           // STEP6
  DWORD Copy_Plugin();               // STEP7
  DWORD Install_EffectAPP();         // STEP8
  DWORD Install_SoundEffectAPP();    // STEP8.1
  DWORD Install_KB3033929();         // STEP10
  DWORD Copy_KB3033929();
  struct Step;
  // STEP1 to STEP8.1, and STEP10.
  static const Step kSteps[9];
  static const Step kWindowsUpdateStep;
  // STEP8 and STEP8.1.
  DWORD InstallPluginApplication(WORD resourceId, const std::wstring& baseName);
  // 1 with the name of the first regular file of `folder` (ending in a backslash), else 0.
  int FindFirstFileName(const std::wstring& folder, std::wstring& name) const;

  InstallState state_;
  EngineReport& report_;
  // Every change of the run goes through it; its copies from the distribution folder are held
  // to the seal the preparation read.
  Recorder recorder_{state_.Machine, state_.Sealed};
  // Each payload's bytes, right before they are written.
  PayloadCheck payloadCheck_{state_.Integrity};
  std::atomic<bool> cancelRequested_{false};
  bool updateInstallerRan_ = false;
  bool shown_ = false;  // the first language was chosen: the show-time writes are made
};

}  // namespace install

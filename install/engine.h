// The install engine: the state of one run, the preparation and the numbered steps. It knows no
// window; a front end (the wizard, the unattended run) fills its state, drives it and shows
// what it reports.
//
// Order of a run:
//   1. ReadEnvironment, FindDistributionProblem (the wizard: when it is built)
//   2. PublishDeviceIdGroups, SeedProfileFolder, ReadInstallOptions, the texts of the chosen
//      language into State().Texts, Save_AudioDefaults   (the wizard: when it is shown)
//   3. Run, on any one thread: PrepareInstall, STEP1 to STEP10, the end report.
#pragma once

#include <windows.h>

#include <atomic>
#include <string>

#include "install/engine_report.h"
#include "install/install_state.h"
#include "install/payload.h"
#include "install/recorder.h"

namespace install {

class InstallEngine {
 public:
  explicit InstallEngine(EngineReport& report) : report_(report) {}
  InstallEngine(const InstallEngine&) = delete;
  InstallEngine& operator=(const InstallEngine&) = delete;

  InstallState& State() { return state_; }
  const InstallState& State() const { return state_; }

  // ---- before the steps ----
  // The setup's own version, the bitness and version of Windows, AudioConfig.cfg from the
  // folder of programPath, and the uninstall record.
  void ReadEnvironment(const std::wstring& programPath);
  // What makes the distribution unusable, before anything is written: the configuration file,
  // InstallFolderName, the icon, the device-ID groups (which it loads) and the languages. One
  // English sentence that names the file and the problem; empty when there is none.
  std::wstring FindDistributionProblem();
  // Publishes the USB and HID groups loaded by FindDistributionProblem in the registry, and
  // loads the group the device probe acts on. 0, or 1 when the groups were not loaded.
  int PublishDeviceIdGroups();
  // ProfileFolder from APPDATA, and the profile copy of the configuration seeded when it is
  // missing (a present copy keeps the user's language choice).
  void SeedProfileFolder();
  // The install options of AudioConfig.cfg into State().Options; 0.
  int ReadInstallOptions();
  // The language remembered in the profile copy; empty when none.
  std::wstring ReadDefaultLanguage() const;
  void SaveDefaultLanguage(const std::wstring& name);
  // The distribution offers `name`: its folder holds a Language.ini and AudioConfig.cfg gives
  // it a display name.
  bool IsOfferedLanguage(const std::wstring& name) const;
  // The first language of [MultiLanguageFolderMap] that the distribution offers; empty when
  // none (FindDistributionProblem reports that).
  std::wstring FirstOfferedLanguage() const;
  // The audio defaults and the effect level map of AudioConfig.cfg into the registry; 0.
  int Save_AudioDefaults();

  // ---- the run ----
  // Install, the pause before the end, and the end report. Runs once per engine.
  InstallResult Run();
  // The preparation and the steps, without the end report.
  InstallResult Install();
  // 0 go on; non-zero: the installation is refused (the message has been reported).
  int PrepareInstall();
  // From any thread: no further step starts; the running one finishes. No message is reported
  // after the request: the user has left.
  void RequestCancel() { cancelRequested_ = true; }
  bool CancelRequested() const { return cancelRequested_.load(); }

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
  // 1 with the name of the first regular file of `folder` (ending in a backslash), else 0.
  int FindFirstFileName(const std::wstring& folder, std::wstring& name) const;

 private:
  void Progress(int position) { report_.Progress(position); }
  // Reports the failure message of a step unless the user has left.
  InstallResult StepFailed(const wchar_t* stepName, DWORD stepCode, DWORD detailCode);
  // The preparation and the steps, before the run is committed or rolled back.
  InstallResult InstallSteps();
  // The journal written, what was kept aside dropped; 0, or the failure's code.
  DWORD Commit();

  // STEP8 and STEP8.1.
  DWORD InstallPluginApplication(WORD resourceId, const std::wstring& baseName);

  InstallState state_;
  EngineReport& report_;
  // Every change of the run goes through it.
  Recorder recorder_{state_.Machine};
  std::atomic<bool> cancelRequested_{false};
  bool updateInstallerRan_ = false;
  bool groupsLoaded_ = false;
};

}  // namespace install

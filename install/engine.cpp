// The run applies the plan Prepare made: the plan into the log, the preparation before the
// steps, then the planned steps in their fixed order, stopping at the first that fails.
#include "install/engine.h"

#include <windows.h>

#include "base/exit_codes.h"
#include "base/handles.h"
#include "base/product_names.h"
#include "base/trace.h"
#include "install/steps/payload.h"
#include "install/steps/step_context.h"
#include "install/steps/steps.h"
#include "system/app_exit.h"

namespace install {

namespace {

constexpr DWORD kPauseBeforeFirstStepMs = 100;
constexpr DWORD kPauseBeforeEndMs = 500;
constexpr DWORD kBeepFrequency = 500;
constexpr DWORD kBeepDurationMs = 100;

// Opening the interface succeeds only while the audio extension's device is present.
constexpr const wchar_t* kExtensionDevicePath = L"\\\\.\\Class#UsbAudioExtension&0D5E&00";
// KSCATEGORY_AUDIO; the device walk covers every class all the same.
constexpr GUID kAudioClassGuid = {0x6994AD04,
                                  0x93EF,
                                  0x11D0,
                                  {0xA3, 0xCC, 0x00, 0xA0, 0xC9, 0x22, 0x31, 0x96}};
// The length of "USB\VID_0D5E&PID_73XX&REV_0100&MI_00".
constexpr DWORD kProbeHardwareIdLength = 36;
constexpr DWORD kLowerFiltersProperty = 18;  // SPDRP_LOWERFILTERS

// The journal of a run that has installed everything cannot be written: the run is undone, as
// after a failed step, since an installation that cannot be uninstalled is not one to keep.
constexpr DWORD kJournalStepCode = 0x80000009;
constexpr DWORD kJournalNotWritten = 0x80000901;
// Nor does a run start that cannot keep its record on the disk as it goes.
constexpr DWORD kRunNotRecorded = 0x80000902;

void TraceStep(const wchar_t* name) { Trace(L"===== Install %ls =====\n", name); }

InstallResult Ending(Outcome outcome) {
  InstallResult result;
  result.outcome = outcome;
  return result;
}

}  // namespace

std::wstring CodeText(DWORD code) {
  wchar_t text[32] = {};
  wsprintfW(text, L"(Code = 0x%08lX)", code);
  return text;
}

int ExitCodeFor(const InstallResult& result) {
  switch (result.outcome) {
    case Outcome::Completed:
      return result.updateInstalled ? exit_code::kRestartNeeded : exit_code::kSuccess;
    case Outcome::Refused: return exit_code::kDeviceInUse;
    case Outcome::Cancelled: return exit_code::kCancelled;
    case Outcome::Failed:
      return result.distributionDamaged ? exit_code::kBadDistribution : exit_code::kFailed;
  }
  return exit_code::kFailed;
}

InstallResult InstallEngine::Run() {
  const InstallResult result = Install();
  Sleep(kPauseBeforeEndMs);
  report_.Ended(result);
  return result;
}

int InstallEngine::PrepareInstall() {
  AskApplicationsToExit();

  // The service may not be installed yet (a first installation): results are not used. A
  // rollback starts a service that ran again.
  for (DWORD control :
       {product::kServiceStart, product::kServiceReleaseDevice, product::kServiceStop}) {
    recorder_.ControlService(product::kDeviceServiceName, control);
  }

  recorder_.DetachFilterAndRestartDevices(kAudioClassGuid, kProbeHardwareIdLength,
                                          state_.ProbeDeviceIds, product::kFilterName,
                                          kLowerFiltersProperty);

  FileHandle device(CreateFileW(kExtensionDevicePath, GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                nullptr));
  if (!device) return 0;
  device.Reset();
  Trace(L"***** The audio extension's device is present: installation refused *****\n");
  report_.Message(state_.Text(TextKey::LabelWarning1).text);
  return 1;
}

InstallResult InstallEngine::StepFailed(const wchar_t* stepName, DWORD stepCode, DWORD detailCode) {
  Trace(L"***** Install %ls FAIL!, 0x%08lX *****\n", stepName, detailCode);
  InstallResult result;
  result.outcome = Outcome::Failed;
  result.stepCode = stepCode;
  result.detailCode = detailCode;
  result.distributionDamaged = detailCode == kPayloadDamaged;
  return result;
}

DWORD InstallEngine::Commit() {
  if (!state_.Language.empty()) {
    recorder_.Own(NamedEntry(journal::Kind::kLanguage, state_.Language));
  }

  // Deployment tools and the Settings app show it; a value that could not be written leaves the
  // entry without a size, not the installation broken.
  recorder_.WriteUninstallSize(state_.UninstallInfo.KeyPath);

  const std::wstring journal = state_.Config.InstallPath + product::kJournalFileName;
  const int written = recorder_.Commit(journal);
  if (written != 0) {
    Trace(L"***** Write %ls FAIL!, %d *****\n", journal.c_str(), written);
    return kJournalNotWritten;
  }
  return 0;
}

void TracePlan(const RunView& view) {
  Trace(L"##### Plan: %ls of version %ls (installed: %ls) into %ls, language %ls #####\n",
        VersionActionName(view.Version), view.SetupVersion.c_str(),
        view.InstalledVersion.empty() ? L"none" : view.InstalledVersion.c_str(),
        view.Config.InstallPath.c_str(), view.Language.c_str());
  for (const PlannedStep& planned : view.Plan) {
    Trace(L"##### Plan: %ls writes %ls #####\n", planned.step->name, planned.writes.c_str());
  }
}

InstallResult InstallEngine::Install() {
  TraceEnter(L"TMainForm::Install");
  TracePlan(state_);
  InstallResult result = recorder_.Begin(state_.Config.InstallPath + product::kJournalFileName)
                             ? InstallSteps()
                             : StepFailed(L"journal", kJournalStepCode, kRunNotRecorded);
  if (result.outcome == Outcome::Completed) {
    const DWORD committed = Commit();
    if (committed != 0) result = StepFailed(L"journal", kJournalStepCode, committed);
  }
  if (result.outcome == Outcome::Completed) return result;

  // Whatever ended the run, the machine goes back to how it was before Next.
  recorder_.Rollback();
  // After a cancel the user has left: nobody is there to read a message.
  if (result.outcome == Outcome::Failed && !CancelRequested()) {
    report_.Message(state_.Text(TextKey::LabelWarning2).text + CodeText(result.stepCode));
  }
  return result;
}

InstallResult InstallEngine::InstallSteps() {
  if (PrepareInstall() != 0) return Ending(Outcome::Refused);

  Sleep(kPauseBeforeFirstStepMs);
  Progress(1);

  StepContext context{state_, recorder_, payloadCheck_, report_};
  bool updateStepRan = false;
  for (const PlannedStep& planned : state_.Plan) {
    const StepDefinition& step = *planned.step;
    // A cancel lets the running step finish and starts no other.
    if (CancelRequested()) return Ending(Outcome::Cancelled);
    TraceStep(step.name);
    const DWORD result = step.run(context);
    // A damaged distribution ends the run even in a step whose other failures do not; such a
    // step has no code of its own to show.
    if (result == kPayloadDamaged) {
      return StepFailed(step.name, step.code != 0 ? step.code : result, result);
    }
    if (result != 0 && step.code != 0) return StepFailed(step.name, step.code, result);
    if (step.condition == StepCondition::kWindowsUpdate) updateStepRan = true;
  }

  InstallResult completed = Ending(Outcome::Completed);
  if (updateStepRan) {
    completed.rebootRequired = true;
    completed.updateInstalled = context.updateInstallerRan;
    Progress(100);
  }
  Beep(kBeepFrequency, kBeepDurationMs);
  return completed;
}

}  // namespace install

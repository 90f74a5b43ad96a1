// The install steps, each a function over one step context (install/steps/step_context.h) that
// returns 0 or its own failure code, and their sequence: STEP1 to STEP10 in their fixed order,
// each with the code the failure message shows and what it will write on this machine, which
// the plan of the log says before the first step runs.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "install/install_state.h"
#include "install/steps/step_context.h"
#include "install/transaction/recorder.h"
#include "system/machine_facts.h"

namespace install {

// When a step of the sequence is in a run's plan.
enum class StepCondition {
  kAlways,
  kPlugin,         // the configuration names a plug-in folder
  kWindowsUpdate,  // the configuration asks for the Windows update (InstallWindowsKB=1)
};

struct StepDefinition {
  const wchar_t* name;  // "STEP1", as the log names it
  DWORD (*run)(StepContext& step);
  // The code of its failure in the failure message; 0: its result is not looked at, unless
  // it found a damaged distribution.
  DWORD code;
  StepCondition condition;
  // What it will write on this machine, for the plan of the log.
  std::wstring (*writes)(const InstallState& state);
};

// STEP1 to STEP10, in order. The codes are not in step order: 0x80000006 belongs to STEP10.
const std::vector<StepDefinition>& StepSequence();

// The steps of the sequence whose condition holds for `state`, each with what it will write.
std::vector<PlannedStep> PlanSteps(const InstallState& state);

DWORD Install_FilterDriver(StepContext& step);    // STEP1
DWORD Install_Service(StepContext& step);         // STEP2
DWORD Install_APP(StepContext& step);             // STEP3
DWORD Install_Uninstall(StepContext& step);       // STEP4
DWORD Copy_InstallFiles(StepContext& step);       // STEP5
DWORD Copy_UserManual(StepContext& step);         // STEP6
DWORD Copy_Plugin(StepContext& step);             // STEP7
DWORD Install_EffectAPP(StepContext& step);       // STEP8
DWORD Install_SoundEffectAPP(StepContext& step);  // STEP8.1
DWORD PauseBeforeUpdate(StepContext& step);       // STEP9
DWORD Install_KB3033929(StepContext& step);       // STEP10
// The update package into the system folder, on every Windows (from STEP5).
DWORD Copy_KB3033929(StepContext& step);
std::wstring UpdatePackagePath(const MachineFacts& machine);

// What each step will write, in its plan line.
std::wstring FilterDriverWrites(const InstallState& state);
std::wstring ServiceWrites(const InstallState& state);
std::wstring ApplicationWrites(const InstallState& state);
std::wstring UninstallerWrites(const InstallState& state);
std::wstring InstallFilesWrites(const InstallState& state);
std::wstring UserManualWrites(const InstallState& state);
std::wstring PluginWrites(const InstallState& state);
std::wstring EffectAppWrites(const InstallState& state);
std::wstring SoundEffectAppWrites(const InstallState& state);
std::wstring PauseWrites(const InstallState& state);
std::wstring WindowsUpdateWrites(const InstallState& state);

// Whether the Windows update KB3033929 is for this Windows: 64-bit Windows 7 with a service
// pack, whatever the bitness of the setup. When it is not, the reason is traced. The plan asks
// once; STEP10 and the install manager go by its answer.
bool WindowsUpdateApplies(const MachineFacts& machine);

// The name of the first regular file of `folder` (ending in a backslash); false when it has none.
bool FindFirstFileName(const std::wstring& folder, std::wstring& name);

// What the wizard writes when it is shown, from the configuration `config` (read once): the effect
// level map and the default audio settings. A value that cannot be written is traced and left.
void SaveAudioDefaults(const AudioConfig& config, Recorder& recorder);

}  // namespace install

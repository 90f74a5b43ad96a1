// The sequence of the install steps and the plan a run makes of it.
#include <string>
#include <vector>

#include "install/steps/steps.h"

namespace install {

// The table is built on the first call and lives until the program ends, which the step pointers
// in a plan rely on.
const std::vector<StepDefinition>& StepSequence() {
  // The order matters: STEP5 copies the update package that STEP10 looks for. STEP8 and STEP8.1
  // share one code, so only their names tell them apart.
  static const std::vector<StepDefinition> sequence = {
      {L"STEP1", Install_FilterDriver, 0x80000001, StepCondition::kAlways, FilterDriverWrites},
      {L"STEP2", Install_Service, 0x80000002, StepCondition::kAlways, ServiceWrites},
      {L"STEP3", Install_APP, 0x80000003, StepCondition::kAlways, ApplicationWrites},
      {L"STEP4", Install_Uninstall, 0x80000004, StepCondition::kAlways, UninstallerWrites},
      {L"STEP5", Copy_InstallFiles, 0x80000005, StepCondition::kAlways, InstallFilesWrites},
      {L"STEP6", Copy_UserManual, 0, StepCondition::kAlways, UserManualWrites},
      {L"STEP7", Copy_Plugin, 0x80000007, StepCondition::kPlugin, PluginWrites},
      {L"STEP8", Install_EffectAPP, 0x80000008, StepCondition::kPlugin, EffectAppWrites},
      {L"STEP8.1", Install_SoundEffectAPP, 0x80000008, StepCondition::kPlugin,
       SoundEffectAppWrites},
      {L"STEP9", PauseBeforeUpdate, 0, StepCondition::kAlways, PauseWrites},
      {L"STEP10", Install_KB3033929, 0x80000006, StepCondition::kWindowsUpdate,
       WindowsUpdateWrites},
  };
  return sequence;
}

// Keeps the table's order and takes an optional step only when its option is exactly 1. With
// PluginEnabled 1 and InstallWindowsKB 0, ten of the eleven steps are planned; with both 0, seven.
std::vector<PlannedStep> PlanSteps(const InstallState& state) {
  std::vector<PlannedStep> plan;
  for (const StepDefinition& step : StepSequence()) {
    const bool planned =
        step.condition == StepCondition::kAlways ||
        (step.condition == StepCondition::kPlugin && state.Options.PluginEnabled == 1) ||
        (step.condition == StepCondition::kWindowsUpdate && state.Options.InstallWindowsKB == 1);
    // The description is made now, from the state as it is at planning; a later change to the
    // state does not alter it.
    if (planned) plan.push_back(PlannedStep{&step, step.writes(state)});
  }
  return plan;
}

}  // namespace install

// What every install step works on: the run's state, which a step only reads, the recorder, its
// one way to change the machine, the check each payload's bytes pass right before they are
// written, and the report that carries its progress to the front end. The engine makes one
// context per run and hands it to each step of its plan in turn; a test makes its own.
#pragma once

#include "install/distribution/integrity.h"
#include "install/engine_report.h"
#include "install/install_state.h"
#include "install/transaction/recorder.h"

namespace install {

struct StepContext {
  const InstallState& state;
  Recorder& recorder;
  PayloadCheck& payloads;
  EngineReport& report;
  // The Windows update step started the update's installer: Windows must restart to finish it.
  bool updateInstallerRan = false;

  void Progress(int position) { report.Progress(position); }
};

}  // namespace install

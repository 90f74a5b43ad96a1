// An install engine prepared from a scratch distribution, with its install, system and profile
// folders moved into the scratch folder, for running the install steps one by one over a step
// context of the fixture's own, or the whole plan through the engine. No window is built: the
// reports are recorded.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "install/engine.h"
#include "install/steps/step_context.h"
#include "install/steps/steps.h"
#include "system/cabinet.h"
#include "system/resources.h"
#include "tests/install/install_test_support.h"
#include "tests/support/test_distribution.h"

namespace install_test {

class RecordingReport final : public install::EngineReport {
 public:
  void Progress(int position) override { progress.push_back(position); }
  void Message(const std::wstring& text) override { messages.push_back(text); }
  void Ended(const install::InstallResult& result) override { ended = result; }

  std::vector<int> progress;
  std::vector<std::wstring> messages;
  std::optional<install::InstallResult> ended;
};

}  // namespace install_test

namespace install {

// The tests' way to the run's state of an engine; the product defines none.
class EngineTestSeam {
 public:
  static InstallState& State(InstallEngine& engine) { return engine.state_; }
};

}  // namespace install

namespace install_test {

class StepFixture {
 public:
  explicit StepFixture(const std::string& extraConfig = "")
      : scratch_(L"steps"),
        dist_(scratch_.Path(), test_dist::BaseConfig("NvqInstallStepsTest") + extraConfig),
        engine_(report_) {
    engine_.Prepare(dist_.ProgramPath(), std::wstring());
    install::InstallState& state = State();
    state.Config.InstallPath = scratch_.Path() + L"Program Files\\NVQ Audio\\";
    state.Machine.SystemFolder = scratch_.Path() + L"sys tem\\";
    state.ProfileFolder = scratch_.Path() + L"profile\\";
    state.UninstallInfo.UninstallerPath = state.Config.InstallPath + L"NvqUninstall.exe";
    state.UninstallInfo.UninstallString = L"\"" + state.UninstallInfo.UninstallerPath + L"\"";
    state.UninstallInfo.DisplayIcon = state.UninstallInfo.UninstallerPath;
    // This program carries the payloads of 32-bit Windows; tests that want the 64-bit choice
    // set the flag themselves.
    state.Machine.IsWow64 = 0;
    CreateDirectoryW(state.Machine.SystemFolder.c_str(), nullptr);
    CreateDirectoryW(state.ProfileFolder.c_str(), nullptr);
  }

  install::InstallEngine& Engine() { return engine_; }
  install::InstallState& State() { return install::EngineTestSeam::State(engine_); }
  install::Recorder& StepRecorder() { return recorder_; }
  RecordingReport& Report() { return report_; }
  const std::wstring& Scratch() const { return scratch_.Path(); }
  const std::wstring& Dist() const { return dist_.Dist(); }
  std::wstring Install() { return State().Config.InstallPath; }

  void CreateInstallFolder() {
    CreateDirectoryW((Scratch() + L"Program Files").c_str(), nullptr);
    CreateDirectoryW(Install().c_str(), nullptr);
  }

  // One step over the state as the test left it.
  DWORD Run(DWORD (*step)(install::StepContext&)) {
    install::StepContext context{State(), recorder_, payloads_, report_};
    return step(context);
  }

  // The progress positions reported since the last call.
  std::vector<int> TakeProgress() { return std::exchange(report_.progress, {}); }

 private:
  ScratchFolder scratch_;
  test_dist::ScratchDistribution dist_;
  RecordingReport report_;
  install::InstallEngine engine_;
  // The steps' own, over the engine's state, as the engine's are.
  install::Recorder recorder_{State().Machine, State().Sealed};
  install::PayloadCheck payloads_{State().Integrity};
};

// The file one of this program's payload resources unpacks to.
inline std::string PayloadBytes(WORD id, const wchar_t* type) {
  DWORD size = 0;
  const void* bytes = LoadPayloadResource(id, type, &size);
  if (bytes == nullptr) return "<no resource>";
  std::string unpacked;
  const Unpacked result = UnpackCabinet(bytes, size, [&unpacked](const void* piece, size_t n) {
    unpacked.append(static_cast<const char*>(piece), n);
    return true;
  });
  return result == Unpacked::kDone ? unpacked : std::string("<does not unpack>");
}

}  // namespace install_test

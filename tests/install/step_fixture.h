// An install engine prepared from a scratch distribution, with its install, system and profile
// folders moved into the scratch folder, for calling the install steps one by one through the
// engine's test seam. No window is built: the engine's reports are recorded.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "install/engine.h"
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

// The tests' way to the engine's state and its private steps; the product defines none.
class EngineTestSeam {
 public:
  explicit EngineTestSeam(InstallEngine& engine) : engine_(engine) {}

  InstallState& State() { return engine_.state_; }
  DWORD Install_FilterDriver() { return engine_.Install_FilterDriver(); }
  DWORD Install_Service() { return engine_.Install_Service(); }
  DWORD Install_APP() { return engine_.Install_APP(); }
  DWORD Install_Uninstall() { return engine_.Install_Uninstall(); }
  DWORD Copy_InstallFiles() { return engine_.Copy_InstallFiles(); }
  DWORD Copy_UserManual() { return engine_.Copy_UserManual(); }
  DWORD Copy_Plugin() { return engine_.Copy_Plugin(); }
  DWORD Install_EffectAPP() { return engine_.Install_EffectAPP(); }
  DWORD Install_SoundEffectAPP() { return engine_.Install_SoundEffectAPP(); }
  DWORD Install_KB3033929() { return engine_.Install_KB3033929(); }
  DWORD Copy_KB3033929() { return engine_.Copy_KB3033929(); }
  int FindFirstFileName(const std::wstring& folder, std::wstring& name) {
    return engine_.FindFirstFileName(folder, name);
  }
  int Save_AudioDefaults() { return engine_.Save_AudioDefaults(); }

 private:
  InstallEngine& engine_;
};

}  // namespace install

namespace install_test {

class StepFixture {
 public:
  explicit StepFixture(const std::string& extraConfig = "")
      : scratch_(L"steps"),
        dist_(scratch_.Path(), test_dist::BaseConfig("NvqInstallStepsTest") + extraConfig),
        engine_(report_),
        seam_(engine_) {
    engine_.Prepare(dist_.ProgramPath(), std::wstring());
    install::InstallState& state = seam_.State();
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
  install::EngineTestSeam& Steps() { return seam_; }
  install::InstallState& State() { return seam_.State(); }
  RecordingReport& Report() { return report_; }
  const std::wstring& Scratch() const { return scratch_.Path(); }
  const std::wstring& Dist() const { return dist_.Dist(); }
  std::wstring Install() { return State().Config.InstallPath; }

  void CreateInstallFolder() {
    CreateDirectoryW((Scratch() + L"Program Files").c_str(), nullptr);
    CreateDirectoryW(Install().c_str(), nullptr);
  }

  // The progress positions reported since the last call.
  std::vector<int> TakeProgress() { return std::exchange(report_.progress, {}); }

 private:
  ScratchFolder scratch_;
  test_dist::ScratchDistribution dist_;
  RecordingReport report_;
  install::InstallEngine engine_;
  install::EngineTestSeam seam_;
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

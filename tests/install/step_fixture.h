// A wizard built from a scratch distribution, with its install, system and profile folders
// moved into the scratch folder, for calling the install steps one by one.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "app/install_messages.h"
#include "app/main_form.h"
#include "system/resources.h"
#include "tests/app/wizard_fixture.h"
#include "tests/install/install_test_support.h"

namespace install_test {

class StepFixture {
 public:
  explicit StepFixture(const std::string& extraConfig = "")
      : scratch_(L"steps"),
        wizard_(scratch_.Path(), app_test::BaseConfig("NvqInstallStepsTest") + extraConfig) {
    wizard_.Create();
    TMainForm& form = wizard_.Wizard();
    form.Config.InstallPath = scratch_.Path() + L"Program Files\\NVQ Audio\\";
    form.Config.SystemFolder = scratch_.Path() + L"sys tem\\";
    form.ProfileFolder = scratch_.Path() + L"profile\\";
    form.UninstallInfo.UninstallString = form.Config.InstallPath + L"NvqUninstall.exe";
    form.UninstallInfo.DisplayIcon = form.UninstallInfo.UninstallString;
    // This program carries the payloads of 32-bit Windows; tests that want the 64-bit choice
    // set the flag themselves.
    form.IsWow64 = 0;
    CreateDirectoryW(form.Config.SystemFolder.c_str(), nullptr);
    CreateDirectoryW(form.ProfileFolder.c_str(), nullptr);
    TakeProgress();
  }

  TMainForm& Form() { return wizard_.Wizard(); }
  const std::wstring& Scratch() const { return scratch_.Path(); }
  const std::wstring& Dist() const { return wizard_.Dist(); }
  std::wstring Install() { return Form().Config.InstallPath; }

  void CreateInstallFolder() {
    CreateDirectoryW((Scratch() + L"Program Files").c_str(), nullptr);
    CreateDirectoryW(Install().c_str(), nullptr);
  }

  // The progress positions posted to the wizard since the last call.
  std::vector<int> TakeProgress() {
    std::vector<int> positions;
    MSG message{};
    while (PeekMessageW(&message, Form().Handle(), WM_INSTALL_PROGRESS, WM_INSTALL_PROGRESS,
                        PM_REMOVE)) {
      positions.push_back(static_cast<int>(message.wParam));
    }
    return positions;
  }

 private:
  ScratchFolder scratch_;
  app_test::WizardFixture wizard_;
};

// The bytes of one of this program's payload resources.
inline std::string PayloadBytes(WORD id, const wchar_t* type) {
  DWORD size = 0;
  const void* bytes = LoadPayloadResource(id, type, &size);
  return bytes == nullptr ? std::string("<no resource>")
                          : std::string(static_cast<const char*>(bytes), size);
}

}  // namespace install_test

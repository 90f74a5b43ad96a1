// A wizard built as Setup.exe builds it, from a distribution folder that a test writes into a
// scratch folder: the configuration (with valid device-ID groups), the icon, and whatever else
// the test lays beside them. The per-user profile folder lies in the scratch folder too.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "app/background_form.h"
#include "app/main_form.h"
#include "tests/support/test_distribution.h"
#include "ui/application.h"

namespace app_test {

using test_dist::BaseConfig;
using test_dist::GroupEntry;
using test_dist::WriteFile;

class WizardFixture {
 public:
  // Makes <scratch>\dist\ with AudioConfig.cfg = `config` and the icon, and points APPDATA at
  // <scratch>\appdata\.
  WizardFixture(const std::wstring& scratch, const std::string& config);
  ~WizardFixture();

  // Builds the two windows (the constructors run here), with `language` as /LANG= gives it.
  // Errors that the forms would show in a message box are collected instead, so that no test
  // waits on a modal box.
  void Create(const std::wstring& language = std::wstring());
  // Shows the background window as the message loop does, which shows the wizard; returns
  // once FormShow has run.
  void Show();
  // Handles what is waiting in the queue for up to `milliseconds`.
  void Pump(unsigned milliseconds);

  const std::wstring& Dist() const { return dist_.Dist(); }
  const std::wstring& AppData() const { return dist_.AppData(); }
  TMainForm& Wizard() { return *wizard_; }
  TBackgroundForm& Background() { return *background_; }
  ui::Application& Application() { return application_; }
  const std::vector<std::wstring>& Errors() const { return errors_; }

 private:
  test_dist::ScratchDistribution dist_;
  ui::Application application_;
  std::unique_ptr<TBackgroundForm> background_;
  std::unique_ptr<TMainForm> wizard_;
  std::vector<std::wstring> errors_;
};

// The control with `id` anywhere below `root`; nullptr when there is none.
HWND FindControl(HWND root, int id);
// A window's text as GetWindowTextW gives it.
std::wstring WindowText(HWND window);

}  // namespace app_test

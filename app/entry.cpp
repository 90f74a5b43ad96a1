// Program entry: the path check, the two windows in their order, and the message loop.
#include <windows.h>

#include <string>

#include "app/background_form.h"
#include "app/main_form.h"
#include "ui/application.h"

namespace {

// The longest program path the setup runs from.
constexpr size_t kMaxProgramPathChars = 180;

int RunSetup() {
  ui::Application application;
  const std::wstring programPath = ui::Application::ExeName();
  if (programPath.size() > kMaxProgramPathChars) {
    MessageBoxW(nullptr, L"TLPD - Too Long Path Detector", L"ERROR", MB_OK | MB_ICONERROR);
    // Nothing else is created: no window, no trace of the configuration.
    return 0;
  }

  TBackgroundForm background(programPath);
  application.SetMainForm(background);
  TMainForm wizard(background, programPath, application);
  background.SetWizard(wizard);
  application.Run();
  return 0;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  try {
    return RunSetup();
  } catch (...) {
    ui::Application::ShowException();
    return 0;
  }
}

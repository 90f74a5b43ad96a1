// Program entry: the path check, the two windows in their order, and the message loop.
#include <windows.h>

#include <cstdlib>
#include <exception>
#include <string>

#include "app/background_form.h"
#include "app/main_form.h"
#include "system/safe_loading.h"
#include "ui/application.h"

// The C++ runtime's default terminate handler prints the exception's demangled type to stderr
// before it aborts. A windowed program has no stderr, and linking that handler statically pulls
// in the runtime's demangler and printf (about 60 KB of the stub). This definition takes the
// place of the runtime's own in the link; what is left is the same abort. wWinMain catches
// everything the setup throws, so it is reached only from a noexcept path.
void __gnu_cxx::__verbose_terminate_handler() { std::abort(); }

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
  RestrictDllSearch();
  try {
    return RunSetup();
  } catch (...) {
    ui::Application::ShowException();
    return 0;
  }
}

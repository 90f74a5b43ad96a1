#include "app/unattended.h"

#include <windows.h>

#include "base/exit_codes.h"
#include "base/trace.h"
#include "install/engine.h"
#include "system/restart.h"

namespace {

class LogReport final : public install::EngineReport {
 public:
  void Progress(int position) override { Trace(L"##### Progress %d #####\n", position); }
  void Message(const std::wstring& text) override {
    Trace(L"##### Message: %ls #####\n", text.c_str());
  }
  void Ended(const install::InstallResult&) override {}
};

}  // namespace

int PrepareUnattended(const CommandLine& arguments, const std::wstring& programPath,
                      install::InstallEngine& engine) {
  // The engine has traced each problem of the distribution.
  const install::RunView& view = engine.Prepare(programPath, arguments.language);
  if (!view.Problems.empty()) return exit_code::kBadDistribution;
  if (view.RequestedLanguageMissing) {
    Trace(L"***** /LANG=%ls: no such language in the distribution *****\n",
          arguments.language.c_str());
    return exit_code::kBadArguments;
  }
  // Before the first write: a downgrade nobody asked for leaves the machine as it is.
  if (view.Version == install::VersionAction::kDowngrade && !arguments.allowDowngrade) {
    Trace(
        L"***** Version %ls is installed, newer than this setup's %ls: nothing is changed "
        L"(/ALLOWDOWNGRADE installs it all the same) *****\n",
        view.InstalledVersion.c_str(), view.SetupVersion.c_str());
    return exit_code::kNewerVersionInstalled;
  }
  engine.ChooseLanguage(view.Language);
  return exit_code::kSuccess;
}

int RunUnattended(const CommandLine& arguments, const std::wstring& programPath) {
  LogReport report;
  install::InstallEngine engine(report);
  if (const int refused = PrepareUnattended(arguments, programPath, engine); refused != 0) {
    return refused;
  }
  const install::InstallResult result = engine.Run();
  int code = install::ExitCodeFor(result);
  if (code == exit_code::kRestartNeeded && arguments.forceRestart) {
    Trace(L"##### Restarting Windows #####\n");
    RestartWindows();
    code = exit_code::kRestartStarted;
  }
  return code;
}

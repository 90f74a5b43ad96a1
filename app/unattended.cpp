#include "app/unattended.h"

#include <windows.h>

#include "app/background_form.h"
#include "base/exit_codes.h"
#include "base/trace.h"
#include "config/language_text.h"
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

// The Language.ini of `language`, in the screen-size folder when the configuration asks for it
// and the file is there, as the wizard chooses it.
std::wstring LanguageFile(const install::InstallState& state, const std::wstring& language) {
  const AudioConfig& config = state.Config;
  if (state.Options.MultiDisplaySetting == 1) {
    const std::wstring bySize = LanguageFilePath(config.SourceFolderFullPath,
                                                 config.LanguageFolderName,
                                                 ScreenSizeFolder() + language);
    if (GetFileAttributesW(bySize.c_str()) != INVALID_FILE_ATTRIBUTES) return bySize;
  }
  return LanguageFilePath(config.SourceFolderFullPath, config.LanguageFolderName, language);
}

}  // namespace

int RunUnattended(const CommandLine& arguments, const std::wstring& programPath) {
  LogReport report;
  install::InstallEngine engine(report);
  install::InstallState& state = engine.State();
  engine.ReadEnvironment(programPath);

  const std::wstring problem = engine.FindDistributionProblem();
  if (!problem.empty()) {
    Trace(L"***** %ls *****\n", problem.c_str());
    return exit_code::kBadDistribution;
  }
  engine.PublishDeviceIdGroups();
  engine.SeedProfileFolder();
  if (!arguments.language.empty()) {
    if (!engine.IsOfferedLanguage(arguments.language)) {
      Trace(L"***** /LANG=%ls: no such language in the distribution *****\n",
            arguments.language.c_str());
      return exit_code::kBadArguments;
    }
    engine.SaveDefaultLanguage(arguments.language);
  }
  std::wstring language = engine.ReadDefaultLanguage();
  // A remembered language the distribution no longer offers gives way to one it offers, as in
  // the wizard's list.
  if (!engine.IsOfferedLanguage(language)) language = engine.FirstOfferedLanguage();
  engine.ReadInstallOptions();
  const std::wstring languageFile = LanguageFile(state, language);

  LanguageText deviceInUse;
  LanguageText stepFailed;
  std::wstring error;
  LoadLanguageText(languageFile, TextKey::LabelWarning1, deviceInUse, error);
  LoadLanguageText(languageFile, TextKey::LabelWarning2, stepFailed, error);
  state.Texts = {deviceInUse.text, stepFailed.text};
  engine.Save_AudioDefaults();

  const install::InstallResult result = engine.Run();
  int code = install::ExitCodeFor(result);
  if (code == exit_code::kRestartNeeded && arguments.forceRestart) {
    Trace(L"##### Restarting Windows #####\n");
    RestartWindows();
    code = exit_code::kRestartStarted;
  }
  return code;
}

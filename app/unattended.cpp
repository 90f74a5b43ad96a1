#include "app/unattended.h"

#include <windows.h>

#include "app/background_form.h"
#include "base/trace.h"
#include "config/language_text.h"
#include "install/engine.h"
#include "install/exit_codes.h"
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

// A broken distribution: one line that names the file and the problem, and its exit code.
int DistributionError(const std::wstring& file, const wchar_t* problem) {
  Trace(L"***** %ls: %ls *****\n", file.c_str(), problem);
  return exit_code::kBadDistribution;
}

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

  if (GetFileAttributesW(state.ConfigFilePath().c_str()) == INVALID_FILE_ATTRIBUTES) {
    return DistributionError(state.ConfigFilePath(), L"the configuration file is missing");
  }
  // The wizard cannot come up without its icon; a silent run refuses the same distribution.
  const std::wstring iconPath = state.Config.SourceFolderFullPath + state.Config.InstallIconFileName;
  if (state.Config.InstallIconFileName.empty() ||
      GetFileAttributesW(iconPath.c_str()) == INVALID_FILE_ATTRIBUTES) {
    return DistributionError(iconPath, L"the icon file named by InstallIconFileName is missing");
  }
  if (engine.PublishDeviceIdGroups() != 0) {
    return DistributionError(state.ConfigFilePath(),
                             L"a device-ID group section is missing, empty or malformed");
  }
  engine.SeedProfileFolder();
  if (!arguments.language.empty()) {
    if (!engine.IsOfferedLanguage(arguments.language)) {
      Trace(L"***** /LANG=%ls: no such language in the distribution *****\n",
            arguments.language.c_str());
      return exit_code::kBadArguments;
    }
    engine.SaveDefaultLanguage(arguments.language);
  }
  const std::wstring language = engine.ReadDefaultLanguage();
  engine.ReadInstallOptions();
  const std::wstring languageFile = LanguageFile(state, language);
  if (!engine.IsOfferedLanguage(language)) {
    return DistributionError(languageFile, L"the language to use is missing");
  }

  LanguageText deviceInUse;
  LanguageText stepFailed;
  std::wstring error;
  LoadLanguageText(languageFile, TextKey::LabelWarning1, deviceInUse, error);
  LoadLanguageText(languageFile, TextKey::LabelWarning2, stepFailed, error);
  state.Texts = {deviceInUse.text, stepFailed.text};
  engine.Save_AudioDefaults();

  const install::InstallResult result = engine.Run();
  int code = exit_code::ForResult(result);
  if (code == exit_code::kRestartNeeded && arguments.forceRestart) {
    Trace(L"##### Restarting Windows #####\n");
    RestartWindows();
    code = exit_code::kRestartStarted;
  }
  return code;
}

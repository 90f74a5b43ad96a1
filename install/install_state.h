// The state of one setup run. Its front part, RunView, is what a front end sees of the run,
// read-only; the engine alone writes either part (install/engine.h), and the steps read it.
#pragma once

#include <windows.h>

#include <array>
#include <string>
#include <vector>

#include "config/audio_config.h"
#include "config/decipher.h"
#include "config/device_id_mgr.h"
#include "config/language_text.h"
#include "install/distribution/integrity.h"
#include "install/version_policy.h"
#include "system/account.h"
#include "system/machine_facts.h"
#include "system/uninstall_entry.h"

namespace install {

// The install options of AudioConfig.cfg.
struct InstallOptions {
  int PluginEnabled = 0;
  int DesktopShortcutEnable = 0;
  int InstallWindowsKB = 0;
  int ShowRebootScreen = 0;
  int MultiDisplaySetting = 0;
};

struct StepDefinition;  // install/steps/steps.h

// A step of a run's plan and what it will write on this machine, as the plan's line in the log
// says it.
struct PlannedStep {
  const StepDefinition* step = nullptr;
  std::wstring writes;
};

// A language the distribution offers: its folder below the language root and the name a list
// shows for it.
struct OfferedLanguage {
  std::wstring Folder;
  std::wstring DisplayName;
};

struct RunView {
  // Read once, when the engine is made.
  MachineFacts Machine;
  // Who runs the setup: as LocalSystem the desktop shortcut goes to every user's desktop and
  // each user's profile copy is made at their sign-in (install/steps/local_system.h).
  RunAccount Account;
  std::wstring ProgramPath;  // the running setup program; its folder holds the distribution
  std::wstring SetupVersion;
  AudioConfig Config;
  InstallOptions Options;
  // Every problem of the distribution, in the order they are checked, each a sentence that
  // names the file and the problem. Empty: the distribution can be installed from. The front
  // ends say the first; nothing is written while there is one.
  std::vector<std::wstring> Problems;
  // The device-ID entries a run leaves out (no comma, or a code not made with this build's key),
  // each a sentence naming the file, the section and the entry. No problem for a run, which goes
  // on without them; Setup.exe /VERIFY reports them to the packager.
  std::vector<std::wstring> LeftOutEntries;
  // The language asked for on the command line is not offered.
  bool RequestedLanguageMissing = false;
  // The languages the distribution offers, ordered by folder name without regard to case: the
  // sub-folders of the language root (at the screen-size level, when the texts are chosen by
  // screen size) that [MultiLanguageFolderMap] names and that hold a Language.ini. One without
  // the texts the wizard needs is a problem.
  std::vector<OfferedLanguage> Languages;
  // The run's language: the manual's, the journal's and the remembered one. The one asked for,
  // else the remembered one while it is offered, else the first offered.
  std::wstring Language;
  // The texts of the language last loaded. A record keeps the looks of earlier loads where the
  // new file gives none.
  std::array<LanguageText, kTextCount> Texts{};
  // Why the last texts could not all be read (a number field that is not a number); the
  // language was then not chosen, unless it was the first choice.
  std::wstring TextsError;
  // The per-user folder that keeps the chosen language: APPDATA\<InstallFolderName>\.
  std::wstring ProfileFolder;
  // The entry the uninstaller step writes into the list of installed programs.
  INSTALL_MGR::_REG_UNINSTALL_INFO UninstallInfo;

  // ---- the plan, with which Prepare ends and which Run applies ----
  // The DisplayVersion of the entry already there (empty: none), and what this run is to it.
  std::wstring InstalledVersion;
  VersionAction Version = VersionAction::kInstall;
  // The Windows update is for this Windows; decided once, when the update step is planned.
  bool WindowsUpdateApplies = false;
  // The steps Run takes, in order; none while the distribution has a problem. What they write
  // follows the run's language.
  std::vector<PlannedStep> Plan;

  const LanguageText& Text(TextKey key) const { return Texts[static_cast<size_t>(key)]; }
};

struct InstallState : RunView {
  InstallState() {
    Machine = ReadMachineFacts();
    Account = ReadRunAccount();
  }
  InstallState(const InstallState&) = delete;
  InstallState& operator=(const InstallState&) = delete;

  // The screen-size level of the language files ("1366x768\"), or empty.
  std::wstring LanguageLevel;
  DEVICEID_MGR::CDeviceIdMgr UsbDeviceIds;
  DEVICEID_MGR::CDeviceIdMgr HidDeviceIds;
  DEVICEID_MGR::CDeviceIdMgr ProbeDeviceIds;
  // One provider context for the codes of all three groups.
  GroupCodeDecipherer DeviceIdDecipherer;
  // What the build recorded of the setup's payloads and seal.
  IntegrityRecord Integrity;
  // What each copy from the distribution folder must still be when it is read.
  SealedContent Sealed;

  std::wstring ConfigFilePath() const;
};

// The screen-size folder of the language files and background pictures: "1920x1080\",
// "1366x768\" or "960x540\" by the number of pixels of the screen (strict thresholds); empty for
// smaller screens.
std::wstring ScreenSizeFolder(int screenWidth, int screenHeight);

}  // namespace install

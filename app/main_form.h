// The wizard window and the state of one setup run.
#pragma once

#include <windows.h>

#include <array>
#include <atomic>
#include <string>
#include <vector>

#include "app/language_text.h"
#include "config/audio_config.h"
#include "config/device_id_mgr.h"
#include "system/install_mgr.h"
#include "system/registry.h"
#include "system/version_info.h"
#include "ui/application.h"
#include "ui/controls.h"
#include "ui/form.h"
#include "ui/notebook.h"

class TBackgroundForm;

class TMainForm : public ui::Form {
 public:
  // programPath is the full path of the running setup program; its folder is the source
  // folder of the distribution. Throws ui::Error when the configured icon cannot be loaded.
  // The application takes the configured icon and title.
  TMainForm(TBackgroundForm& owner, const std::wstring& programPath,
            ui::Application& application);
  ~TMainForm() override;

  // ---- window (app/main_form.cpp) ----
  void FormShow();
  void NextBitBtnClick();
  void FinishBitBtnClick();
  void CancelBitBtnClick();
  bool FormCloseQuery();
  void FormClose();
  void OnInstallProgress(WPARAM position);
  void OnInstallDone();
  int ReadInstallOptions();

  // A close during the installation waits for the running step; the worker checks this before
  // each further step.
  bool CloseRequested() const { return closeRequested_.load(); }

  // ---- install worker (app/install_worker.cpp) ----
  void Install();
  int PrepareInstall();

  // ---- install steps (install/) ----
  DWORD Install_FilterDriver();      // STEP1
  DWORD Install_Service();           // STEP2
  DWORD Install_APP();               // STEP3
  DWORD Install_Uninstall();         // STEP4
  DWORD Copy_InstallFiles();         // STEP5
  DWORD Copy_UserManual();           // STEP6
  DWORD Copy_Plugin();               // STEP7
  DWORD Install_EffectAPP();         // STEP8
  DWORD Install_SoundEffectAPP();    // STEP8.1
  DWORD Install_KB3033929();         // STEP10
  DWORD Copy_KB3033929();
  int FindFirstFileName(const std::wstring& folder, std::wstring& name) const;
  int Save_DeviceIdGroup(DEVICEID_MGR::CDeviceIdMgr& group, const std::wstring& registryKey,
                         const std::wstring& section, const std::wstring& configFileName);
  int Save_AudioDefaults();

  // ---- language (app/language.cpp) ----
  std::wstring ReadDefaultLanguage() const;
  void SaveDefaultLanguage(const std::wstring& name) const;
  int FillLanguageList(const std::wstring& defaultName);
  void LoadLanguageTexts(const std::wstring& folderName);
  void LoadLanguageText(TextKey key, const std::wstring& folderPart, LanguageText& record);
  static size_t ParseLanguageText(LanguageText& record, const std::vector<std::wstring>& fields);
  void ApplyLanguageTexts();
  static void ApplyLabelText(const LanguageText& record, ui::Label& label);
  void ComboBoxChange();
  // Clears ResolutionFolder when the default language has no text file at the screen size.
  void CheckDefaultLanguageFile(const std::wstring& defaultName);

  // Posts WM_INSTALL_PROGRESS; the worker's only way to move the bar.
  void PostProgress(int position) const;
  // The setup's message box: caption "Install", one OK button, owned by the wizard window.
  void ShowInstallMessage(const std::wstring& text) const;

  const LanguageText& Text(TextKey key) const { return Texts[static_cast<size_t>(key)]; }
  std::wstring ConfigFilePath() const { return Config.SourceFolderFullPath + L"AudioConfig.cfg"; }

  // ---- state of the run ----
  int IsWow64 = 0;
  std::wstring SetupVersion;
  int WindowsFamily = 2;
  int WindowsVersionCode = 0;
  int ServicePackMajor = 0;
  int RebootRequired = 0;
  int ShowRebootScreen = 0;
  int MultiDisplaySetting = 0;
  std::wstring ResolutionFolder;
  std::wstring ProfileFolder;
  int PluginEnabled = 0;
  int DesktopShortcutEnable = 0;
  int InstallWindowsKB = 0;
  DEVICEID_MGR::CDeviceIdMgr UsbDeviceIds;
  DEVICEID_MGR::CDeviceIdMgr HidDeviceIds;
  DEVICEID_MGR::CDeviceIdMgr ProbeDeviceIds;
  // One provider context for the codes of all three groups (see GroupCodeDecipherer).
  GroupCodeDecipherer DeviceIdDecipherer;
  AudioConfig Config;
  INSTALL_MGR::_REG_UNINSTALL_INFO UninstallInfo;
  std::array<LanguageText, kTextCount> Texts{};
  INSTALL_MGR::CInstallMgr InstallMgr;
  VERSIONINFO_MGR::CVersionInfoMgr VersionInfoMgr;
  bool AntivirusTipShown = false;

 private:
  void CreateControls();
  std::wstring LanguageFilePath(const std::wstring& folderPart) const;
  std::wstring TitleText() const;
  void StartInstall();

  TBackgroundForm& background_;
  std::wstring programPath_;
  bool installing_ = false;
  std::atomic<bool> closeRequested_{false};

  ui::Button BackBitBtn;
  ui::Button NextBitBtn;
  ui::Button FinishBitBtn;
  ui::Button CancelBitBtn;
  ui::Notebook Notebook;
  ui::Label SelectLangLabel;
  ui::Label VersionLabel;
  ui::Label AudioExtLabel;
  ui::ComboBox ComboBox;
  ui::Label InstallLabel;
  ui::ProgressBar ProgressBar;
  ui::Label RebootLabel;
  ui::RadioButton RebootRadioButton;
  ui::RadioButton NoRebootRadioButton;
  ui::ComboBox OriginalComboBox;
};

// The worker thread's routine; its one argument is the wizard window.
DWORD WINAPI InstallThread(LPVOID form);

// The wizard window: one front end of the install engine. It prepares the run when it is
// created, chooses the language when it is shown and at each change of its list, runs the
// engine on a worker thread after Next, and shows what the engine reports and its view says.
#pragma once

#include <windows.h>

#include <array>
#include <string>
#include <vector>

#include "config/language_text.h"
#include "install/engine.h"
#include "ui/application.h"
#include "ui/controls.h"
#include "ui/form.h"
#include "ui/notebook.h"

class TBackgroundForm;

class TMainForm : public ui::Form, public install::EngineReport {
 public:
  // programPath is the full path of the running setup program; its folder is the source
  // folder of the distribution. Throws ui::Error when the configured icon cannot be loaded.
  // The application takes the configured icon and title. `language`, when not empty, is the
  // language chosen on the command line: it is taken as a choice in the list would be.
  TMainForm(TBackgroundForm& owner, const std::wstring& programPath, ui::Application& application,
            const std::wstring& language = std::wstring());
  ~TMainForm() override;

  // ---- window (app/main_form.cpp) ----
  static constexpr int kLanguagePage = 0;
  static constexpr int kInstallPage = 1;
  static constexpr int kFinishPage = 2;
  // Shows a page, building it (and any page before it) when it is shown for the first time.
  void ShowPage(int page);
  void FormShow();
  void NextBitBtnClick();
  void FinishBitBtnClick();
  void CancelBitBtnClick();
  bool FormCloseQuery();
  void FormClose();
  void OnInstallProgress(WPARAM position);
  void EscapePressed();
  // After a change of DPI: the controls at their design places and sizes at the new DPI.
  void LayOutAgain();
  void OnInstallDone();

  // ---- install worker (app/install_worker.cpp) ----
  install::InstallEngine& Engine() { return Engine_; }
  // What the wizard knows of the run.
  const install::RunView& View() const { return Engine_.View(); }
  // The end of the run as the engine reported it; Completed until then.
  const install::InstallResult& Result() const { return Result_; }
  // What the wizard's run comes to, as an exit code: the engine's result, a restart started
  // from the finish page, or a wizard left before the installation started (cancelled). A
  // broken distribution is the application's start-up error, told apart by the entry.
  int ExitCode() const;
  // Why the wizard cannot start, as an exit code: a problem of the distribution (the
  // application's start-up error, shown by its Run), or a language asked for on the command line
  // that the distribution does not offer; 0 when it can start.
  int StartupExitCode(const ui::Application& application) const;

  // ---- language (app/language.cpp) ----
  // The offered languages into the list, the run's language selected; their number.
  int FillLanguageList();
  // Applies the run's texts to every control built so far, and keeps them for the pages built
  // later.
  void ApplyLanguageTexts();
  static void ApplyLabelText(const LanguageText& record, ui::Label& label);
  void ComboBoxChange();

  const LanguageText& Text(TextKey key) const { return View().Text(key); }

  // ---- state of the window ----
  int RebootRequired = 0;
  // The language folder names in step with ComboBox's items. Nothing shows them, so they are
  // a list rather than a hidden control.
  std::vector<std::wstring> OriginalComboBox;
  bool AntivirusTipShown = false;

  // install::EngineReport, called on the worker thread: posted messages and boxes owned by
  // the window, never a call into a control.
  void Progress(int position) override;
  void Message(const std::wstring& text) override;
  void Ended(const install::InstallResult& result) override;

 private:
  static constexpr int kOnForm = -1;
  struct ControlRow;
  // Every control of the wizard, one row each, in the order they are made.
  std::vector<ControlRow> ControlRows();
  void CreateControls();
  void CreateRowsOn(int page, ui::Window& parent);
  // Makes a page and its controls, as they would look now had they been made with the form.
  void BuildPage(int page);
  void ApplyTextsTo(int page, const std::array<LanguageText, kTextCount>& texts);
  std::wstring LanguageFolderAt(int index) const;
  std::wstring TitleText() const;
  void StartInstall();
  // The finish page of a run that did not complete.
  void ShowNothingChanged();

  TBackgroundForm& background_;
  install::InstallEngine Engine_{*this};
  install::InstallResult Result_;
  bool installing_ = false;
  bool cancelRequested_ = false;
  bool installStarted_ = false;
  bool restartStarted_ = false;
  // Every set of texts applied, in order, for the pages built later.
  std::vector<std::array<LanguageText, kTextCount>> appliedTexts_;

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
};

// The worker thread's routine; its one argument is the wizard window.
DWORD WINAPI InstallThread(LPVOID form);

// The wizard window: construction, layout, pages, buttons and the worker's messages.
#include "app/main_form.h"

#include <windows.h>
#include <shellapi.h>

#include "app/background_form.h"
#include "app/control_ids.h"
#include "app/install_messages.h"
#include "base/trace.h"
#include "install/exit_codes.h"
#include "system/handles.h"
#include "system/restart.h"
#include "system/version_info.h"
#include "ui/application.h"
#include "ui/message_box.h"

namespace {

constexpr int kClientWidth = 430;
constexpr int kClientHeight = 153;
constexpr int kLanguagePage = 0;
constexpr int kInstallPage = 1;
constexpr int kFinishPage = 2;
constexpr int kLabelFontHeight = 13;
constexpr int kRadioFontHeight = 12;
constexpr DWORD kShowSettleMs = 100;
// For a language file without the LabelInstallFailed key.
constexpr const wchar_t* kNothingChangedFallback =
    L"Setup could not complete the installation. Nothing was changed on this computer.";

void SetControlId(ui::Window& control, int id) {
  SetWindowLongPtrW(control.Handle(), GWLP_ID, id);
}

}  // namespace

TMainForm::TMainForm(TBackgroundForm& owner, const std::wstring& programPath,
                     ui::Application& application, const std::wstring& language)
    : background_(owner), commandLineLanguage_(language) {
  CreateControls();

  Trace(L"\n");
  TraceEnter(L"TMainForm::TMainForm");
  Engine_.ReadEnvironment(programPath);
  // A distribution the setup cannot install from ends it with a box that names the problem,
  // before anything is shown or written.
  const std::wstring problem = Engine_.FindDistributionProblem();
  if (!problem.empty()) {
    Trace(L"***** %ls *****\n", problem.c_str());
    application.SetStartupError(problem);
    return;
  }
  const AudioConfig& config = State().Config;
  const std::wstring iconPath = config.SourceFolderFullPath + config.InstallIconFileName;
  application.SetIconFromFile(iconPath);
  SetIconFromFile(iconPath);
  application.SetTitle(config.InstallAppTitle);
}

// The window goes first, so that no message reaches members that are already gone.
TMainForm::~TMainForm() { DestroyHandle(); }

void TMainForm::CreateControls() {
  ui::FormDesign design;
  design.className = kMainFormClass;
  design.caption = L"NVQ 7.1 USB Audio Setup";
  design.clientWidth = kClientWidth;
  design.clientHeight = kClientHeight;
  design.border = ui::BorderStyle::Single;
  design.owner = background_.Handle();
  Create(design);

  const ui::FontSpec labelFont{L"Tahoma", kLabelFontHeight, false};
  const ui::FontSpec radioFont{L"Tahoma", kRadioFontHeight, false};

  BackBitBtn.Create(*this, L"< Back", {8, 119, 75, 25});
  BackBitBtn.SetEnabled(false);
  BackBitBtn.SetVisible(false);
  NextBitBtn.Create(*this, L"Next >", {120, 119, 75, 25});
  FinishBitBtn.Create(*this, L"Finish", {232, 119, 75, 25});
  FinishBitBtn.SetEnabled(false);
  CancelBitBtn.Create(*this, L"Cancel", {339, 119, 75, 25});
  SetDefaultButton(NextBitBtn);

  Notebook.Create(*this, {0, 0, kClientWidth, 115});
  ui::Page& languagePage = Notebook.AddPage(L"Language");
  ui::Page& installPage = Notebook.AddPage(L"InstallPage");
  ui::Page& finishPage = Notebook.AddPage(L"FinishPage");

  SelectLangLabel.Create(languagePage, L"Select Language :", {16, 52, 103, 16});
  VersionLabel.Create(languagePage, L"Select language version of 7.1 USB", {184, 20, 200, 16});
  AudioExtLabel.Create(languagePage, L"Audio Extension for installation", {184, 52, 175, 16});
  ComboBox.Create(languagePage, {16, 74, 153, 21});
  InstallLabel.Create(installPage, L"Installing...", {16, 24, 63, 16});
  ProgressBar.Create(installPage, {16, 60, 361, 25});
  RebootLabel.Create(finishPage, L"Setup will reboot your computer to complete the Install",
                     {40, 10, 315, 16});
  RebootLabel.SetWordWrap(true);
  RebootRadioButton.Create(finishPage, L"Yes, reboot now", {40, 67, 374, 24});
  NoRebootRadioButton.Create(finishPage, L"No, reboot later", {40, 93, 374, 17});
  NoRebootRadioButton.SetChecked(true);
  // Holds the language folder names in step with ComboBox; never shown.
  OriginalComboBox.Create(*this, {16, 25, 153, 21});
  OriginalComboBox.SetVisible(false);

  for (ui::Label* label :
       {&SelectLangLabel, &VersionLabel, &AudioExtLabel, &InstallLabel, &RebootLabel}) {
    label->SetFont(labelFont);
  }
  RebootRadioButton.SetFont(radioFont);
  NoRebootRadioButton.SetFont(radioFont);

  SetControlId(BackBitBtn, kBackBitBtnId);
  SetControlId(NextBitBtn, kNextBitBtnId);
  SetControlId(FinishBitBtn, kFinishBitBtnId);
  SetControlId(CancelBitBtn, kCancelBitBtnId);
  SetControlId(Notebook, kNotebookId);
  SetControlId(SelectLangLabel, kSelectLangLabelId);
  SetControlId(VersionLabel, kVersionLabelId);
  SetControlId(AudioExtLabel, kAudioExtLabelId);
  SetControlId(ComboBox, kComboBoxId);
  SetControlId(InstallLabel, kInstallLabelId);
  SetControlId(ProgressBar, kProgressBarId);
  SetControlId(RebootLabel, kRebootLabelId);
  SetControlId(RebootRadioButton, kRebootRadioButtonId);
  SetControlId(NoRebootRadioButton, kNoRebootRadioButtonId);
  SetControlId(OriginalComboBox, kOriginalComboBoxId);

  NextBitBtn.OnClick = [this] { NextBitBtnClick(); };
  FinishBitBtn.OnClick = [this] { FinishBitBtnClick(); };
  CancelBitBtn.OnClick = [this] { CancelBitBtnClick(); };
  ComboBox.OnChange = [this] { ComboBoxChange(); };
  OnShow = [this] { FormShow(); };
  OnCloseQuery = [this] { return FormCloseQuery(); };
  OnClose = [this] { FormClose(); };
  OnMessage(WM_INSTALL_PROGRESS, [this](WPARAM position, LPARAM) { OnInstallProgress(position); });
  OnMessage(WM_INSTALL_DONE, [this](WPARAM, LPARAM) { OnInstallDone(); });
}

void TMainForm::Progress(int position) {
  PostMessageW(Handle(), WM_INSTALL_PROGRESS, static_cast<WPARAM>(position), 0);
}

void TMainForm::Message(const std::wstring& text) { ui::ShowMessage(Handle(), text); }

void TMainForm::Ended(const install::InstallResult& result) {
  // Written before the post; the window reads it only when the message arrives.
  Result_ = result;
  PostMessageW(Handle(), WM_INSTALL_DONE, 0, 0);
}

std::wstring TMainForm::TitleText() const {
  return Text(TextKey::LabelTitle).text + L" (V" + State().SetupVersion + L")";
}

void TMainForm::FormShow() {
  TraceEnter(L"TMainForm::FormShow");
  GetFileVersionText(State().ProgramPath, State().SetupVersion);

  background_.SetBounds({0, 0, background_.BackgroundAreaWidth, background_.BackgroundAreaHeight});
  background_.Repaint();

  // The groups were checked when the wizard was built; a wizard shown without them ends.
  if (Engine_.PublishDeviceIdGroups() != 0) {
    PostMessageW(Handle(), WM_QUIT, 0, 0);
    return;
  }

  Notebook.SetPageIndex(kLanguagePage);
  SetFocus(NextBitBtn.Handle());

  Engine_.SeedProfileFolder();
  // A language named on the command line is a choice made before the list is shown.
  if (!commandLineLanguage_.empty()) Engine_.SaveDefaultLanguage(commandLineLanguage_);
  const std::wstring defaultLanguage = Engine_.ReadDefaultLanguage();
  ReadInstallOptions();
  CheckDefaultLanguageFile(defaultLanguage);
  FillLanguageList(defaultLanguage);
  // A remembered language that the distribution no longer offers gives way to the one the list
  // shows, so that the texts match the list.
  const std::wstring shown = OriginalComboBox.Item(ComboBox.ItemIndex());
  LoadLanguageTexts(Engine_.IsOfferedLanguage(defaultLanguage) || shown.empty() ? defaultLanguage
                                                                                  : shown);
  ApplyLanguageTexts();
  Engine_.Save_AudioDefaults();
  Sleep(kShowSettleMs);
}

int TMainForm::ReadInstallOptions() {
  Engine_.ReadInstallOptions();
  const install::InstallOptions& options = State().Options;
  RebootRadioButton.SetVisible(options.ShowRebootScreen == 1);
  NoRebootRadioButton.SetVisible(options.ShowRebootScreen == 1);
  if (options.MultiDisplaySetting == 1) {
    std::wstring folder = ScreenSizeFolder();
    if (!folder.empty()) ResolutionFolder = folder;
  }
  return 0;
}

void TMainForm::NextBitBtnClick() {
  if (Notebook.PageIndex() != kLanguagePage) return;
  const std::wstring& tip = Text(TextKey::AntivirusTip).text;
  if (!tip.empty() && !AntivirusTipShown) {
    ui::ShowMessage(Handle(), tip);
    AntivirusTipShown = true;
    return;
  }
  Notebook.SetPageIndex(kInstallPage);
  BackBitBtn.SetEnabled(false);
  NextBitBtn.SetEnabled(false);
  StartInstall();
}

void TMainForm::StartInstall() {
  // The engine reports the failure and refusal messages in the language chosen now.
  State().Texts = {Text(TextKey::LabelWarning1).text, Text(TextKey::LabelWarning2).text};
  KernelHandle thread(CreateThread(nullptr, 0, InstallThread, this, 0, nullptr));
  if (!thread) {
    Trace(L"***** Create install thread FAIL! *****\n");
    PostMessageW(Handle(), WM_INSTALL_DONE, 0, 0);
    return;
  }
  installing_ = true;
  installStarted_ = true;
}

void TMainForm::OnInstallProgress(WPARAM position) {
  ProgressBar.SetPosition(static_cast<int>(position));
  ui::Application::ProcessMessages();
}

void TMainForm::OnInstallDone() {
  installing_ = false;
  if (Engine_.CancelRequested()) {
    Close();
    return;
  }
  RebootRequired = Result_.rebootRequired ? 1 : 0;
  Notebook.SetPageIndex(kFinishPage);
  if (Result_.outcome != install::Outcome::Completed) ShowNothingChanged();
  if (RebootRequired == 1) RebootRadioButton.SetChecked(true);
  if (State().Options.ShowRebootScreen == 0) RebootRadioButton.SetChecked(false);
  BackBitBtn.SetEnabled(false);
  NextBitBtn.SetEnabled(false);
  CancelBitBtn.SetEnabled(false);
  FinishBitBtn.SetEnabled(true);
  NextBitBtn.SetVisible(false);
  CancelBitBtn.SetVisible(false);
  EnableSystemMenuItem(SC_CLOSE, true);
  SetDefaultButton(FinishBitBtn);
  SetFocus(FinishBitBtn.Handle());
}

void TMainForm::ShowNothingChanged() {
  // The run was undone: no reboot to offer and no application to start.
  std::wstring text = Text(TextKey::LabelInstallFailed).text;
  if (text.empty()) text = kNothingChangedFallback;
  if (Result_.outcome == install::Outcome::Failed) text += L" " + install::CodeText(Result_.stepCode);
  RebootLabel.SetVisible(true);
  RebootLabel.SetText(text);
  RebootRadioButton.SetChecked(false);
  NoRebootRadioButton.SetChecked(false);
  RebootRadioButton.SetVisible(false);
  NoRebootRadioButton.SetVisible(false);
}

void TMainForm::FinishBitBtnClick() {
  if (Result_.outcome != install::Outcome::Completed) {
    PostMessageW(Handle(), WM_CLOSE, 0, 0);
    return;
  }
  if (RebootRadioButton.Checked()) {
    RestartWindows();
    restartStarted_ = true;
  } else {
    const AudioConfig& config = State().Config;
    const std::wstring application = config.InstallPath + config.APPFileName + L".exe";
    // The application gets its own path as its one parameter, quoted so that a path with
    // spaces stays one argument.
    const std::wstring parameters = L"\"" + application + L"\"";
    SHELLEXECUTEINFOW execute{};
    execute.cbSize = sizeof(execute);
    execute.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    execute.lpFile = application.c_str();
    execute.lpParameters = parameters.c_str();
    execute.nShow = SW_HIDE;
    if (ShellExecuteExW(&execute)) {
      KernelHandle started(execute.hProcess);  // not waited for; only released
    }
  }
  PostMessageW(Handle(), WM_CLOSE, 0, 0);
}

void TMainForm::CancelBitBtnClick() { Close(); }

int TMainForm::ExitCode() const {
  if (!installStarted_) return exit_code::kCancelled;
  const int code = exit_code::ForResult(Result_);
  return code == exit_code::kRestartNeeded && restartStarted_ ? exit_code::kRestartStarted : code;
}

bool TMainForm::FormCloseQuery() {
  if (!installing_) return true;
  // Closing during the installation: the running step finishes, no further step starts, and
  // the window closes when the worker reports its end. No file is left half written.
  Engine_.RequestCancel();
  Hide();
  background_.Hide();
  return false;
}

void TMainForm::FormClose() { background_.Close(); }

// The wizard window: construction, layout, pages, buttons and the worker's messages.
#include "app/main_form.h"

#include <windows.h>
#include <shellapi.h>

#include <optional>

#include "app/background_form.h"
#include "app/control_ids.h"
#include "app/install_messages.h"
#include "base/exit_codes.h"
#include "base/handles.h"
#include "base/trace.h"
#include "system/restart.h"
#include "ui/application.h"
#include "ui/message_box.h"

namespace {

// Design pixels (at 96 DPI), as every position and size of the rows below.
constexpr int kClientWidth = 430;
constexpr int kClientHeight = 153;
const ui::Rect kNotebookBounds{0, 0, kClientWidth, 115};
constexpr int kLabelFontHeight = 13;
constexpr int kRadioFontHeight = 12;
constexpr DWORD kShowSettleMs = 100;
// For a language file without the LabelInstallFailed key.
constexpr const wchar_t* kNothingChangedFallback =
    L"Setup could not complete the installation. Nothing was changed on this computer.";

constexpr const wchar_t* kPageNames[] = {L"Language", L"InstallPage", L"FinishPage"};

const ui::FontSpec kLabelFont{L"Tahoma", kLabelFontHeight, false};
const ui::FontSpec kRadioFont{L"Tahoma", kRadioFontHeight, false};

}  // namespace

// One control of the wizard: where it lies (in design pixels, scaled to the wizard's DPI where
// the row becomes a window), how it is made, and which text of the language file it shows. The
// row's constructor fixes the kind by the member's type.
struct TMainForm::ControlRow {
  enum class Kind { Button, Label, ComboBox, ProgressBar, RadioButton };

  ControlRow(ui::Button& button, int onPage, int controlId, const wchar_t* caption, ui::Rect place,
             TextKey textKey)
      : control(button),
        kind(Kind::Button),
        page(onPage),
        id(controlId),
        text(caption),
        bounds(place),
        key(textKey) {}
  ControlRow(ui::Label& label, int onPage, int controlId, const wchar_t* caption, ui::Rect place,
             TextKey textKey, bool wraps = false)
      : control(label),
        kind(Kind::Label),
        page(onPage),
        id(controlId),
        text(caption),
        bounds(place),
        font(&kLabelFont),
        key(textKey),
        wordWrap(wraps) {}
  ControlRow(ui::RadioButton& radio, int onPage, int controlId, const wchar_t* caption,
             ui::Rect place, TextKey textKey)
      : control(radio),
        kind(Kind::RadioButton),
        page(onPage),
        id(controlId),
        text(caption),
        bounds(place),
        font(&kRadioFont),
        key(textKey) {}
  ControlRow(ui::ComboBox& combo, int onPage, int controlId, ui::Rect place)
      : control(combo), kind(Kind::ComboBox), page(onPage), id(controlId), bounds(place) {}
  ControlRow(ui::ProgressBar& bar, int onPage, int controlId, ui::Rect place)
      : control(bar), kind(Kind::ProgressBar), page(onPage), id(controlId), bounds(place) {}

  ui::Window& control;
  Kind kind;
  int page;  // kOnForm or the page's index
  int id;
  const wchar_t* text = L"";  // the design caption, until a language file gives one
  ui::Rect bounds;
  const ui::FontSpec* font = nullptr;  // null: the parent's
  std::optional<TextKey> key;
  bool wordWrap = false;  // a label that wraps keeps its width when its text or font changes
};

std::vector<TMainForm::ControlRow> TMainForm::ControlRows() {
  using Key = TextKey;
  // One row per control, kept as rows.
  // clang-format off
  return {
      {BackBitBtn, kOnForm, kBackBitBtnId, L"< Back", {8, 119, 75, 25}, Key::LabelBackBtn},
      {NextBitBtn, kOnForm, kNextBitBtnId, L"Next >", {120, 119, 75, 25}, Key::LabelNextBtn},
      {FinishBitBtn, kOnForm, kFinishBitBtnId, L"Finish", {232, 119, 75, 25}, Key::LabelFinishBtn},
      {CancelBitBtn, kOnForm, kCancelBitBtnId, L"Cancel", {339, 119, 75, 25}, Key::LabelCancelBtn},
      {VersionLabel, kLanguagePage, kVersionLabelId, L"Select language version of 7.1 USB",
       {184, 20, 200, 16}, Key::LabelVersion},
      {AudioExtLabel, kLanguagePage, kAudioExtLabelId, L"Audio Extension for installation",
       {184, 52, 175, 16}, Key::LabelAudioExt},
      // Right before the list: a screen reader names the list by the label before it.
      {SelectLangLabel, kLanguagePage, kSelectLangLabelId, L"Select Language :", {16, 52, 103, 16},
       Key::LabelSelectLang},
      {ComboBox, kLanguagePage, kComboBoxId, {16, 74, 153, 21}},
      {InstallLabel, kInstallPage, kInstallLabelId, L"Installing...", {16, 24, 63, 16},
       Key::LabelInstall},
      {ProgressBar, kInstallPage, kProgressBarId, {16, 60, 361, 25}},
      {RebootLabel, kFinishPage, kRebootLabelId,
       L"Setup will reboot your computer to complete the Install", {40, 10, 315, 16},
       Key::LabelReboot, true},
      {RebootRadioButton, kFinishPage, kRebootRadioButtonId, L"Yes, reboot now",
       {40, 67, 374, 24}, Key::LabelRebootRadioBtn},
      {NoRebootRadioButton, kFinishPage, kNoRebootRadioButtonId, L"No, reboot later",
       {40, 93, 374, 17}, Key::LabelNoRebootRadioBtn},
  };
  // clang-format on
}

TMainForm::TMainForm(TBackgroundForm& owner, const std::wstring& programPath,
                     ui::Application& application, const std::wstring& language)
    : background_(owner) {
  CreateControls();

  Trace(L"\n");
  TraceEnter(L"TMainForm::TMainForm");
  const install::RunView& view = Engine_.Prepare(programPath, language);
  // A distribution the setup cannot install from ends it with a box that names the problem,
  // before anything is shown or written.
  if (!view.Problems.empty()) {
    application.SetStartupError(view.Problems.front());
    return;
  }
  const AudioConfig& config = view.Config;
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

  CreateRowsOn(kOnForm, *this);
  BackBitBtn.SetEnabled(false);
  BackBitBtn.SetVisible(false);
  FinishBitBtn.SetEnabled(false);
  SetDefaultButton(NextBitBtn);

  Notebook.Create(*this, Scale(kNotebookBounds));
  SetWindowLongPtrW(Notebook.Handle(), GWLP_ID, kNotebookId);
  // The install and finish pages are made when they are first shown: the first page comes up
  // sooner, and nothing on them is seen before.
  BuildPage(kLanguagePage);

  NextBitBtn.OnClick = [this] { NextBitBtnClick(); };
  FinishBitBtn.OnClick = [this] { FinishBitBtnClick(); };
  CancelBitBtn.OnClick = [this] { CancelBitBtnClick(); };
  ComboBox.OnChange = [this] { ComboBoxChange(); };
  OnShow = [this] { FormShow(); };
  OnCloseQuery = [this] { return FormCloseQuery(); };
  OnEscape = [this] { EscapePressed(); };
  OnDpiChanged = [this] { LayOutAgain(); };
  OnClose = [this] { FormClose(); };
  OnMessage(WM_INSTALL_PROGRESS, [this](WPARAM position, LPARAM) { OnInstallProgress(position); });
  OnMessage(WM_INSTALL_DONE, [this](WPARAM, LPARAM) { OnInstallDone(); });
}

void TMainForm::CreateRowsOn(int page, ui::Window& parent) {
  for (const ControlRow& row : ControlRows()) {
    if (row.page != page) continue;
    const ui::Rect bounds = parent.Scale(row.bounds);
    switch (row.kind) {
      // Each cast matches the constructor that set the kind.
      case ControlRow::Kind::Button:
        static_cast<ui::Button&>(row.control).Create(parent, row.text, bounds);
        break;
      case ControlRow::Kind::Label:
        static_cast<ui::Label&>(row.control).Create(parent, row.text, bounds);
        // Before the font, so that the width measured at creation is the one kept.
        if (row.wordWrap) static_cast<ui::Label&>(row.control).SetWordWrap(true);
        break;
      case ControlRow::Kind::RadioButton:
        static_cast<ui::RadioButton&>(row.control).Create(parent, row.text, bounds);
        break;
      case ControlRow::Kind::ComboBox:
        static_cast<ui::ComboBox&>(row.control).Create(parent, bounds);
        break;
      case ControlRow::Kind::ProgressBar:
        static_cast<ui::ProgressBar&>(row.control).Create(parent, bounds);
        break;
    }
    if (row.font != nullptr) row.control.SetFont(*row.font);
    SetWindowLongPtrW(row.control.Handle(), GWLP_ID, row.id);
  }
}

void TMainForm::BuildPage(int page) {
  CreateRowsOn(page, Notebook.AddPage(kPageNames[page]));
  if (page == kFinishPage) {
    NoRebootRadioButton.SetChecked(true);
    const bool offered = View().Options.ShowRebootScreen == 1;
    RebootRadioButton.SetVisible(offered);
    NoRebootRadioButton.SetVisible(offered);
  }
  // Every set of texts applied so far, in turn: a text changes only the looks it names, so the
  // page looks as it would had it been there from the start.
  for (const std::array<LanguageText, kTextCount>& texts : appliedTexts_) {
    ApplyTextsTo(page, texts);
  }
}

void TMainForm::LayOutAgain() {
  // The fonts are at the new DPI already; every control goes back to its design place at it,
  // and the texts then size the labels and move them where the language file says, as when
  // the page was built.
  Notebook.SetBounds(Scale(kNotebookBounds));
  for (const ControlRow& row : ControlRows()) {
    if (row.page >= Notebook.PageCount()) continue;
    row.control.SetBounds(row.control.Scale(row.bounds));
    // A label measures its text again at its new font (a text applied below does too).
    if (row.kind == ControlRow::Kind::Label) row.control.SetText(row.control.Text());
  }
  for (const std::array<LanguageText, kTextCount>& texts : appliedTexts_) {
    ApplyTextsTo(kOnForm, texts);
    for (int page = 0; page < Notebook.PageCount(); ++page) ApplyTextsTo(page, texts);
  }
  Repaint();
}

void TMainForm::EscapePressed() {
  // Esc is the Cancel button while there is one; on the finish page it is the close box.
  if (CancelBitBtn.Visible() && CancelBitBtn.Enabled()) {
    CancelBitBtnClick();
  } else {
    Close();
  }
}

void TMainForm::ApplyTextsTo(int page, const std::array<LanguageText, kTextCount>& texts) {
  for (const ControlRow& row : ControlRows()) {
    if (row.page != page || !row.key) continue;
    const LanguageText& record = texts[static_cast<size_t>(*row.key)];
    if (row.kind == ControlRow::Kind::Label) {
      ApplyLabelText(record, static_cast<ui::Label&>(row.control));
    } else {
      row.control.SetText(record.text);
    }
  }
}

void TMainForm::ShowPage(int page) {
  while (Notebook.PageCount() <= page) BuildPage(Notebook.PageCount());
  Notebook.SetPageIndex(page);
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
  return Text(TextKey::LabelTitle).text + L" (V" + View().SetupVersion + L")";
}

void TMainForm::FormShow() {
  TraceEnter(L"TMainForm::FormShow");

  background_.SetBounds(background_.Scale(background_.AreaDesign()));
  background_.Repaint();

  // A wizard built from a distribution with a problem is never shown: its start-up error is.
  // Shown all the same, it ends without writing anything.
  if (!View().Problems.empty()) {
    PostMessageW(Handle(), WM_QUIT, 0, 0);
    return;
  }

  // The language the run starts with: what the wizard writes when it is shown is written now.
  const install::RunView& view = Engine_.ChooseLanguage(View().Language);
  ShowPage(kLanguagePage);
  SetFocus(NextBitBtn.Handle());
  FillLanguageList();
  // A numeric field that is no number ends the show here, as the framework's conversion error
  // did; the window stays usable.
  if (!view.TextsError.empty()) {
    ReportError(view.TextsError);
    return;
  }
  ApplyLanguageTexts();
  Sleep(kShowSettleMs);
}

void TMainForm::NextBitBtnClick() {
  if (Notebook.PageIndex() != kLanguagePage) return;
  const std::wstring& tip = Text(TextKey::AntivirusTip).text;
  if (!tip.empty() && !AntivirusTipShown) {
    ui::ShowMessage(Handle(), tip);
    AntivirusTipShown = true;
    return;
  }
  ShowPage(kInstallPage);
  BackBitBtn.SetEnabled(false);
  NextBitBtn.SetEnabled(false);
  StartInstall();
}

void TMainForm::StartInstall() {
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
  if (cancelRequested_) {
    Close();
    return;
  }
  RebootRequired = Result_.rebootRequired ? 1 : 0;
  ShowPage(kFinishPage);
  if (Result_.outcome != install::Outcome::Completed) ShowNothingChanged();
  if (RebootRequired == 1) RebootRadioButton.SetChecked(true);
  if (View().Options.ShowRebootScreen == 0) RebootRadioButton.SetChecked(false);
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
  if (Result_.outcome == install::Outcome::Failed)
    text += L" " + install::CodeText(Result_.stepCode);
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
    const AudioConfig& config = View().Config;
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
  const int code = install::ExitCodeFor(Result_);
  return code == exit_code::kRestartNeeded && restartStarted_ ? exit_code::kRestartStarted : code;
}

int TMainForm::StartupExitCode(const ui::Application& application) const {
  if (!application.StartupError().empty()) return exit_code::kBadDistribution;
  return View().RequestedLanguageMissing ? exit_code::kBadArguments : exit_code::kSuccess;
}

bool TMainForm::FormCloseQuery() {
  if (!installing_) return true;
  // Closing during the installation: the running step finishes, no further step starts, and
  // the window closes when the worker reports its end. No file is left half written.
  cancelRequested_ = true;
  Engine_.Cancel();
  Hide();
  background_.Hide();
  return false;
}

void TMainForm::FormClose() {
  // Posted, not sent: closing the background destroys the windows it owns, this one among them,
  // and destroying the wizard inside its own WM_CLOSE left the common controls' subclass record
  // freed while still in use (the heap was then damaged, and the program died writing its last
  // log line). The wizard finishes its close first; the background follows from the queue.
  PostMessageW(background_.Handle(), WM_CLOSE, 0, 0);
}

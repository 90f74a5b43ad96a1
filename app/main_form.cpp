// The wizard window: construction, layout, pages, buttons and the worker's messages.
#include "app/main_form.h"

#include <windows.h>
#include <shellapi.h>

#include "app/background_form.h"
#include "app/control_ids.h"
#include "app/install_messages.h"
#include "base/trace.h"
#include "config/profile.h"
#include "system/files.h"
#include "system/handles.h"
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
constexpr const wchar_t* kUninstallKeyPath =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\NVQ73xxAudioExt";

void SetControlId(ui::Window& control, int id) {
  SetWindowLongPtrW(control.Handle(), GWLP_ID, id);
}

int QueryIsWow64() {
  // A 64-bit build of the setup (the test build on machines without 32-bit Wine) runs on
  // 64-bit Windows just as the 32-bit setup does under WOW64, and takes the same paths.
  if (sizeof(void*) == 8) return 1;
  using IsWow64ProcessFn = BOOL(WINAPI*)(HANDLE, PBOOL);
  // Looked up by name: kernel32 of older Windows lacks it.
  HMODULE kernel = GetModuleHandleW(L"kernel32");
  auto isWow64Process = kernel == nullptr ? nullptr
                                          : reinterpret_cast<IsWow64ProcessFn>(reinterpret_cast<void*>(
                                                GetProcAddress(kernel, "IsWow64Process")));
  BOOL wow64 = FALSE;
  if (isWow64Process == nullptr || !isWow64Process(GetCurrentProcess(), &wow64)) return 0;
  return wow64 ? 1 : 0;
}

void EnableShutdownPrivilege() {
  KernelHandle token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY,
                        token.Receive())) {
    return;
  }
  TOKEN_PRIVILEGES privileges{};
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  if (LookupPrivilegeValueW(nullptr, L"SeShutdownPrivilege", &privileges.Privileges[0].Luid)) {
    AdjustTokenPrivileges(token.Get(), FALSE, &privileges, 0, nullptr, nullptr);
  }
}

}  // namespace

TMainForm::TMainForm(TBackgroundForm& owner, const std::wstring& programPath,
                     ui::Application& application)
    : background_(owner), programPath_(programPath) {
  CreateControls();

  Trace(L"\n");
  TraceEnter(L"TMainForm::TMainForm");
  GetFileVersionText(ui::Application::ExeName(), SetupVersion);
  IsWow64 = QueryIsWow64();
  WindowsFamily = 2;
  if (GetWindowsVersion(&WindowsFamily, &WindowsVersionCode, &ServicePackMajor) != 0) {
    Trace(L"***** Get Windows Version FAIL! *****\n");
  }
  LoadAudioConfig(L"AudioConfig.cfg", programPath_, Config);

  const std::wstring iconPath = Config.SourceFolderFullPath + Config.InstallIconFileName;
  application.SetIconFromFile(iconPath);
  SetIconFromFile(iconPath);
  application.SetTitle(Config.InstallAppTitle);

  UninstallInfo.KeyPath = kUninstallKeyPath;
  UninstallInfo.DisplayName = Config.UninstallDisplayName;
  UninstallInfo.UninstallString = Config.InstallPath + Config.UninstallFileName + L".exe";
  UninstallInfo.DisplayIcon = UninstallInfo.UninstallString;
  UninstallInfo.DisplayVersion = SetupVersion;
  UninstallInfo.Publisher = Config.Publisher;

  RebootRequired = 0;
  AntivirusTipShown = false;
  PluginEnabled = DesktopShortcutEnable = InstallWindowsKB = ShowRebootScreen =
      MultiDisplaySetting = 0;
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

void TMainForm::PostProgress(int position) const {
  PostMessageW(Handle(), WM_INSTALL_PROGRESS, static_cast<WPARAM>(position), 0);
}

void TMainForm::ShowInstallMessage(const std::wstring& text) const {
  ui::ShowMessage(Handle(), text);
}

std::wstring TMainForm::TitleText() const {
  return Text(TextKey::LabelTitle).text + L" (V" + SetupVersion + L")";
}

void TMainForm::FormShow() {
  TraceEnter(L"TMainForm::FormShow");
  GetFileVersionText(ui::Application::ExeName(), SetupVersion);

  background_.SetBounds({0, 0, background_.BackgroundAreaWidth, background_.BackgroundAreaHeight});
  background_.Repaint();

  // A group that cannot be loaded ends the setup without a word.
  if (Save_DeviceIdGroup(UsbDeviceIds, L"NVQ USB DeviceId Group", L"USB_VID_PID",
                         L"AudioConfig.cfg") != 0 ||
      Save_DeviceIdGroup(HidDeviceIds, L"NVQ HID DeviceId Group", L"HID_VID_PID",
                         L"AudioConfig.cfg") != 0) {
    PostMessageW(Handle(), WM_QUIT, 0, 0);
    return;
  }
  // The device probe acts on the devices of the USB group, whose filter is being replaced.
  ProbeDeviceIds.OpenFromFile(ConfigFilePath(), L"USB_VID_PID", DeviceIdDecipherer);

  Notebook.SetPageIndex(kLanguagePage);
  SetFocus(NextBitBtn.Handle());

  std::wstring appData;
  if (DWORD needed = GetEnvironmentVariableW(L"APPDATA", nullptr, 0); needed > 0) {
    appData.resize(needed);
    DWORD length = GetEnvironmentVariableW(L"APPDATA", appData.data(), needed);
    appData.resize(length < needed ? length : 0);
  }
  ProfileFolder = appData + L"\\" + Config.InstallFolderName + L"\\";

  // The profile copy keeps the user's language choice: it is seeded only when it is missing,
  // whatever else the folder holds.
  const std::wstring profileConfig = ProfileFolder + L"AudioConfig.cfg";
  if (GetFileAttributesW(profileConfig.c_str()) == INVALID_FILE_ATTRIBUTES) {
    CreateDirectoryPath(ProfileFolder);
    for (const wchar_t* name : {L"AudioConfig.cfg", L"DefaultProfile.ini"}) {
      const std::wstring target = ProfileFolder + name;
      CopyFileOverwrite(Config.SourceFolderFullPath + name, target);
      SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
  }

  const std::wstring defaultLanguage = ReadDefaultLanguage();
  ReadInstallOptions();
  CheckDefaultLanguageFile(defaultLanguage);
  FillLanguageList(defaultLanguage);
  LoadLanguageTexts(defaultLanguage);
  ApplyLanguageTexts();
  Save_AudioDefaults();
  Sleep(kShowSettleMs);
}

int TMainForm::ReadInstallOptions() {
  const std::wstring config = ConfigFilePath();
  std::wstring plugin;
  PluginEnabled = ReadProfileString(config, L"Plugin", L"PluginFolderName", plugin) == 0 ? 1 : 0;
  DesktopShortcutEnable = ReadProfileInteger(config, L"Install", L"DesktopShortcutEnable", 0);
  InstallWindowsKB = ReadProfileInteger(config, L"Install", L"InstallWindowsKB", 1);
  ShowRebootScreen = ReadProfileInteger(config, L"Install", L"ShowRebootScreen", 0);
  MultiDisplaySetting = ReadProfileInteger(config, L"Install", L"MultiDisplaySetting", 0);

  RebootRadioButton.SetVisible(ShowRebootScreen == 1);
  NoRebootRadioButton.SetVisible(ShowRebootScreen == 1);
  if (MultiDisplaySetting == 1) {
    std::wstring folder = ScreenSizeFolder();
    if (!folder.empty()) ResolutionFolder = folder;
  }
  return 0;
}

void TMainForm::NextBitBtnClick() {
  if (Notebook.PageIndex() != kLanguagePage) return;
  const std::wstring& tip = Text(TextKey::AntivirusTip).text;
  if (!tip.empty() && !AntivirusTipShown) {
    ShowInstallMessage(tip);
    AntivirusTipShown = true;
    return;
  }
  Notebook.SetPageIndex(kInstallPage);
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
}

void TMainForm::OnInstallProgress(WPARAM position) {
  ProgressBar.SetPosition(static_cast<int>(position));
  ui::Application::ProcessMessages();
}

void TMainForm::OnInstallDone() {
  installing_ = false;
  if (CloseRequested()) {
    Close();
    return;
  }
  Notebook.SetPageIndex(kFinishPage);
  if (RebootRequired == 1) RebootRadioButton.SetChecked(true);
  if (ShowRebootScreen == 0) RebootRadioButton.SetChecked(false);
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

void TMainForm::FinishBitBtnClick() {
  if (RebootRadioButton.Checked()) {
    EnableShutdownPrivilege();
    ExitWindowsEx(EWX_REBOOT, 0);
  } else {
    const std::wstring application = Config.InstallPath + Config.APPFileName + L".exe";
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

bool TMainForm::FormCloseQuery() {
  if (!installing_) return true;
  // Closing during the installation: the running step finishes, no further step starts, and
  // the window closes when the worker reports its end. No file is left half written.
  closeRequested_ = true;
  Hide();
  background_.Hide();
  return false;
}

void TMainForm::FormClose() { background_.Close(); }

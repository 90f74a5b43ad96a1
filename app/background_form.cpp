#include "app/background_form.h"

#include <windows.h>

#include "app/control_ids.h"
#include "app/main_form.h"
#include "base/trace.h"
#include "ui/screen.h"

namespace {

constexpr int kDesignWidth = 651;
constexpr int kDesignHeight = 338;

std::wstring FolderOf(const std::wstring& path) {
  size_t slash = path.find_last_of(L'\\');
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

}  // namespace

TBackgroundForm::TBackgroundForm(const std::wstring& programPath) {
  OnDpiChanged = [this] { SetBounds(Scale(AreaDesign())); };
  ui::FormDesign design;
  design.className = kBackgroundFormClass;
  design.clientWidth = kDesignWidth;
  design.clientHeight = kDesignHeight;
  design.border = ui::BorderStyle::None;
  design.taskbarButton = true;
  Create(design);
  Image.Create(*this, ui::Rect{0, 0, kDesignWidth, kDesignHeight});
  Image.SetAlignClient(true);
  OnShow = [this] { FormShow(); };

  Trace(L"\n");
  TraceEnter(L"TBackgroundForm::TBackgroundForm");
  SetupFolder = FolderOf(programPath);
}

TBackgroundForm::~TBackgroundForm() { DestroyHandle(); }

void TBackgroundForm::ShowWithoutPicture() {
  Image.SetVisible(false);
  // The window's own colour becomes see-through: only the wizard is seen, and clicks pass.
  SetTransparentColour(Colour());
}

ui::Rect TBackgroundForm::AreaDesign() const {
  return ui::Rect{0, 0, BackgroundAreaWidth, BackgroundAreaHeight};
}

void TBackgroundForm::TakeSettings(const install::RunView& view) {
  ResolutionFolder = install::ScreenSizeFolder(view.Machine.ScreenWidth, view.Machine.ScreenHeight);
  const AudioConfig& config = view.Config;
  if (config.BackgroundWidth != 0 && config.BackgroundHeight != 0) {
    BackgroundAreaWidth = config.BackgroundWidth;
    BackgroundAreaHeight = config.BackgroundHeight;
  } else {
    BackgroundAreaWidth = view.Machine.ScreenWidth;
    BackgroundAreaHeight = view.Machine.ScreenHeight;
  }
  BackgroundFileName = config.InstallBackgroundFileName;
  SkinFolderName = config.SkinFolderName;
}

void TBackgroundForm::FormShow() {
  TraceEnter(L"TBackgroundForm::FormShow");
  if (wizard_ != nullptr) TakeSettings(wizard_->View());

  // A high-contrast theme is there to be read: no picture behind the wizard.
  if (BackgroundFileName.empty() || ui::HighContrastOn()) {
    ShowWithoutPicture();
  } else {
    std::wstring skin = SkinFolderName;
    std::wstring path = SetupFolder + skin + L"\\" + ResolutionFolder + BackgroundFileName;
    if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
      ResolutionFolder.clear();
      skin.clear();
      path = SetupFolder + skin + L"\\" + ResolutionFolder + BackgroundFileName;
    }
    // A picture that is missing or cannot be decoded must not leave the user with a bare
    // background: the wizard is shown without a picture instead.
    if (!Image.LoadFromFile(path)) {
      Trace(L"***** Load background picture FAIL! *****\n");
      ShowWithoutPicture();
    }
  }
  if (wizard_ != nullptr) wizard_->Show();
}

#include "app/background_form.h"

#include <windows.h>

#include "app/control_ids.h"
#include "app/main_form.h"
#include "base/trace.h"
#include "config/profile.h"
#include "ui/screen.h"

namespace {

constexpr int kDesignWidth = 651;
constexpr int kDesignHeight = 338;

std::wstring FolderOf(const std::wstring& path) {
  size_t slash = path.find_last_of(L'\\');
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

}  // namespace

std::wstring ScreenSizeFolder() {
  long long pixels = static_cast<long long>(ui::ScreenWidth()) * ui::ScreenHeight();
  if (pixels > 2073600) return L"1920x1080\\";
  if (pixels > 1049088) return L"1366x768\\";
  if (pixels > 518400) return L"960x540\\";
  return std::wstring();
}

TBackgroundForm::TBackgroundForm(const std::wstring& programPath) {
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
  ResolutionFolder = ScreenSizeFolder();

  const std::wstring config = SetupFolder + L"AudioConfig.cfg";
  int width = ReadProfileInteger(config, L"Install", L"BackgroundWidth", 0);
  int height = ReadProfileInteger(config, L"Install", L"BackgroundHeight", 0);
  if (width != 0 && height != 0) {
    BackgroundAreaWidth = width;
    BackgroundAreaHeight = height;
  } else {
    BackgroundAreaWidth = ui::ScreenWidth();
    BackgroundAreaHeight = ui::ScreenHeight();
  }
}

TBackgroundForm::~TBackgroundForm() { DestroyHandle(); }

void TBackgroundForm::ShowWithoutPicture() {
  Image.SetVisible(false);
  // The window's own colour becomes see-through: only the wizard is seen, and clicks pass.
  SetTransparentColour(Colour());
}

void TBackgroundForm::FormShow() {
  TraceEnter(L"TBackgroundForm::FormShow");
  const std::wstring config = SetupFolder + L"AudioConfig.cfg";
  BackgroundFileName.clear();
  ReadProfileString(config, L"Install", L"InstallBackgroundFileName", BackgroundFileName);

  if (BackgroundFileName.empty()) {
    ShowWithoutPicture();
  } else {
    std::wstring skin;
    ReadProfileString(config, L"Skin", L"SkinFolderName", skin);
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

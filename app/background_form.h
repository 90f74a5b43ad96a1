// The borderless window behind the wizard: the application's main window, showing the
// background picture chosen by skin and screen size, or fully transparent without one.
#pragma once

#include <string>

#include "ui/form.h"
#include "ui/image.h"

class TMainForm;

// The screen-size folder: "1920x1080\", "1366x768\" or "960x540\" by the number of screen
// pixels (strict thresholds); empty for smaller screens.
std::wstring ScreenSizeFolder();

class TBackgroundForm : public ui::Form {
 public:
  // programPath is the full path of the running setup program.
  explicit TBackgroundForm(const std::wstring& programPath);
  ~TBackgroundForm() override;

  // The wizard this window shows from its show handler.
  void SetWizard(TMainForm& wizard) { wizard_ = &wizard; }
  void FormShow();

  std::wstring SetupFolder;
  std::wstring BackgroundFileName;
  int BackgroundAreaWidth = 0;
  int BackgroundAreaHeight = 0;
  std::wstring ResolutionFolder;

 private:
  void ShowWithoutPicture();

  ui::Image Image;
  TMainForm* wizard_ = nullptr;
};

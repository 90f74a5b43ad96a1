// The borderless window behind the wizard: the application's main window, showing the
// background picture chosen by skin and screen size, or fully transparent without one.
#pragma once

#include <string>

#include "install/install_state.h"
#include "ui/form.h"
#include "ui/image.h"

class TMainForm;

class TBackgroundForm : public ui::Form {
 public:
  // programPath is the full path of the running setup program.
  explicit TBackgroundForm(const std::wstring& programPath);
  ~TBackgroundForm() override;

  // The wizard this window shows from its show handler; its view of the run gives the
  // background's area and picture.
  void SetWizard(TMainForm& wizard) { wizard_ = &wizard; }
  void FormShow();

  std::wstring SetupFolder;
  std::wstring BackgroundFileName;
  std::wstring SkinFolderName;
  // Design pixels, as the configuration gives them and the screen-size folders read the
  // screen (display_dpi.h): scaled to the window's DPI where they become its size.
  int BackgroundAreaWidth = 0;
  int BackgroundAreaHeight = 0;
  ui::Rect AreaDesign() const;
  std::wstring ResolutionFolder;

 private:
  // The area, picture and screen-size folder from the run's configuration and machine.
  void TakeSettings(const install::RunView& view);
  void ShowWithoutPicture();

  ui::Image Image;
  TMainForm* wizard_ = nullptr;
};

// A top-level window: the wizard and the background window are forms.
#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <string>

#include "ui/icon.h"
#include "ui/screen.h"
#include "ui/window.h"

namespace ui {

enum class BorderStyle {
  Single,  // caption and a fixed, non-resizable frame; the system menu is the only border icon
  None,    // no frame, no caption
};

struct FormDesign {
  // The window class, so that other programs can find the form; null for the layer's own.
  const wchar_t* className = nullptr;
  std::wstring caption;
  int clientWidth = 0;  // design pixels, scaled to the form's DPI
  int clientHeight = 0;
  BorderStyle border = BorderStyle::Single;
  bool centred = true;  // on the primary screen; otherwise at 0,0
  // An owned form always stays above its owner and has no taskbar button of its own.
  HWND owner = nullptr;
  // An unowned form with this set shows a taskbar button (WS_EX_APPWINDOW).
  bool taskbarButton = false;
  FontSpec font;  // the font of the form's controls: Tahoma, 11 pixels
  COLORREF colour = ButtonFaceColour();
};

class Form : public Window {
 public:
  using MessageHandler = std::function<void(WPARAM wParam, LPARAM lParam)>;
  using ErrorDisplay = std::function<void(const std::wstring& message)>;

  Form() = default;

  // Makes the (hidden) window; one the system will not make ends the program (EndOnFault).
  void Create(const FormDesign& design);

  // Events; a handler that cannot finish shows why through ReportError and returns.
  std::function<void()> OnCreate;      // after Create has made the window
  std::function<void()> OnShow;        // once: the first time the form becomes visible
  std::function<bool()> OnCloseQuery;  // on a close request; false keeps the form open
  std::function<void()> OnClose;       // the form is closing (before it is destroyed)
  std::function<void()> OnDestroy;     // the window is being destroyed
  std::function<void(HDC dc, const RECT& area)> OnPaint;  // paints the client area
  // The form has moved to a monitor of another DPI (WM_DPICHANGED): it has taken the rectangle
  // Windows suggests, and it and its controls have their fonts at the new DPI; the handler lays
  // the controls out again.
  std::function<void()> OnDpiChanged;
  // The client size the form was designed with, in design pixels.
  SIZE DesignClientSize() const noexcept { return designClient_; }
  // Esc (the dialog manager's IDCANCEL): what the form's cancel means on its current page.
  std::function<void()> OnEscape;

  // A handler for one message number (a private WM_USER+n message posted by a worker, for
  // instance). It runs on the user interface thread; afterwards the message goes on to the
  // window's default processing. One handler per number; a later one replaces it.
  void OnMessage(UINT message, MessageHandler handler);

  void Show();
  void Hide();
  // Asks the form to close, as the close box does: OnCloseQuery, OnClose, then the window
  // is destroyed.
  void Close();

  // Gives the form the icon of the file; false (the form's icon unchanged) when the file cannot
  // be loaded. The application's icon (Application::SetIconFromFile) is the one whose failure
  // the user is told of.
  bool SetIconFromFile(const std::wstring& path);
  // In the form's own pixels.
  void SetClientSize(int width, int height);
  void CentreOnScreen();

  // The form's system menu item with this command (SC_CLOSE, ...) enabled or greyed; false
  // when the form has no system menu.
  bool EnableSystemMenuItem(UINT command, bool enable);

  // Pixels of this colour become invisible and let mouse clicks through (a layered window
  // with a colour key).
  void SetTransparentColour(COLORREF colour);

  // The button that Enter presses (a button of this form, not of a page).
  void SetDefaultButton(Window& button);

  // How this form shows a handler's error: by default a message box "Install" owned by the
  // form (ShowErrorMessage). Replaceable so that tests can watch errors without a modal box.
  void SetErrorDisplay(ErrorDisplay display);
  void ReportError(const std::wstring& message) override;
  bool TakesDialogKeys() const override { return true; }

  // The form ends the message loop when its window is destroyed (the main form).
  void SetQuitOnDestroy(bool quit) { quitOnDestroy_ = quit; }

 protected:
  bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  std::map<UINT, MessageHandler> messageHandlers_;
  ErrorDisplay errorDisplay_;
  WindowIcons icons_;
  HWND defaultButton_ = nullptr;
  SIZE designClient_{0, 0};
  bool shown_ = false;
  bool quitOnDestroy_ = false;
};

}  // namespace ui

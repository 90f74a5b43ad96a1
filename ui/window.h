// The base of every window of the layer: forms, pages, the page container and the controls.
//
// Threads: a window and everything in it belong to the thread that created it (the user
// interface thread). No method of this layer may be called from another thread. A worker
// thread reaches a form only by posting a message to its handle (PostMessageW(form.Handle(),
// ...)), which the form's handler for that message number (Form::OnMessage) receives on the
// user interface thread; message boxes owned by the form (ui::ShowMessage) may also be shown
// from a worker.
#pragma once

#include <windows.h>

#include <string>

#include "ui/font.h"
#include "ui/gdi_handles.h"

namespace ui {

// A place in the parent's client area (or on the screen for a form): left, top, width, height.
struct Rect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

class Window {
 public:
  Window() = default;
  virtual ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  HWND Handle() const noexcept { return handle_; }

  // Shows an error of a handler of this window, which then returns; by default through the
  // top-level window's display.
  virtual void ReportError(const std::wstring& message);

  // Destroys the window without running any handler of this object (the destructor does the
  // same). A class derived from Form calls it first in its destructor, so that no message of
  // the dying window reaches members that are already gone.
  void DestroyHandle();

  // The object of a window made by this layer; null for any other window.
  static Window* FromHandle(HWND handle) noexcept;

  // Whether the message loop gives this top-level window the keys of a dialog (Tab, Enter,
  // the arrows): a form's, not a bare window's.
  virtual bool TakesDialogKeys() const { return false; }

  void SetText(const std::wstring& text);  // then TextChanged
  std::wstring Text() const;

  void SetVisible(bool visible);
  bool Visible() const;
  void SetEnabled(bool enabled);
  bool Enabled() const;

  // For a child, client coordinates of the parent; for a form, the outer window on the screen.
  virtual void SetBounds(const Rect& bounds);
  Rect Bounds() const;
  void SetLeft(int left);
  void SetTop(int top);
  void SetWidth(int width);
  void SetHeight(int height);

  // Redraws at once.
  void Repaint();

  // Keeps a child sized to its parent's whole client area (the VCL's alClient).
  void SetAlignClient(bool align);

  // The DPI the window is laid out for: a form's monitor's (WindowDpi), which its children
  // take. Design values (positions, sizes, font heights in pixels at 96 DPI) are scaled by it
  // where they become a window's; Bounds and SetBounds are in the window's own pixels.
  int Dpi() const noexcept { return dpi_; }
  int Scale(int designPixels) const;
  Rect Scale(const Rect& design) const;

  // The font of the window and, at their creation, of its children.
  void SetFont(const FontSpec& spec);
  const FontSpec& Font() const noexcept { return fontSpec_; }
  void SetFontName(const std::wstring& name);
  // Character height in design pixels, and in points (which follow the DPI as well).
  void SetFontHeight(int pixels);
  void SetFontSize(int points);
  void SetFontBold(bool bold);

  // The background colour of the window and, at their creation, of its children.
  COLORREF Colour() const noexcept { return colour_; }
  virtual void SetColour(COLORREF colour);
  HBRUSH BackgroundBrush() const noexcept { return brush_.Get(); }

 protected:
  // Makes the window and attaches this object to it; a window the system will not make ends
  // the program (EndOnFault). Children
  // take the parent's font and colour.
  // A child (WS_CHILD in `style`) gets `parent` as its parent and a control id of its own;
  // a top-level window gets `owner` as its owner.
  void CreateHandle(const wchar_t* className, DWORD exStyle, DWORD style, const std::wstring& text,
                    const Rect& bounds, Window* parent, HWND owner = nullptr);

  // A message of this window. Return true when handled, with the result in `result`;
  // false passes it on to the window's own procedure.
  virtual bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

  // A notification from the parent about this child (WM_COMMAND code).
  virtual void HandleCommand(WORD code);
  // WM_CTLCOLORSTATIC / WM_CTLCOLORBTN for this child: colours in `dc`, brush to paint with.
  virtual HBRUSH HandleColour(HDC dc);

  // What a window that holds controls does with their notifications; true when handled.
  bool RouteChildMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

  // The font has changed: applied to the window already; labels resize themselves.
  virtual void FontChanged() {}
  // The text has changed.
  virtual void TextChanged() {}

  HFONT CurrentFont() const noexcept { return font_.Get(); }

  // Gives the window and every window inside it a new DPI, and their fonts at it (a form, when
  // it moves to a monitor of another DPI).
  void ChangeDpiOfTree(int dpi);

  // The one class for the windows the layer draws itself (forms, pages, images).
  static const wchar_t* OwnClassName();
  // Registers a class of that name drawn by the layer (once per process) and returns the name.
  static const wchar_t* RegisterOwnClass(const wchar_t* name);
  static bool IsOwnClass(const wchar_t* className);

 private:
  static LRESULT CALLBACK Procedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam,
                                    UINT_PTR id, DWORD_PTR self);
  void ApplyFont();
  static BOOL CALLBACK ChangeDpiOfChild(HWND child, LPARAM dpi);

  HWND handle_ = nullptr;
  FontSpec fontSpec_;
  FontHandle font_;
  COLORREF colour_ = GetSysColor(COLOR_BTNFACE);
  BrushHandle brush_;
  bool paintsBackground_ = false;  // a window of the layer's own class fills its background
  bool alignClient_ = false;
  int dpi_ = 96;
  int nextChildId_ = 100;
};

}  // namespace ui

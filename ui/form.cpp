#include "ui/form.h"

#include "ui/message_box.h"

namespace ui {
namespace {

struct FrameStyle {
  DWORD style;
  DWORD exStyle;
};

FrameStyle StyleOf(const FormDesign& design) {
  FrameStyle frame{WS_CLIPCHILDREN, WS_EX_CONTROLPARENT};
  if (design.border == BorderStyle::Single) {
    frame.style |= WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
  } else {
    frame.style |= WS_POPUP;
  }
  if (design.taskbarButton) frame.exStyle |= WS_EX_APPWINDOW;
  return frame;
}

// The outer size of a window whose client area is to be clientWidth x clientHeight: its frame
// as it is now drawn (at whatever DPI the system draws it) around the new client area.
SIZE OuterSize(HWND window, int clientWidth, int clientHeight) {
  RECT outer{};
  RECT client{};
  GetWindowRect(window, &outer);
  GetClientRect(window, &client);
  return SIZE{clientWidth + (outer.right - outer.left) - client.right,
              clientHeight + (outer.bottom - outer.top) - client.bottom};
}

}  // namespace

void Form::Create(const FormDesign& design) {
  const FrameStyle frame = StyleOf(design);
  SetFont(design.font);
  RECT area{0, 0, design.clientWidth, design.clientHeight};
  AdjustWindowRectEx(&area, frame.style, FALSE, frame.exStyle);
  const Rect outer{0, 0, area.right - area.left, area.bottom - area.top};
  SetColour(design.colour);
  const wchar_t* className =
      design.className != nullptr ? RegisterOwnClass(design.className) : OwnClassName();
  CreateHandle(className, frame.exStyle, frame.style, design.caption, outer, nullptr, design.owner);
  // Only the window knows its monitor's DPI: it is sized to its design at that DPI once made.
  designClient_ = SIZE{design.clientWidth, design.clientHeight};
  SetClientSize(Scale(design.clientWidth), Scale(design.clientHeight));
  if (design.centred) CentreOnScreen();
  if (OnCreate) OnCreate();
}

void Form::OnMessage(UINT message, MessageHandler handler) {
  messageHandlers_[message] = std::move(handler);
}

void Form::Show() { ShowWindow(Handle(), SW_SHOWNORMAL); }

void Form::Hide() { ShowWindow(Handle(), SW_HIDE); }

void Form::Close() { SendMessageW(Handle(), WM_CLOSE, 0, 0); }

bool Form::SetIconFromFile(const std::wstring& path) {
  WindowIcons icons;
  std::wstring error;
  if (!LoadIconFile(path, icons, error)) return false;
  SetWindowIcons(Handle(), icons);
  icons_ = std::move(icons);
  return true;
}

void Form::SetClientSize(int width, int height) {
  const SIZE outer = OuterSize(Handle(), width, height);
  SetWindowPos(Handle(), nullptr, 0, 0, outer.cx, outer.cy,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Form::CentreOnScreen() {
  const Rect bounds = Bounds();
  SetBounds(Rect{(ScreenWidth() - bounds.width) / 2, (ScreenHeight() - bounds.height) / 2,
                 bounds.width, bounds.height});
}

bool Form::EnableSystemMenuItem(UINT command, bool enable) {
  HMENU menu = GetSystemMenu(Handle(), FALSE);
  if (menu == nullptr) return false;
  EnableMenuItem(menu, command, MF_BYCOMMAND | (enable ? MF_ENABLED : MF_GRAYED));
  return true;
}

void Form::SetTransparentColour(COLORREF colour) {
  const LONG_PTR exStyle = GetWindowLongPtrW(Handle(), GWL_EXSTYLE);
  SetWindowLongPtrW(Handle(), GWL_EXSTYLE, exStyle | WS_EX_LAYERED);
  SetLayeredWindowAttributes(Handle(), colour, 0, LWA_COLORKEY);
}

void Form::SetDefaultButton(Window& button) {
  if (defaultButton_ != nullptr) {
    SendMessageW(defaultButton_, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
  }
  defaultButton_ = button.Handle();
  SendMessageW(defaultButton_, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
}

void Form::SetErrorDisplay(ErrorDisplay display) { errorDisplay_ = std::move(display); }

void Form::ReportError(const std::wstring& message) {
  if (errorDisplay_) {
    errorDisplay_(message);
  } else {
    ShowErrorMessage(Handle(), message);
  }
}

bool Form::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  const auto custom = messageHandlers_.find(message);
  if (custom != messageHandlers_.end() && custom->second) {
    // A copy: the handler may replace itself.
    MessageHandler handler = custom->second;
    handler(wParam, lParam);
    return false;
  }
  if (RouteChildMessage(message, wParam, lParam, result)) return true;
  switch (message) {
    case WM_SHOWWINDOW:
      if (wParam != FALSE && !shown_) {
        shown_ = true;
        if (OnShow) OnShow();
      }
      return false;
    case WM_CLOSE:
      if (OnCloseQuery && !OnCloseQuery()) {
        result = 0;
        return true;
      }
      if (OnClose) OnClose();
      return false;
    case WM_DESTROY:
      // First, so that the loop ends whatever OnDestroy does.
      if (quitOnDestroy_) PostQuitMessage(0);
      if (OnDestroy) OnDestroy();
      return false;
    case WM_PAINT:
      if (OnPaint) {
        PAINTSTRUCT paint{};
        HDC dc = BeginPaint(Handle(), &paint);
        RECT area{};
        GetClientRect(Handle(), &area);
        OnPaint(dc, area);
        EndPaint(Handle(), &paint);
        result = 0;
        return true;
      }
      return false;
    case WM_DPICHANGED: {
      ChangeDpiOfTree(HIWORD(wParam));
      const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
      if (suggested != nullptr) {
        SetWindowPos(Handle(), nullptr, suggested->left, suggested->top,
                     suggested->right - suggested->left, suggested->bottom - suggested->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
      }
      // Windows suggests the frame of the new DPI around the client area; a system that draws
      // the frame at another DPI (Wine keeps one for all) leaves the client area off its design,
      // which is put right from the suggested corner.
      RECT client{};
      GetClientRect(Handle(), &client);
      const SIZE design{Scale(designClient_.cx), Scale(designClient_.cy)};
      if (client.right != design.cx || client.bottom != design.cy) {
        SetClientSize(design.cx, design.cy);
      }
      if (OnDpiChanged) OnDpiChanged();
      result = 0;
      return true;
    }
    case WM_COMMAND:
      // The dialog manager's Esc: IDCANCEL from no control.
      if (LOWORD(wParam) == IDCANCEL && lParam == 0 && OnEscape) {
        OnEscape();
        result = 0;
        return true;
      }
      return false;
    case DM_GETDEFID:
      if (defaultButton_ != nullptr && IsWindowEnabled(defaultButton_)) {
        result = MAKELRESULT(GetDlgCtrlID(defaultButton_), DC_HASDEFID);
        return true;
      }
      return false;
    default: return Window::HandleMessage(message, wParam, lParam, result);
  }
}

}  // namespace ui

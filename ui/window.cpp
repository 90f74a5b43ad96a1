#include "ui/window.h"

#include <commctrl.h>

#include <utility>
#include <vector>

#include "base/fault.h"
#include "system/display_dpi.h"
#include "ui/error.h"
#include "ui/message_box.h"

namespace ui {
namespace {

// Every window of the layer carries this subclass; its reference data is the Window object.
constexpr UINT_PTR kSubclassId = 0x5549;  // "UI"
// ...and this window property, by which a parent finds the object of a child. (The lookup of
// subclass data, GetWindowSubclass, is missing from some import libraries.)
constexpr const wchar_t* kObjectProperty = L"SetupUi.Window";

}  // namespace

Window::~Window() { DestroyHandle(); }

void Window::DestroyHandle() {
  HWND handle = std::exchange(handle_, nullptr);
  if (handle != nullptr && FromHandle(handle) == this) {
    RemoveWindowSubclass(handle, Procedure, kSubclassId);
    RemovePropW(handle, kObjectProperty);
    DestroyWindow(handle);
  }
}

Window* Window::FromHandle(HWND handle) noexcept {
  if (handle == nullptr) return nullptr;
  return static_cast<Window*>(GetPropW(handle, kObjectProperty));
}

const wchar_t* Window::OwnClassName() {
  static const wchar_t* const name = RegisterOwnClass(L"SetupUiWindow");
  return name;
}

const wchar_t* Window::RegisterOwnClass(const wchar_t* name) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = DefWindowProcW;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.lpszClassName = name;
  // The class lives as long as the process; registering it again fails with
  // ERROR_CLASS_ALREADY_EXISTS and leaves the first registration in place.
  RegisterClassExW(&windowClass);
  return name;
}

bool Window::IsOwnClass(const wchar_t* className) {
  WNDCLASSEXW info{};
  info.cbSize = sizeof(info);
  return GetClassInfoExW(GetModuleHandleW(nullptr), className, &info) &&
         info.lpfnWndProc == DefWindowProcW;
}

void Window::CreateHandle(const wchar_t* className, DWORD exStyle, DWORD style,
                          const std::wstring& text, const Rect& bounds, Window* parent,
                          HWND owner) {
  if (handle_ != nullptr) EndOnFault(L"The window has been created already.");
  HWND parentHandle = owner;
  HMENU childId = nullptr;
  if ((style & WS_CHILD) != 0) {
    if (parent == nullptr || parent->handle_ == nullptr) {
      EndOnFault(L"A control needs a parent window.");
    }
    parentHandle = parent->handle_;
    // For a child the menu argument is its control id, which DM_GETDEFID uses to name the
    // default button. Ids are unique in the whole form: Wine's IsDialogMessage looks the
    // default id up through every level of children and takes the first match.
    Window* root = FromHandle(GetAncestor(parent->handle_, GA_ROOT));
    Window* numbering = root != nullptr ? root : parent;
    childId = reinterpret_cast<HMENU>(static_cast<INT_PTR>(numbering->nextChildId_++));
    fontSpec_ = parent->fontSpec_;
    colour_ = parent->colour_;
    dpi_ = parent->dpi_;
  }
  brush_.Reset(CreateSolidBrush(colour_));
  HWND handle = CreateWindowExW(exStyle, className, text.c_str(), style, bounds.left, bounds.top,
                                bounds.width, bounds.height, parentHandle, childId,
                                GetModuleHandleW(nullptr), nullptr);
  if (handle == nullptr) {
    EndOnFault((L"Cannot create a window: " + SystemErrorText(GetLastError())).c_str());
  }
  if (!SetWindowSubclass(handle, Procedure, kSubclassId, reinterpret_cast<DWORD_PTR>(this)) ||
      !SetPropW(handle, kObjectProperty, this)) {
    RemoveWindowSubclass(handle, Procedure, kSubclassId);
    DestroyWindow(handle);
    EndOnFault(L"Cannot attach to a window.");
  }
  handle_ = handle;
  paintsBackground_ = IsOwnClass(className);
  if ((style & WS_CHILD) == 0) dpi_ = WindowDpi(handle);
  ApplyFont();
}

LRESULT CALLBACK Window::Procedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam,
                                   UINT_PTR, DWORD_PTR self) {
  auto* window = reinterpret_cast<Window*>(self);
  if (message == WM_NCDESTROY) {
    RemoveWindowSubclass(handle, Procedure, kSubclassId);
    RemovePropW(handle, kObjectProperty);
    window->handle_ = nullptr;
    return DefSubclassProc(handle, message, wParam, lParam);
  }
  LRESULT result = 0;
  if (window->HandleMessage(message, wParam, lParam, result)) return result;
  return DefSubclassProc(handle, message, wParam, lParam);
}

bool Window::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  if (message == WM_SIZE && paintsBackground_) {
    for (HWND child = GetWindow(handle_, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
      Window* window = FromHandle(child);
      if (window != nullptr && window->alignClient_) {
        window->SetBounds(Rect{0, 0, LOWORD(lParam), HIWORD(lParam)});
      }
    }
    return false;
  }
  if (message == WM_ERASEBKGND && paintsBackground_) {
    RECT area{};
    GetClientRect(handle_, &area);
    FillRect(reinterpret_cast<HDC>(wParam), &area, brush_.Get());
    result = 1;
    return true;
  }
  return false;
}

void Window::HandleCommand(WORD) {}

HBRUSH Window::HandleColour(HDC dc) {
  SetBkColor(dc, colour_);
  return brush_.Get();
}

bool Window::RouteChildMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (message) {
    case WM_COMMAND: {
      Window* child = FromHandle(reinterpret_cast<HWND>(lParam));
      if (child == nullptr) return false;
      child->HandleCommand(HIWORD(wParam));
      result = 0;
      return true;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
      Window* child = FromHandle(reinterpret_cast<HWND>(lParam));
      if (child == nullptr) return false;
      result = reinterpret_cast<LRESULT>(child->HandleColour(reinterpret_cast<HDC>(wParam)));
      return true;
    }
    default: return false;
  }
}

void Window::ReportError(const std::wstring& message) {
  HWND root = handle_ != nullptr ? GetAncestor(handle_, GA_ROOT) : nullptr;
  Window* top = root != handle_ ? FromHandle(root) : nullptr;
  if (top != nullptr) {
    top->ReportError(message);
  } else {
    ShowErrorMessage(root, message);
  }
}

void Window::SetText(const std::wstring& text) {
  SetWindowTextW(handle_, text.c_str());
  TextChanged();
}

std::wstring Window::Text() const {
  const int length = GetWindowTextLengthW(handle_);
  if (length <= 0) return std::wstring();
  std::vector<wchar_t> buffer(static_cast<size_t>(length) + 1);
  const int copied = GetWindowTextW(handle_, buffer.data(), length + 1);
  return std::wstring(buffer.data(), static_cast<size_t>(copied > 0 ? copied : 0));
}

void Window::SetVisible(bool visible) { ShowWindow(handle_, visible ? SW_SHOW : SW_HIDE); }

bool Window::Visible() const { return (GetWindowLongPtrW(handle_, GWL_STYLE) & WS_VISIBLE) != 0; }

void Window::SetEnabled(bool enabled) { EnableWindow(handle_, enabled ? TRUE : FALSE); }

bool Window::Enabled() const { return IsWindowEnabled(handle_) != FALSE; }

void Window::SetBounds(const Rect& bounds) {
  SetWindowPos(handle_, nullptr, bounds.left, bounds.top, bounds.width, bounds.height,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

Rect Window::Bounds() const {
  RECT area{};
  GetWindowRect(handle_, &area);
  HWND parent =
      (GetWindowLongPtrW(handle_, GWL_STYLE) & WS_CHILD) != 0 ? GetParent(handle_) : nullptr;
  if (parent != nullptr) {
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&area), 2);
  }
  return Rect{area.left, area.top, area.right - area.left, area.bottom - area.top};
}

void Window::SetLeft(int left) {
  Rect bounds = Bounds();
  bounds.left = left;
  SetBounds(bounds);
}

void Window::SetTop(int top) {
  Rect bounds = Bounds();
  bounds.top = top;
  SetBounds(bounds);
}

void Window::SetWidth(int width) {
  Rect bounds = Bounds();
  bounds.width = width;
  SetBounds(bounds);
}

void Window::SetHeight(int height) {
  Rect bounds = Bounds();
  bounds.height = height;
  SetBounds(bounds);
}

void Window::Repaint() {
  RedrawWindow(handle_, nullptr, nullptr,
               RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

void Window::SetAlignClient(bool align) {
  alignClient_ = align;
  HWND parent = GetParent(handle_);
  if (!align || parent == nullptr || (GetWindowLongPtrW(handle_, GWL_STYLE) & WS_CHILD) == 0) {
    return;
  }
  RECT area{};
  GetClientRect(parent, &area);
  SetBounds(Rect{0, 0, area.right, area.bottom});
}

int Window::Scale(int designPixels) const { return MulDiv(designPixels, dpi_, kDesignDpi); }

Rect Window::Scale(const Rect& design) const {
  return Rect{Scale(design.left), Scale(design.top), Scale(design.width), Scale(design.height)};
}

// A named CALLBACK function: on i686 a lambda converts only to a cdecl pointer.
BOOL CALLBACK Window::ChangeDpiOfChild(HWND child, LPARAM dpi) {
  Window* window = FromHandle(child);
  if (window != nullptr) {
    window->dpi_ = static_cast<int>(dpi);
    window->ApplyFont();
  }
  return TRUE;
}

void Window::ChangeDpiOfTree(int dpi) {
  dpi_ = dpi;
  ApplyFont();
  // Every level below: EnumChildWindows walks the whole tree.
  EnumChildWindows(handle_, ChangeDpiOfChild, static_cast<LPARAM>(dpi));
}

void Window::SetFont(const FontSpec& spec) {
  fontSpec_ = spec;
  ApplyFont();
}

void Window::SetFontName(const std::wstring& name) {
  FontSpec spec = fontSpec_;
  spec.name = name;
  SetFont(spec);
}

void Window::SetFontHeight(int pixels) {
  FontSpec spec = fontSpec_;
  spec.height = pixels;
  SetFont(spec);
}

void Window::SetFontSize(int points) { SetFontHeight(PointsToPixels(points)); }

void Window::SetFontBold(bool bold) {
  FontSpec spec = fontSpec_;
  spec.bold = bold;
  SetFont(spec);
}

void Window::ApplyFont() {
  if (handle_ == nullptr) return;
  FontHandle font = CreateFontFor(fontSpec_, dpi_);
  if (!font) return;
  // The window keeps using the old font until WM_SETFONT: only then may it be deleted.
  SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(font.Get()), TRUE);
  font_ = std::move(font);
  FontChanged();
}

void Window::SetColour(COLORREF colour) {
  colour_ = colour;
  brush_.Reset(CreateSolidBrush(colour));
  if (handle_ != nullptr) InvalidateRect(handle_, nullptr, TRUE);
}

}  // namespace ui

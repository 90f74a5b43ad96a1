#include "ui/controls.h"

#include <commctrl.h>

#include "ui/screen.h"

namespace ui {
namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
// How far a drop-down list reaches below the closed box, in design pixels: about eight items.
constexpr int kDropDownHeight = 8 * 16;

}  // namespace

// ---- Button ----

void Button::Create(Window& parent, const std::wstring& text, const Rect& bounds) {
  CreateHandle(WC_BUTTONW, 0, kChild | WS_TABSTOP | BS_PUSHBUTTON, text, bounds, &parent);
}

void Button::Click() {
  if (OnClick) OnClick();
}

void Button::HandleCommand(WORD code) {
  if (code == BN_CLICKED) Click();
}

// ---- Label ----

void Label::Create(Window& parent, const std::wstring& text, const Rect& bounds) {
  CreateHandle(WC_STATICW, 0, kChild | SS_LEFTNOWORDWRAP | SS_NOPREFIX, text, bounds, &parent);
  AdjustSize();
}

void Label::SetFontColour(COLORREF colour) {
  fontColour_ = colour;
  InvalidateRect(Handle(), nullptr, TRUE);
}

void Label::SetAutoSize(bool autoSize) {
  autoSize_ = autoSize;
  AdjustSize();
}

void Label::SetWordWrap(bool wordWrap) {
  wordWrap_ = wordWrap;
  LONG_PTR style = GetWindowLongPtrW(Handle(), GWL_STYLE);
  // SS_LEFT is 0: it wraps words, SS_LEFTNOWORDWRAP keeps one line.
  style &= ~static_cast<LONG_PTR>(SS_TYPEMASK);
  if (!wordWrap) style |= SS_LEFTNOWORDWRAP;
  SetWindowLongPtrW(Handle(), GWL_STYLE, style);
  AdjustSize();
  InvalidateRect(Handle(), nullptr, TRUE);
}

HBRUSH Label::HandleColour(HDC dc) {
  // A high-contrast theme's colours are the ones its user can read: a colour of the language
  // file gives way.
  SetTextColor(dc, HighContrastOn() ? GetSysColor(COLOR_WINDOWTEXT) : fontColour_);
  SetBkMode(dc, TRANSPARENT);
  return BackgroundBrush();
}

void Label::FontChanged() { AdjustSize(); }

void Label::TextChanged() { AdjustSize(); }

void Label::AdjustSize() {
  if (!autoSize_ || Handle() == nullptr) return;
  std::wstring text = Text();
  // An empty text still measures one line, as the width of a space.
  if (text.empty()) text = L" ";
  Rect bounds = Bounds();
  RECT area{0, 0, bounds.width, 0};
  ScreenDc screen;
  if (screen.Get() == nullptr) return;
  SelectedObject font(screen.Get(), CurrentFont() != nullptr ? static_cast<HGDIOBJ>(CurrentFont())
                                                             : GetStockObject(DEFAULT_GUI_FONT));
  const UINT format =
      DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS | (wordWrap_ ? DT_WORDBREAK : DT_SINGLELINE);
  DrawTextW(screen.Get(), text.c_str(), static_cast<int>(text.size()), &area, format);
  if (!wordWrap_) bounds.width = area.right - area.left;
  bounds.height = area.bottom - area.top;
  Window::SetBounds(bounds);
}

// ---- ComboBox ----

void ComboBox::Create(Window& parent, const Rect& bounds) {
  Rect withList = bounds;
  withList.height += parent.Scale(kDropDownHeight);
  CreateHandle(WC_COMBOBOXW, 0, kChild | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, std::wstring(),
               withList, &parent);
  FitClosedHeight(bounds.height);
}

void ComboBox::SetBounds(const Rect& bounds) {
  Rect withList = bounds;
  withList.height += Scale(kDropDownHeight);
  Window::SetBounds(withList);
  FitClosedHeight(bounds.height);
}

void ComboBox::FontChanged() {
  // A new font sets the box's height from the font's; the box keeps the height it was given.
  if (closedHeight_ > 0) FitClosedHeight(closedHeight_);
}

void ComboBox::FitClosedHeight(int height) {
  closedHeight_ = height;
  // The closed box is its selection field and a frame around it. The field's height as the
  // control reports it is not always the one it was set to (Wine pads a field set by hand), so
  // the field is set from the report, measured, and moved by what is still missing.
  const LRESULT item = SendMessageW(Handle(), CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0);
  if (item == CB_ERR) return;
  int field = static_cast<int>(item);
  for (int attempt = 0; attempt < 3; ++attempt) {
    RECT box{};
    if (!GetWindowRect(Handle(), &box)) return;
    const int missing = height - (box.bottom - box.top);
    if (missing == 0 || field + missing <= 0) return;
    field += missing;
    SendMessageW(Handle(), CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), field);
  }
}

int ComboBox::Add(const std::wstring& item) {
  return static_cast<int>(
      SendMessageW(Handle(), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str())));
}

void ComboBox::Clear() { SendMessageW(Handle(), CB_RESETCONTENT, 0, 0); }

int ComboBox::Count() const { return static_cast<int>(SendMessageW(Handle(), CB_GETCOUNT, 0, 0)); }

std::wstring ComboBox::Item(int index) const {
  const LRESULT length = SendMessageW(Handle(), CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
  if (length == CB_ERR || length < 0) return std::wstring();
  std::wstring item(static_cast<size_t>(length) + 1, L'\0');
  const LRESULT copied = SendMessageW(Handle(), CB_GETLBTEXT, static_cast<WPARAM>(index),
                                      reinterpret_cast<LPARAM>(&item[0]));
  item.resize(copied > 0 ? static_cast<size_t>(copied) : 0);
  return item;
}

int ComboBox::ItemIndex() const {
  return static_cast<int>(SendMessageW(Handle(), CB_GETCURSEL, 0, 0));
}

void ComboBox::SetItemIndex(int index) {
  SendMessageW(Handle(), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void ComboBox::HandleCommand(WORD code) {
  if (code == CBN_SELCHANGE && OnChange) OnChange();
}

// ---- ProgressBar ----

void ProgressBar::Create(Window& parent, const Rect& bounds) {
  CreateHandle(PROGRESS_CLASSW, 0, kChild | PBS_SMOOTH, std::wstring(), bounds, &parent);
  SendMessageW(Handle(), PBM_SETRANGE32, 0, 100);
  SendMessageW(Handle(), PBM_SETSTEP, 1, 0);
}

void ProgressBar::SetPosition(int position) {
  SendMessageW(Handle(), PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

int ProgressBar::Position() const {
  return static_cast<int>(SendMessageW(Handle(), PBM_GETPOS, 0, 0));
}

// ---- RadioButton ----

namespace {

// A button control of the automatic radio kind, as RadioButton makes them, whoever made it.
bool IsRadioButton(HWND window) {
  wchar_t className[16] = {};
  return window != nullptr && GetClassNameW(window, className, 16) > 0 &&
         lstrcmpiW(className, WC_BUTTONW) == 0 &&
         (GetWindowLongW(window, GWL_STYLE) & BS_TYPEMASK) == BS_AUTORADIOBUTTON;
}

}  // namespace

void RadioButton::Create(Window& parent, const std::wstring& text, const Rect& bounds) {
  HWND last = GetWindow(GetWindow(parent.Handle(), GW_CHILD), GW_HWNDLAST);
  const bool groupStart = !IsRadioButton(last);
  // The button control moves WS_TABSTOP to the checked button of an automatic group itself.
  CreateHandle(WC_BUTTONW, 0,
               kChild | BS_AUTORADIOBUTTON | (groupStart ? WS_GROUP | WS_TABSTOP : 0), text, bounds,
               &parent);
}

void RadioButton::SetChecked(bool checked) {
  if (checked) {
    // BM_SETCHECK alone leaves the others checked; a click would have unchecked them.
    for (HWND sibling = GetWindow(GetParent(Handle()), GW_CHILD); sibling != nullptr;
         sibling = GetWindow(sibling, GW_HWNDNEXT)) {
      if (sibling != Handle() && IsRadioButton(sibling)) {
        SendMessageW(sibling, BM_SETCHECK, BST_UNCHECKED, 0);
      }
    }
  }
  SendMessageW(Handle(), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

bool RadioButton::Checked() const {
  return SendMessageW(Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

HBRUSH RadioButton::HandleColour(HDC dc) {
  SetBkMode(dc, TRANSPARENT);
  return BackgroundBrush();
}

}  // namespace ui

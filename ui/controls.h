// The standard controls of the wizard, each with what the setup needs of it. Every control is
// made by Create on a parent (a form or a notebook page), takes the parent's font and colour,
// and ends the program (EndOnFault) when the system will not make the window.
#pragma once

#include <functional>
#include <string>

#include "ui/window.h"

namespace ui {

// A plain push button.
class Button : public Window {
 public:
  void Create(Window& parent, const std::wstring& text, const Rect& bounds);
  std::function<void()> OnClick;
  // Runs OnClick as a press of the button does.
  void Click();

 protected:
  void HandleCommand(WORD code) override;
};

// A text on a page. Its background is the parent's colour; its text colour, font, position
// and size can be set one by one. With AutoSize (on by default) a change of text or font
// resizes it to fit the text: the width and height without word wrap, the height only with
// it. An explicit size set afterwards stays until the next change of text or font.
class Label : public Window {
 public:
  void Create(Window& parent, const std::wstring& text, const Rect& bounds);
  void SetFontColour(COLORREF colour);
  COLORREF FontColour() const noexcept { return fontColour_; }
  void SetAutoSize(bool autoSize);
  void SetWordWrap(bool wordWrap);

 protected:
  HBRUSH HandleColour(HDC dc) override;
  void FontChanged() override;
  void TextChanged() override;

 private:
  void AdjustSize();

  COLORREF fontColour_ = GetSysColor(COLOR_WINDOWTEXT);
  bool autoSize_ = true;
  bool wordWrap_ = false;
};

// A drop-down list without typing.
class ComboBox : public Window {
 public:
  // bounds.height is the height of the closed box; the list drops below it.
  void Create(Window& parent, const Rect& bounds);
  void SetBounds(const Rect& bounds) override;

  int Add(const std::wstring& item);  // its index
  void Clear();
  int Count() const;
  std::wstring Item(int index) const;  // empty for an index out of range
  int ItemIndex() const;               // -1 when nothing is selected
  void SetItemIndex(int index);        // -1 selects nothing; does not run OnChange

  // The user has selected an item.
  std::function<void()> OnChange;

 protected:
  void HandleCommand(WORD code) override;
  void FontChanged() override;

 private:
  void FitClosedHeight(int height);

  int closedHeight_ = 0;
};

// A smooth bar from 0 to 100.
class ProgressBar : public Window {
 public:
  void Create(Window& parent, const Rect& bounds);
  void SetPosition(int position);
  int Position() const;
};

// A radio button; checking one unchecks the other radio buttons of the same parent. Radio
// buttons made one after another are one group: the arrow keys move the choice within it, and
// Tab stops at its checked button only.
class RadioButton : public Window {
 public:
  void Create(Window& parent, const std::wstring& text, const Rect& bounds);
  void SetChecked(bool checked);
  bool Checked() const;

 protected:
  HBRUSH HandleColour(HDC dc) override;
};

}  // namespace ui

// A page container without tabs: holds named pages and shows one at a time.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/window.h"

namespace ui {

// One page: a panel that fills the notebook and holds controls.
class Page : public Window {
 public:
  void Create(Window& notebook, const std::wstring& name);
  const std::wstring& Name() const noexcept { return name_; }

 protected:
  bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  std::wstring name_;
};

class Notebook : public Window {
 public:
  void Create(Window& parent, const Rect& bounds);

  // A new page at the end; the first page is shown, later ones hidden.
  Page& AddPage(const std::wstring& name);
  Page& PageAt(int index);
  int PageCount() const noexcept { return static_cast<int>(pages_.size()); }

  // Shows the page with this index and hides the others; an index out of range changes
  // nothing.
  void SetPageIndex(int index);
  int PageIndex() const noexcept { return pageIndex_; }

 protected:
  bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  std::vector<std::unique_ptr<Page>> pages_;
  int pageIndex_ = -1;
};

}  // namespace ui

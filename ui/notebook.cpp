#include "ui/notebook.h"

#include "base/fault.h"

namespace ui {

void Page::Create(Window& notebook, const std::wstring& name) {
  name_ = name;
  RECT area{};
  GetClientRect(notebook.Handle(), &area);
  // WS_EX_CONTROLPARENT: Tab moves into the page's controls.
  CreateHandle(OwnClassName(), WS_EX_CONTROLPARENT, WS_CHILD | WS_CLIPCHILDREN, name,
               Rect{0, 0, area.right, area.bottom}, &notebook);
  SetAlignClient(true);
}

bool Page::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  if (RouteChildMessage(message, wParam, lParam, result)) return true;
  return Window::HandleMessage(message, wParam, lParam, result);
}

void Notebook::Create(Window& parent, const Rect& bounds) {
  CreateHandle(OwnClassName(), WS_EX_CONTROLPARENT, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN,
               std::wstring(), bounds, &parent);
}

Page& Notebook::AddPage(const std::wstring& name) {
  auto page = std::make_unique<Page>();
  page->Create(*this, name);
  pages_.push_back(std::move(page));
  if (pageIndex_ < 0) SetPageIndex(0);
  return *pages_.back();
}

Page& Notebook::PageAt(int index) {
  if (index < 0 || index >= PageCount()) EndOnFault(L"List index out of bounds.");
  return *pages_[static_cast<size_t>(index)];
}

void Notebook::SetPageIndex(int index) {
  if (index < 0 || index >= PageCount()) return;
  pageIndex_ = index;
  // Show the new page before hiding the others, so that nothing flashes in between.
  pages_[static_cast<size_t>(index)]->SetVisible(true);
  for (int other = 0; other < PageCount(); ++other) {
    if (other != index) pages_[static_cast<size_t>(other)]->SetVisible(false);
  }
}

bool Notebook::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  if (RouteChildMessage(message, wParam, lParam, result)) return true;
  return Window::HandleMessage(message, wParam, lParam, result);
}

}  // namespace ui

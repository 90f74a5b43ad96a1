/*
 * Builds the setup's two windows over a scratch distribution and gives tests a message pump and
 * window lookups. Create joins the background form, the application and the wizard, and must run
 * before Show, which uses the background form. Errors from both forms gather in errors_ in order
 * of arrival.
 */
#include "tests/app/wizard_fixture.h"

#include <windows.h>

namespace app_test {

WizardFixture::WizardFixture(const std::wstring& scratch, const std::string& config)
    : dist_(scratch, config) {}

WizardFixture::~WizardFixture() {
  // The wizard goes before the background form it was built on. Both go here because errors_,
  // declared after them, would otherwise be destroyed first while their callbacks still write to
  // it.
  wizard_.reset();
  background_.reset();
}

void WizardFixture::Create(const std::wstring& language) {
  const std::wstring programPath = dist_.ProgramPath();
  background_ = std::make_unique<TBackgroundForm>(programPath);
  application_.SetMainForm(*background_);
  wizard_ = std::make_unique<TMainForm>(*background_, programPath, application_, language);
  background_->SetWizard(*wizard_);
  auto collect = [this](const std::wstring& message) { errors_.push_back(message); };
  background_->SetErrorDisplay(collect);
  wizard_->SetErrorDisplay(collect);
}

void WizardFixture::Show() {
  background_->Show();
  Pump(200);
}

void WizardFixture::Pump(unsigned milliseconds) {
  const ULONGLONG end = GetTickCount64() + milliseconds;
  // The queue is handled at least once, even for 0 milliseconds.
  do {
    ui::Application::ProcessMessages();
    Sleep(10);
  } while (GetTickCount64() < end);
}

namespace {

struct ControlSearch {
  int id;
  HWND found;
};

// A named CALLBACK function: on i686 a lambda converts only to a cdecl pointer, not to the
// stdcall WNDENUMPROC.
BOOL CALLBACK MatchControlId(HWND child, LPARAM parameter) {
  auto* search = reinterpret_cast<ControlSearch*>(parameter);
  if (GetDlgCtrlID(child) != search->id) return TRUE;
  search->found = child;
  return FALSE;
}

}  // namespace

HWND FindControl(HWND root, int id) {
  ControlSearch search{id, nullptr};
  EnumChildWindows(root, MatchControlId, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::wstring WindowText(HWND window) {
  // The extra character holds the terminating null; the resize cuts the string to the copied
  // length.
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(
      static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

}  // namespace app_test

#include "tests/app/wizard_fixture.h"

#include <windows.h>

namespace app_test {

WizardFixture::WizardFixture(const std::wstring& scratch, const std::string& config)
    : dist_(scratch, config) {}

WizardFixture::~WizardFixture() {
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
  do {
    ui::Application::ProcessMessages();
    Sleep(10);
  } while (GetTickCount64() < end);
}

}  // namespace app_test

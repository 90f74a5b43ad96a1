// The two front ends prepare a run identically: on the same distribution the wizard (built and
// shown as Setup.exe builds it) and the unattended run (prepared as /S prepares it) find the same
// problem, refuse with the same code, offer the same languages and use and remember the same
// language. The table each case prints is what the two front ends came to.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/unattended.h"
#include "config/profile.h"
#include "tests/app/wizard_fixture.h"
#include "tests/install/install_test_support.h"

namespace {

using app_test::WizardFixture;
using install_test::ScratchFolder;

class SilentReport final : public install::EngineReport {
 public:
  void Progress(int) override {}
  void Message(const std::wstring&) override {}
  void Ended(const install::InstallResult&) override {}
};

// What one front end came to before anything is installed.
struct Prepared {
  int code = 0;                         // 0: the run can go on
  std::wstring problem;                 // what it says about the distribution
  std::vector<std::wstring> languages;  // the folders it offers
  std::wstring language;                // the run's language
  std::wstring remembered;              // the profile copy's language afterwards

  bool operator==(const Prepared& other) const {
    return code == other.code && problem == other.problem && languages == other.languages &&
           language == other.language && remembered == other.remembered;
  }
};

std::string Narrow(const std::wstring& text) {
  std::string narrow;
  for (wchar_t c : text) narrow += c < 128 ? static_cast<char>(c) : '?';
  return narrow;
}

std::string Describe(const Prepared& prepared) {
  if (!prepared.problem.empty())
    return std::to_string(prepared.code) + " " + Narrow(prepared.problem);
  std::string text = std::to_string(prepared.code);
  if (prepared.code != 0) return text + " (no such language)";
  text += " offers";
  for (const std::wstring& language : prepared.languages) text += " " + Narrow(language);
  return text + "; uses " + Narrow(prepared.language) + ", remembers " +
         Narrow(prepared.remembered);
}

std::wstring Remembered(const std::wstring& profileFolder) {
  std::wstring name;
  ReadProfileString(profileFolder + L"AudioConfig.cfg", L"Language", L"DefaultLanguage", name);
  return name;
}

const char* kGerman =
    "[Setup]\r\nLabelNextBtn=Weiter >\r\nLabelFinishBtn=Fertig\r\nLabelCancelBtn=Abbrechen\r\n";

struct Case {
  const char* name;
  const char* icon;          // the bytes of Setup.ico; null: the test icon
  const char* englishTexts;  // the English Language.ini
  const char* remembered;    // DefaultLanguage of an earlier run's profile copy; null: none
  const wchar_t* requested;  // /LANG=
};

const Case kCases[] = {
    {"usable, nothing remembered", nullptr, "", nullptr, L""},
    {"0-byte icon", "", "", nullptr, L""},
    {"text as icon", "this is no icon", "", nullptr, L""},
    {"garbage Language.ini", nullptr, "\x01\x02garbage\r\n", nullptr, L""},
    {"Language.ini without Finish", nullptr,
     "[Setup]\r\nLabelNextBtn=Next >\r\nLabelCancelBtn=Cancel\r\n", nullptr, L""},
    {"remembered language still offered", nullptr, "", "English", L""},
    {"remembered language no longer offered", nullptr, "", "Klingon", L""},
    {"/LANG=English", nullptr, "", "Deutsch", L"English"},
    {"/LANG=Klingon", nullptr, "", nullptr, L"Klingon"},
};

// The distribution of `c` in `fixture`, and the profile copy of an earlier run (again: the
// first front end changes it).
void Lay(const WizardFixture& fixture, const Case& c) {
  if (c.icon != nullptr) app_test::WriteFile(fixture.Dist() + L"Setup.ico", c.icon);
  if (*c.englishTexts != '\0') {
    app_test::WriteFile(fixture.Dist() + L"Language\\English\\Language.ini", c.englishTexts);
  }
  CreateDirectoryW((fixture.Dist() + L"Language\\Deutsch").c_str(), nullptr);
  app_test::WriteFile(fixture.Dist() + L"Language\\Deutsch\\Language.ini", kGerman);
  const std::wstring profile = fixture.AppData() + L"\\NVQ Front\\";
  install_test::RemoveTree(profile);
  if (c.remembered != nullptr) {
    CreateDirectoryW(profile.c_str(), nullptr);
    app_test::WriteFile(profile + L"AudioConfig.cfg",
                        std::string("[Language]\r\nDefaultLanguage=") + c.remembered + "\r\n");
  }
}

Prepared WithWizard(WizardFixture& fixture, const Case& c) {
  fixture.Create(c.requested);
  Prepared prepared;
  prepared.code = fixture.Wizard().StartupExitCode(fixture.Application());
  prepared.problem = fixture.Application().StartupError();
  if (prepared.code != 0) return prepared;
  fixture.Show();
  // The folders in step with the list's items; the list selects the run's language.
  prepared.languages = fixture.Wizard().OriginalComboBox;
  prepared.language = fixture.Wizard().View().Language;
  prepared.remembered = Remembered(fixture.Wizard().View().ProfileFolder);
  return prepared;
}

Prepared Silently(const WizardFixture& fixture, const Case& c) {
  CommandLine arguments;
  arguments.silent = true;
  arguments.language = c.requested;
  SilentReport report;
  install::InstallEngine engine(report);
  Prepared prepared;
  prepared.code = PrepareUnattended(arguments, fixture.Dist() + L"Setup.exe", engine);
  const install::RunView& view = engine.View();
  if (!view.Problems.empty()) prepared.problem = view.Problems.front();
  if (prepared.code != 0) return prepared;
  for (const install::OfferedLanguage& language : view.Languages) {
    prepared.languages.push_back(language.Folder);
  }
  prepared.language = view.Language;
  prepared.remembered = Remembered(view.ProfileFolder);
  return prepared;
}

TEST(FrontEnds, PrepareTheSameRunFromTheSameDistribution) {
  std::printf("| distribution | wizard | /S |\n|---|---|---|\n");
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ScratchFolder scratch(L"front ends");
    Prepared wizard;
    {
      WizardFixture fixture(scratch.Path(), app_test::BaseConfig("NVQ Front"));
      Lay(fixture, c);
      wizard = WithWizard(fixture, c);
    }
    WizardFixture fixture(scratch.Path(), app_test::BaseConfig("NVQ Front"));
    Lay(fixture, c);
    const Prepared silent = Silently(fixture, c);
    std::printf("| %s | %s | %s |\n", c.name, Describe(wizard).c_str(), Describe(silent).c_str());
    EXPECT_TRUE(wizard == silent) << Describe(wizard) << "\n" << Describe(silent);
  }
}

}  // namespace

// The setup's switches, and the exit codes a deployment tool reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/command_line.h"
#include "base/exit_codes.h"
#include "install/engine_report.h"

namespace {

TEST(CommandLine, SwitchesAndTheirErrors) {
  struct Case {
    std::vector<std::wstring> arguments;
    bool silent;
    const wchar_t* logPath;
    const wchar_t* language;
    bool usage;
    bool error;
    bool verify = false;
    bool allowDowngrade = false;
  };
  const Case cases[] = {
      {{}, false, L"", L"", false, false},
      {{L"/S"}, true, L"", L"", false, false},
      {{L"-quiet", L"/log=C:\\a b\\setup.log"}, true, L"C:\\a b\\setup.log", L"", false, false},
      {{L"/LANG=Deutsch", L"/NORESTART"}, false, L"", L"Deutsch", false, false},
      {{L"/?"}, false, L"", L"", true, false},
      {{L"/s", L"/X"}, true, L"", L"", false, true},
      {{L"S"}, false, L"", L"", false, true},
      {{L"/LOG="}, false, L"", L"", false, true},
      {{L"/LANG="}, false, L"", L"", false, true},
      {{L"/NORESTART", L"/FORCERESTART"}, false, L"", L"", false, true},
      {{L"/verify", L"/S", L"/LOG=v.log"}, true, L"v.log", L"", false, false, true},
      {{L"/VERIFY=x"}, false, L"", L"", false, true},
      {{L"/S", L"/AllowDowngrade"}, true, L"", L"", false, false, false, true},
      {{L"/ALLOWDOWNGRADE=yes"}, false, L"", L"", false, true},
  };
  for (const Case& c : cases) {
    const CommandLine line = ParseCommandLine(c.arguments);
    SCOPED_TRACE(c.arguments.empty() ? L"(none)" : c.arguments.front());
    EXPECT_EQ(!c.arguments.empty(), line.any);
    EXPECT_EQ(c.silent, line.silent);
    EXPECT_EQ(c.logPath, line.logPath);
    EXPECT_EQ(c.language, line.language);
    EXPECT_EQ(c.usage, line.usage);
    EXPECT_EQ(c.error, !line.error.empty());
    EXPECT_EQ(c.verify, line.verify);
    EXPECT_EQ(c.allowDowngrade, line.allowDowngrade);
  }
}

TEST(ExitCodes, EachOutcomeHasTheCodeDeploymentToolsRead) {
  using install::Outcome;
  struct Case {
    Outcome outcome;
    bool updateInstalled;
    int code;
    bool distributionDamaged = false;
  };
  for (const Case& c :
       {Case{Outcome::Completed, false, 0}, Case{Outcome::Completed, true, 3010},
        Case{Outcome::Cancelled, false, 1602}, Case{Outcome::Failed, false, 1603},
        Case{Outcome::Refused, false, 2404}, Case{Outcome::Failed, false, 1620, true}}) {
    install::InstallResult result;
    result.outcome = c.outcome;
    result.updateInstalled = c.updateInstalled;
    result.distributionDamaged = c.distributionDamaged;
    EXPECT_EQ(c.code, install::ExitCodeFor(result));
  }
}

}  // namespace

// What a run is to the installation already there: the versions compared as four numbers.
#include <gtest/gtest.h>

#include <string>

#include "install/version_policy.h"

namespace {

using install::VersionAction;

TEST(VersionPolicy, FourNumbersComparedInOrder) {
  struct Case {
    const wchar_t* installed;
    const wchar_t* own;
    VersionAction action;
  };
  const Case cases[] = {
      {L"", L"1.2.0.0", VersionAction::kInstall},
      {L"1.2.0.0", L"1.2.0.0", VersionAction::kRepair},
      {L"1.1.9.9", L"1.2.0.0", VersionAction::kUpgrade},
      {L"1.10.0.0", L"1.9.0.0", VersionAction::kDowngrade},  // numbers, not text
      {L"2.0.0.0", L"1.65535.65535.65535", VersionAction::kDowngrade},
      {L"1.2.0.1", L"1.2.0.0", VersionAction::kDowngrade},
      // What cannot be read as a version counts as nothing installed.
      {L"1.2", L"1.2.0.0", VersionAction::kInstall},
      {L"1.2.0.0.0", L"1.2.0.0", VersionAction::kInstall},
      {L"1.2.0.x", L"1.2.0.0", VersionAction::kInstall},
      {L"1.2.0.65536", L"1.2.0.0", VersionAction::kInstall},
      {L"1..0.0", L"1.2.0.0", VersionAction::kInstall},
      {L" 1.2.0.0", L"1.2.0.0", VersionAction::kInstall},
      {L"9.0.0.0", L"", VersionAction::kInstall},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::wstring(c.installed) + L" / " + c.own);
    EXPECT_EQ(install::DecideVersion(c.installed, c.own), c.action);
  }
}

}  // namespace

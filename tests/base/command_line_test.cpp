// The switch syntax the setup and the uninstaller share.
#include "base/command_line.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Switch, NameValueAndTheirCase) {
  struct Case {
    const wchar_t* argument;
    bool isSwitch;
    const wchar_t* name;
    bool hasValue;
    const wchar_t* value;
  };
  const Case cases[] = {
      {L"/S", true, L"S", false, L""},
      {L"-quiet", true, L"quiet", false, L""},
      {L"/LOG=C:\\a b\\x=y.log", true, L"LOG", true, L"C:\\a b\\x=y.log"},
      {L"/LANG=", true, L"LANG", true, L""},
      {L"/=value", false, L"", false, L""},
      {L"/", false, L"", false, L""},
      {L"S", false, L"", false, L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    Switch parsed;
    ASSERT_EQ(c.isSwitch, ParseSwitch(c.argument, parsed));
    if (!c.isSwitch) continue;
    EXPECT_EQ(c.name, parsed.name);
    EXPECT_EQ(c.hasValue, parsed.hasValue);
    EXPECT_EQ(c.value, parsed.value);
  }
  Switch log;
  ASSERT_TRUE(ParseSwitch(L"/log=x", log));
  EXPECT_TRUE(log.Is(L"LOG", true));
  EXPECT_FALSE(log.Is(L"LOG"));  // a switch with a value is not the flag
  EXPECT_FALSE(log.Is(L"LO", true));
}

}  // namespace

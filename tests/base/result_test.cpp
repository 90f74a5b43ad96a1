#include "base/result.h"

#include <gtest/gtest.h>

#include <type_traits>

namespace {

// The point of the type: a caller cannot test it like a flag or a number and get the sense
// wrong, so none of these may compile.
static_assert(!std::is_convertible_v<Result, bool>);
static_assert(!std::is_constructible_v<bool, Result>);
static_assert(!std::is_convertible_v<Result, int>);
static_assert(!std::is_convertible_v<Result, DWORD>);
static_assert(!std::is_convertible_v<DWORD, Result>);

TEST(Result, EveryFailureStaysAFailureAndKeepsItsCode) {
  struct Case {
    const char* what;
    Result result;
    bool succeeded;
    DWORD error;
  };
  const Case cases[] = {
      {"success", Result::Success(), true, ERROR_SUCCESS},
      {"a failure with its code", Result::Failure(ERROR_ACCESS_DENIED), false, ERROR_ACCESS_DENIED},
      // A call that failed without setting an error must not turn into success.
      {"a failure without a code", Result::Failure(ERROR_SUCCESS), false, ERROR_GEN_FAILURE},
      {"a registry status", Result::FromStatus(ERROR_FILE_NOT_FOUND), false, ERROR_FILE_NOT_FOUND},
      {"a registry success", Result::FromStatus(ERROR_SUCCESS), true, ERROR_SUCCESS},
      {"a COM failure", Result::FromHresult(E_NOINTERFACE), false,
       static_cast<DWORD>(E_NOINTERFACE)},
      {"a COM success that is not S_OK", Result::FromHresult(S_FALSE), true, ERROR_SUCCESS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.result.Succeeded(), c.succeeded);
    EXPECT_EQ(c.result.Failed(), !c.succeeded);
    EXPECT_EQ(c.result.Error(), c.error);
  }
}

TEST(Result, LastErrorTakesTheThreadsError) {
  SetLastError(ERROR_SHARING_VIOLATION);
  EXPECT_EQ(Result::LastError().Error(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  SetLastError(ERROR_SUCCESS);
  EXPECT_TRUE(Result::LastError().Failed());
}

}  // namespace

#include "base/trace.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/trace_capture.h"

TEST(Trace, SendsOneFormattedLinePerCall) {
  TraceCapture capture;
  Trace(L"##### SourceAppFileName = %ls\n", L"Setup.exe");
  TraceEnter(L"TMainForm::Install");
  auto lines = capture.Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], L"##### SourceAppFileName = Setup.exe\n");
  EXPECT_EQ(lines[1], L"==> TMainForm::Install\n");
}

TEST(Trace, CutsLongLinesWithinTheBufferAndKeepsTheLineEnd) {
  TraceCapture capture;
  std::wstring longText(1000, L'x');
  Trace(L"##### %ls\n", longText.c_str());
  Trace(L"%ls\n", std::wstring(kTraceLineChars - 2, L'y').c_str());  // exactly fits
  auto lines = capture.Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].size(), static_cast<size_t>(kTraceLineChars - 1));
  EXPECT_EQ(lines[0].substr(0, 6), L"##### ");
  EXPECT_EQ(lines[0].back(), L'\n');
  EXPECT_EQ(lines[1], std::wstring(kTraceLineChars - 2, L'y') + L"\n");
}

/*
 * Runs the text helpers over tables of inputs and expected results. SplitList appends to the
 * caller's list, so it is tried on empty and on filled ones. Of the two number readers, the
 * lenient one gives 0 for text without a number, while the strict one refuses it with a message
 * and leaves the value alone.
 */
#include "config/text.h"

#include <gtest/gtest.h>

#include <climits>

TEST(TrimChar, RemovesOnlyThatCharacterAtBothEnds) {
  struct Case {
    std::wstring text;
    wchar_t ch;
    std::wstring expected;
  } cases[] = {
      {L"  a b  ", L' ', L"a b"}, {L"    ", L' ', L""},
      {L"", L' ', L""},           {L"\t a \t", L' ', L"\t a \t"},  // tabs stay
      {L"\r\rx\r", L'\r', L"x"},  {L"xx", L'y', L"xx"},
  };
  for (Case& c : cases) {
    std::wstring text = c.text;
    TrimChar(text, c.ch);
    EXPECT_EQ(text, c.expected) << c.text;
  }
}

TEST(SplitList, AppendsFieldsCutAtEveryComma) {
  // Two commas make three fields: an empty text is one empty field, a comma at the end adds
  // another, and spaces stay in the fields.
  struct Case {
    std::wstring text;
    std::vector<std::wstring> fields;
  } cases[] = {
      {L"a,b", {L"a", L"b"}},
      {L"", {L""}},
      {L"a,", {L"a", L""}},
      {L",a", {L"", L"a"}},
      {L"a,,b", {L"a", L"", L"b"}},
      {L" a , b ", {L" a ", L" b "}},
      {L"Installing...,255,,Tahoma,12,20,24,200,16",
       {L"Installing...", L"255", L"", L"Tahoma", L"12", L"20", L"24", L"200", L"16"}},
  };
  for (const Case& c : cases) {
    std::vector<std::wstring> list;
    EXPECT_EQ(SplitList(c.text, list), static_cast<int>(c.fields.size())) << c.text;
    EXPECT_EQ(list, c.fields) << c.text;
  }
}

TEST(SplitList, KeepsWhatTheListHeld) {
  std::vector<std::wstring> list = {L"old"};
  // The result is the size of the whole list, one old entry and two new ones, not the number of
  // fields added.
  EXPECT_EQ(SplitList(L"x,y", list), 3);
  EXPECT_EQ(list, (std::vector<std::wstring>{L"old", L"x", L"y"}));
}

TEST(WidenSignedByte, SignExtendsHighBytes) {
  // Bytes from 0x80 up count as negative, so 0xE9 widens to 0xFFE9 and not to U+00E9.
  EXPECT_EQ(WidenSignedByte(0x41), L'A');
  EXPECT_EQ(WidenSignedByte(0x7F), static_cast<wchar_t>(0x7F));
  EXPECT_EQ(WidenSignedByte(0x80), static_cast<wchar_t>(0xFF80));
  EXPECT_EQ(WidenSignedByte(0xE9), static_cast<wchar_t>(0xFFE9));
}

TEST(TextToIntLenient, ReadsLeadingDigitsAndClampsHugeOnes) {
  // Blanks and a sign may lead, and reading stops at the first character that is no digit, so 0x1F
  // gives 0. The flag tells a cut value from a true limit: 2147483647 and 2147483648 both give
  // INT_MAX, but just the second is clamped.
  struct Case {
    std::wstring text;
    int value;
    bool clamped;
  } cases[] = {
      {L"42", 42, false},
      {L" \t\r\n-17abc", -17, false},
      {L"+8", 8, false},
      {L"abc", 0, false},
      {L"", 0, false},
      {L"-", 0, false},
      {L"1 2", 1, false},
      {L"0x1F", 0, false},
      {L"2147483647", INT_MAX, false},
      {L"-2147483648", INT_MIN, false},
      {L"2147483648", INT_MAX, true},
      {L"-2147483649", INT_MIN, true},
      {L"99999999999999999999999999999999", INT_MAX, true},
  };
  for (const Case& c : cases) {
    const LenientInt result = ParseLenientInt(c.text);
    EXPECT_EQ(result.value, c.value) << c.text;
    EXPECT_EQ(result.clamped, c.clamped) << c.text;
    EXPECT_EQ(TextToIntLenient(c.text), c.value) << c.text;
  }
}

TEST(TextToIntStrict, AcceptsDecimalAndHexadecimalOnly) {
  // Hexadecimal digits fill a 32-bit pattern, so $FFFFFFFF is -1, whereas decimal 2147483648 is
  // out of range.
  struct Case {
    std::wstring text;
    int value;
  } cases[] = {
      {L"255", 255},
      {L"  -12", -12},
      {L"+7", 7},
      {L"$FF", 255},
      {L"x10", 16},
      {L"0x1a", 26},
      {L"0X1A", 26},
      {L"-$10", -16},
      {L"$FFFFFFFF", -1},
      {L"0", 0},
      {L"2147483647", INT_MAX},
      {L"-2147483648", INT_MIN},
  };
  for (const Case& c : cases) {
    int value = 12345;
    std::wstring message;
    EXPECT_EQ(TextToIntStrict(c.text, value, message), 0) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
    EXPECT_TRUE(message.empty()) << c.text;
  }
}

TEST(TextToIntStrict, RefusesAnythingElseWithTheConversionMessage) {
  // Spaces may lead but not trail, and a leading tab is refused. $1FFFFFFFF fails because it needs
  // 33 bits.
  const std::wstring bad[] = {L"",           L" ",           L"12 ", L"1a",         L"abc",
                              L"$",          L"0x",          L"--1", L"2147483648", L"\t5",
                              L"$1FFFFFFFF", L"-2147483649", L"1.5"};
  for (const std::wstring& text : bad) {
    // A start value that no conversion here would give shows that a refusal does not touch it.
    int value = 12345;
    std::wstring message;
    EXPECT_EQ(TextToIntStrict(text, value, message), 1) << text;
    EXPECT_EQ(value, 12345) << text;
    EXPECT_EQ(message, L"'" + text + L"' is not a valid integer value");
  }
}

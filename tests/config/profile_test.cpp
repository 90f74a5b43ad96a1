#include "config/profile.h"

#include <gtest/gtest.h>

#include "tests/config/test_folder.h"

namespace {

class ProfileTest : public ::testing::Test {
 protected:
  TestFolder folder{L"config_profile"};
  std::wstring file = folder.Write(
      L"profile.ini", "[Install]\r\nTitle=Audio Setup\r\nEmpty=\r\nNumber= 42x\r\nWord=abc\r\n" +
                          std::string("Long=") + std::string(1500, 'L') + "\r\n");
};

}  // namespace

TEST_F(ProfileTest, ReadsPresentNonEmptyValues) {
  std::wstring value = L"before";
  EXPECT_EQ(ReadProfileString(file, L"Install", L"Title", value), 0);
  EXPECT_EQ(value, L"Audio Setup");
  // The platform's rules: names are not case-sensitive here.
  EXPECT_EQ(ReadProfileString(file, L"install", L"TITLE", value), 0);
  EXPECT_EQ(value, L"Audio Setup");
}

TEST_F(ProfileTest, NothingReadLeavesTheDestination) {
  const struct {
    std::wstring file, section, key;
  } cases[] = {
      {file, L"Install", L"Empty"},
      {file, L"Install", L"Missing"},
      {file, L"Missing", L"Title"},
      {folder.Path() + L"missing.ini", L"Install", L"Title"},
  };
  for (const auto& c : cases) {
    std::wstring value = L"before";
    EXPECT_EQ(ReadProfileString(c.file, c.section, c.key, value), 1) << c.key;
    EXPECT_EQ(value, L"before") << c.key;
  }
}

TEST_F(ProfileTest, LongValuesAreCutTo1023Characters) {
  std::wstring value;
  EXPECT_EQ(ReadProfileString(file, L"Install", L"Long", value), 0);
  EXPECT_EQ(value, std::wstring(1023, L'L'));
}

// The language choice is written as new bytes, not through the profile API: what the platform's
// reader then reads back is the value written, in either encoding, with every other line kept.
TEST_F(ProfileTest, AValueSetInTheTextReadsBackThroughTheProfileApi) {
  const std::string ansi =
      "[Install]\r\nTitle=Audio Setup\r\n\r\n[Language]\r\nDefaultLanguage=Deutsch\r\n";
  const struct {
    const char* what;
    std::string bytes;
  } files[] = {
      {"ANSI", ansi},
      {"UTF-16", "\xFF\xFE" + Utf16LeBytes(std::wstring(ansi.begin(), ansi.end()))},
      {"empty", ""},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.what);
    bool wide = false;
    const std::wstring text = DecodeProfileText(f.bytes, wide);
    EXPECT_EQ(wide, f.bytes.size() > 1 && f.bytes[0] == '\xFF');
    const std::string written = EncodeProfileText(
        WithProfileValue(text, L"language", L"defaultlanguage", L"Fran\u00e7ais"), wide);
    const std::wstring path = folder.Write(L"written.ini", written);
    std::wstring value;
    EXPECT_EQ(ReadProfileString(path, L"Language", L"DefaultLanguage", value), 0);
    EXPECT_EQ(value, L"Fran\u00e7ais");
    if (!f.bytes.empty()) {
      EXPECT_EQ(ReadProfileString(path, L"Install", L"Title", value), 0);
      EXPECT_EQ(value, L"Audio Setup");
    }
  }
}

TEST(WithProfileValue, ReplacesInPlaceOrAddsToTheSectionOrAddsTheSection) {
  const struct {
    const wchar_t* before;
    const wchar_t* after;
  } cases[] = {
      // The key's line replaced where it stands, its line end kept.
      {L"[Language]\r\nDefaultLanguage=Deutsch\r\nOther=1\r\n",
       L"[Language]\r\nDefaultLanguage=English\r\nOther=1\r\n"},
      {L"[ language ]\nDEFAULTLANGUAGE = Deutsch", L"[ language ]\nDefaultLanguage=English"},
      // Added after the section's last entry, before the next section and the blank lines.
      {L"[Language]\r\nOther=1\r\n\r\n[Install]\r\nDefaultLanguage=x\r\n",
       L"[Language]\r\nOther=1\r\nDefaultLanguage=English\r\n\r\n[Install]\r\n"
       L"DefaultLanguage=x\r\n"},
      {L"[Language]", L"[Language]\r\nDefaultLanguage=English\r\n"},
      // The section added at the end.
      {L"[Install]\r\nA=1", L"[Install]\r\nA=1\r\n[Language]\r\nDefaultLanguage=English\r\n"},
      {L"", L"[Language]\r\nDefaultLanguage=English\r\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WithProfileValue(c.before, L"Language", L"DefaultLanguage", L"English"), c.after)
        << ::testing::PrintToString(std::wstring(c.before));
  }
}

TEST_F(ProfileTest, IntegerKeysReadLeniently) {
  EXPECT_EQ(ReadProfileInteger(file, L"Install", L"Number", 7), 42);
  EXPECT_EQ(ReadProfileInteger(file, L"Install", L"Word", 7), 0);
  EXPECT_EQ(ReadProfileInteger(file, L"Install", L"Empty", 1), 1);
  EXPECT_EQ(ReadProfileInteger(file, L"Install", L"Missing", 1), 1);
}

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

TEST_F(ProfileTest, WritesAndReadsBack) {
  EXPECT_EQ(WriteProfileString(file, L"Language", L"DefaultLanguage", L"English"), 0);
  std::wstring value;
  EXPECT_EQ(ReadProfileString(file, L"Language", L"DefaultLanguage", value), 0);
  EXPECT_EQ(value, L"English");
  EXPECT_EQ(ReadProfileString(file, L"Install", L"Title", value), 0);
  EXPECT_EQ(value, L"Audio Setup");
}

TEST_F(ProfileTest, WriteIntoMissingFolderFails) {
  EXPECT_EQ(WriteProfileString(folder.Path() + L"no such folder\\a.ini", L"S", L"K", L"V"), 1);
}

TEST_F(ProfileTest, IntegerKeysReadLeniently) {
  EXPECT_EQ(ReadProfileInteger(file, L"Install", L"Number", 7), 42);
  EXPECT_EQ(ReadProfileInteger(file, L"Install", L"Word", 7), 0);
  EXPECT_EQ(ReadProfileInteger(file, L"Install", L"Empty", 1), 1);
  EXPECT_EQ(ReadProfileInteger(file, L"Install", L"Missing", 1), 1);
}

/*
 * Drives CIniMgr through real files: a test builds exact bytes, by hand or with Encode, Load
 * writes them to test.ini in a scratch folder and opens it, and the test then asks for the
 * encoding, sections, values or decoded lines. The status tells the outcomes apart: 0 for text
 * taken in, 1 for a file that could not be read, 5 for bytes that could not be decoded. A 1 keeps
 * the content loaded before, a 5 drops it. One CIniMgr lives through a whole test, so a second
 * Load shows what becomes of the earlier content.
 */
#include "config/ini_mgr.h"

#include <gtest/gtest.h>

#include "tests/config/test_folder.h"

using namespace REGINI_MGR;

namespace {

// text (BMP characters only) in an encoding, with or without its byte-order mark.
std::string Encode(IniTextEncoding encoding, const std::wstring& text, bool mark) {
  std::string bytes;
  auto put = [&bytes](unsigned int byte) { bytes += static_cast<char>(byte & 0xFF); };
  switch (encoding) {
    case Ansi:
      for (wchar_t ch : text) put(static_cast<unsigned int>(ch));
      break;
    case Utf8:
      if (mark) bytes = "\xEF\xBB\xBF";
      // The value picks one, two or three bytes: U+00E9 becomes C3 A9 and U+4E2D becomes E4 B8 AD.
      // Surrogate pairs are not joined, so the text has to stay in the BMP.
      for (wchar_t ch : text) {
        const auto cp = static_cast<unsigned int>(ch);
        if (cp < 0x80) {
          put(cp);
        } else if (cp < 0x800) {
          put(0xC0 | (cp >> 6));
          put(0x80 | (cp & 0x3F));
        } else {
          put(0xE0 | (cp >> 12));
          put(0x80 | ((cp >> 6) & 0x3F));
          put(0x80 | (cp & 0x3F));
        }
      }
      break;
    case Utf16Le:
    case Utf16Be:
      if (mark) bytes = encoding == Utf16Le ? "\xFF\xFE" : "\xFE\xFF";
      for (wchar_t ch : text) {
        const auto unit = static_cast<unsigned int>(ch);
        if (encoding == Utf16Le)
          put(unit), put(unit >> 8);
        else
          put(unit >> 8), put(unit);
      }
      break;
    case Utf32Le:
    case Utf32Be:
      // The UTF-32 marks contain NUL bytes, so their length of 4 is given; taken as plain C
      // strings, the first would stop after FF FE and the second would be empty.
      if (mark)
        bytes =
            encoding == Utf32Le ? std::string("\xFF\xFE\0\0", 4) : std::string("\0\0\xFE\xFF", 4);
      for (wchar_t ch : text) {
        const auto unit = static_cast<unsigned int>(ch);
        if (encoding == Utf32Le)
          put(unit), put(unit >> 8), put(0), put(0);
        else
          put(0), put(0), put(unit >> 8), put(unit);
      }
      break;
  }
  return bytes;
}

// GoogleTest builds a new fixture for each test, so ini starts without content. Load rewrites the
// same file and passes on what OpenFromFile returned.
class IniMgrTest : public ::testing::Test {
 protected:
  int Load(const std::string& bytes) { return ini.OpenFromFile(folder.Write(L"test.ini", bytes)); }

  TestFolder folder{L"config_ini"};
  CIniMgr ini;
};

}  // namespace

TEST_F(IniMgrTest, ReadsEveryEncodingByItsMark) {
  const std::wstring text = L"; comment\r\n[Sect]\r\nname=caf\u00e9 \u4e2d\r\n";
  const struct {
    IniTextEncoding encoding;
    bool mark;
    IniTextEncoding detected;
    bool readable;  // without a mark, wide text reads as bytes and ends at its first NUL
  } cases[] = {
      {Utf8, true, Utf8, true},       {Utf16Le, true, Utf16Le, true},
      {Utf16Be, true, Utf16Be, true}, {Utf32Le, true, Utf32Le, true},
      {Utf32Be, true, Utf32Be, true}, {Utf16Le, false, Ansi, false},
      {Utf16Be, false, Ansi, false},  {Utf32Le, false, Ansi, false},
      {Utf32Be, false, Ansi, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "encoding " << c.encoding << " mark " << c.mark);
    // The unmarked rows must load with 0 too. In UTF-16 LE the text starts 3B 00, so just the
    // semicolon is left; in UTF-16 BE the first byte is already NUL and nothing is left.
    ASSERT_EQ(Load(Encode(c.encoding, text, c.mark)), 0);
    EXPECT_EQ(ini.Encoding(), c.detected);
    EXPECT_EQ(ini.HasSection(L"Sect"), c.readable);
    EXPECT_EQ(ini.GetValue(L"Sect", L"name"), c.readable ? L"caf\u00e9 \u4e2d" : L"");
  }
}

TEST_F(IniMgrTest, UnmarkedUtf8AndAnsiBytesWidenOneByOne) {
  // C3 A9 without a mark are two bytes, each sign-extended.
  ASSERT_EQ(Load("[S]\nutf8=caf\xC3\xA9\nansi=\x80\xFF\n"), 0);
  EXPECT_EQ(ini.Encoding(), Ansi);
  EXPECT_EQ(ini.GetValue(L"S", L"utf8"),
            std::wstring(L"caf") + static_cast<wchar_t>(0xFFC3) + static_cast<wchar_t>(0xFFA9));
  EXPECT_EQ(ini.GetValue(L"S", L"ansi"),
            std::wstring() + static_cast<wchar_t>(0xFF80) + static_cast<wchar_t>(0xFFFF));
}

TEST_F(IniMgrTest, Utf16WithOddByteCountIgnoresTheLastByte) {
  for (IniTextEncoding encoding : {Utf16Le, Utf16Be}) {
    // The stray 41 is dropped; taken as half a unit it would add a character to the value.
    ASSERT_EQ(Load(Encode(encoding, L"[S]\r\nk=v", true) + "\x41"), 0);
    EXPECT_EQ(ini.GetValue(L"S", L"k"), L"v");
  }
}

TEST_F(IniMgrTest, UndecodableTextFailsWithFiveAndLeavesNothing) {
  const std::string utf8 = "\xEF\xBB\xBF[S]\nk=";
  const std::string utf32le = Encode(Utf32Le, L"[S]\nk=v", true);
  const std::string utf32be = Encode(Utf32Be, L"[S]\nk=v", true);
  const std::string cases[] = {
      utf8 + "\xF0\x9F\x98\x80",      // U+1F600, above the BMP
      utf8 + "\x80",                  // continuation byte as lead
      utf8 + "\xFE",                  // FE as lead
      utf8 + "\xC3",                  // cut off by the end
      utf8 + "\xC3\x41",              // bad continuation
      utf8 + "\xFC\x80\x80\x80\x80",  // six-byte form cut off
      utf32le + "\x41",               // length not a multiple of 4
      utf32be + std::string("\0\0\0", 3),
      utf32le + std::string("\x00\x00\x01\x00", 4),  // 0x10000
      utf32be + std::string("\x00\x01\x00\x00", 4),
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    // A good load comes first, so that the checks below show the failed one removing content that
    // was there.
    ASSERT_EQ(Load("[Old]\nk=v\n"), 0);
    EXPECT_EQ(Load(cases[i]), 5) << "case " << i;
    EXPECT_FALSE(ini.HasSection(L"Old")) << "case " << i;
    EXPECT_TRUE(ini.Lines().empty()) << "case " << i;
  }
}

TEST_F(IniMgrTest, OverlongUtf8FormsDecodeToTheirValue) {
  // Forms longer than needed are accepted, those of five and six bytes included. C1 81 gives (1 <<
  // 6) | 1 = 0x41, an A; in the longer forms too just the last two bytes carry set bits, giving
  // 0x42, 0x43 and 0x44.
  ASSERT_EQ(Load("\xEF\xBB\xBF[S]\nk=\xC1\x81\xE0\x81\x82\xF8\x80\x80\x81\x83"
                 "\xFC\x80\x80\x80\x81\x84\n"),
            0);
  EXPECT_EQ(ini.GetValue(L"S", L"k"), L"ABCD");
}

TEST_F(IniMgrTest, ParsesLinesByTheFileRules) {
  const std::string text =
      "before=ignored\r\n"
      "[Main]\r\n"
      "  plain=value  \r\n"
      "spaced = both\r\n"
      "\tTab=kept\r\n"
      "=no name\r\n"
      "no equals\r\n"
      ";comment=skipped\r\n"
      "semi=a;b\r\n"
      "more=x=y\r\n"
      "empty=\r\n"
      "Case=upper\r\n"
      "\r\n"
      "[]\r\n"
      "blank=section\n"
      "[Late]   \r\n"
      "late=joins blank\n"
      "[LF]   \n"
      "lf=own section\n";
  ASSERT_EQ(Load(text), 0);
  // Spaces are trimmed at the ends of a line but not around the equals sign, so "spaced = both"
  // has the name "spaced " and the value " both"; a tab is kept. The first equals sign splits the
  // line, names and sections are case-sensitive, and [] opens a section with an empty name.
  const struct {
    std::wstring section, name, value;
  } cases[] = {
      {L"Main", L"plain", L"value"},
      {L"Main", L"spaced", L""},
      {L"Main", L"spaced ", L" both"},
      {L"Main", L"Tab", L""},
      {L"Main", L"\tTab", L"kept"},
      {L"Main", L"semi", L"a;b"},
      {L"Main", L"more", L"x=y"},
      {L"Main", L"case", L""},
      {L"Main", L"Case", L"upper"},
      {L"main", L"Case", L""},
      {L"Main", L"before", L""},
      {L"", L"blank", L"section"},
      {L"", L"late", L"joins blank"},
      {L"LF", L"lf", L"own section"},
      {L"Main", L"", L""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ini.GetValue(c.section, c.name), c.value) << c.section << L"/" << c.name;
  }
  // The carriage return behind "[Late]   " shields its spaces from the trimming, so the line is no
  // header and late= goes to the section still open, []. The same form ended by a bare \n, as in
  // [LF], is a header.
  EXPECT_FALSE(ini.HasSection(L"Late"));
  EXPECT_FALSE(ini.HasSection(L"Late   "));
  std::vector<std::wstring> names;
  // GetValue answers an empty string for an empty value and for a missing name alike; the list
  // tells them apart, as it holds "empty" but not the lines lacking a name or an equals sign.
  ini.GetValueNames(L"Main", names);
  EXPECT_EQ(names, (std::vector<std::wstring>{L"plain", L"spaced ", L"\tTab", L"semi", L"more",
                                              L"empty", L"Case"}));
}

TEST_F(IniMgrTest, FirstOfRepeatedSectionsAndNamesWins) {
  ASSERT_EQ(Load("[A]\nk=1\nk=2\nj=3\n[A]\nk=4\nz=5\n"), 0);
  EXPECT_TRUE(ini.HasSection(L"A"));
  // Both [A] blocks are counted, but lookups use the first one, so z in the second is not found.
  EXPECT_EQ(ini.SectionCount(), 2u);
  std::vector<std::wstring> names;
  ini.GetValueNames(L"A", names);
  EXPECT_EQ(names, (std::vector<std::wstring>{L"k", L"k", L"j"}));
  EXPECT_EQ(ini.GetValue(L"A", L"k"), L"1");
  EXPECT_EQ(ini.GetValue(L"A", L"z"), L"");
}

TEST_F(IniMgrTest, GetValueNamesReplacesOrLeavesTheList) {
  ASSERT_EQ(Load("[A]\nk=1\n[Empty]\n"), 0);
  std::vector<std::wstring> names = {L"kept"};
  // An unknown section leaves the list as it was; a known one replaces it, even with nothing.
  ini.GetValueNames(L"Missing", names);
  EXPECT_EQ(names, std::vector<std::wstring>{L"kept"});
  ini.GetValueNames(L"A", names);
  EXPECT_EQ(names, std::vector<std::wstring>{L"k"});
  ini.GetValueNames(L"Empty", names);
  EXPECT_TRUE(names.empty());
}

TEST_F(IniMgrTest, NulEndsTheText) {
  // The explicit length of 14 carries the NUL and the line after it into the file.
  ASSERT_EQ(Load(std::string("[S]\nk=v\n\0\nj=w\n", 14)), 0);
  EXPECT_EQ(ini.GetValue(L"S", L"k"), L"v");
  EXPECT_EQ(ini.GetValue(L"S", L"j"), L"");
}

TEST_F(IniMgrTest, UnreadableFileKeepsThePreviousContent) {
  ASSERT_EQ(Load("[S]\nk=v\n"), 0);
  const std::wstring missing = folder.Path() + L"missing.ini";
  EXPECT_EQ(ini.OpenFromFile(missing), 1);
  // The new name is kept although the open failed, so FileName and the content can belong to
  // different files.
  EXPECT_EQ(ini.FileName(), missing);
  EXPECT_EQ(ini.GetValue(L"S", L"k"), L"v");
  EXPECT_EQ(ini.OpenFromFile(folder.Path()), 1);  // a folder is not a file
  EXPECT_EQ(ini.GetValue(L"S", L"k"), L"v");
}

TEST_F(IniMgrTest, EmptyFilesAndClearLeaveNoSections) {
  // No bytes, a mark alone and blank lines load with 0 and replace the earlier content, unlike a
  // failed read.
  for (const std::string& bytes : {std::string(), std::string("\xFF\xFE"), std::string("\n\n")}) {
    ASSERT_EQ(Load("[S]\nk=v\n"), 0);
    EXPECT_EQ(Load(bytes), 0);
    EXPECT_FALSE(ini.HasSection(L"S"));
  }
  ASSERT_EQ(Load("[S]\nk=v\n"), 0);
  ini.Clear();
  EXPECT_FALSE(ini.HasSection(L"S"));
  EXPECT_TRUE(ini.Lines().empty());
}

TEST_F(IniMgrTest, DecoderKeepsTrimmedLinesThatMayBeEmpty) {
  // The space after a stays because a \r stood behind it. Three blank lines lie between a and b
  // but two empty entries come out, so an index into Lines is not a line number.
  ASSERT_EQ(Load("a \r\n\n   \r\n\r\n b"), 0);
  EXPECT_EQ(ini.Lines(), (std::vector<std::wstring>{L"a ", L"", L"", L"b"}));
}

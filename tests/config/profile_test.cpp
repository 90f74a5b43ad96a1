/*
 * Checks the profile helpers against what the platform's own reader makes of the same files. The
 * fixture tests read one small file by key: ReadProfileString answers 0 when it got a value, and 1
 * when it did not, leaving the destination alone. The language tests decode bytes to text, change
 * one value and, in the round trip, encode the text again and read it back. The last test turns
 * the replies of the profile API and of ProfileFile into an Answer each, so that one comparison
 * covers status and value.
 */
#include "config/profile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/text.h"
#include "tests/config/test_folder.h"

namespace {

// The initializer of file calls folder.Write, so folder has to be declared before it: members are
// built in the order of their declaration.
class ProfileTest : public ::testing::Test {
 protected:
  TestFolder folder{L"config_profile"};
  std::wstring file =
      folder.Write(L"profile.ini",
                   "[Install]\r\nTitle=Audio Setup\r\nEmpty=\r\nNumber= 42x\r\nWord=abc\r\n" +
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
  // An empty value counts as nothing read, just like a missing key, section or file. The word put
  // into value beforehand would reveal a write.
  const struct {
    std::wstring file, section, key;
    // clang-format off
  } cases[] = {
      {file, L"Install", L"Empty"},
      {file, L"Install", L"Missing"},
      {file, L"Missing", L"Title"},
      {folder.Path() + L"missing.ini", L"Install", L"Title"},
  };
  // clang-format on
  for (const auto& c : cases) {
    std::wstring value = L"before";
    EXPECT_EQ(ReadProfileString(c.file, c.section, c.key, value), 1) << c.key;
    EXPECT_EQ(value, L"before") << c.key;
  }
}

TEST_F(ProfileTest, LongValuesAreCutTo1023Characters) {
  std::wstring value;
  // 1500 characters come back as 1023, a buffer of 1024 less its terminating NUL, and a value that
  // was cut still counts as read.
  EXPECT_EQ(ReadProfileString(file, L"Install", L"Long", value), 0);
  EXPECT_EQ(value, std::wstring(1023, L'L'));
}

// The language choice is written as new bytes, not through the profile API: what the platform's
// reader then reads back is the value written, in either encoding, with every other line kept.
TEST_F(ProfileTest, AValueSetInTheTextReadsBackThroughTheProfileApi) {
  // This text is plain ASCII, so widening it char by char for the UTF-16 row gives the same text.
  const std::string ansi =
      "[Install]\r\nTitle=Audio Setup\r\n\r\n[Language]\r\nDefaultLanguage=Deutsch\r\n";
  const struct {
    const char* what;
    std::string bytes;
    // clang-format off
  } files[] = {
      {"ANSI", ansi},
      {"UTF-16", "\xFF\xFE" + Utf16LeBytes(std::wstring(ansi.begin(), ansi.end()))},
      {"empty", ""},
  };
  // clang-format on
  for (const auto& f : files) {
    SCOPED_TRACE(f.what);
    bool wide = false;
    // DecodeProfileText reports through wide whether the bytes were UTF-16. The same flag goes to
    // EncodeProfileText below, which puts the file back into the encoding it came in.
    const std::wstring text = DecodeProfileText(f.bytes, wide);
    EXPECT_EQ(wide, f.bytes.size() > 1 && f.bytes[0] == '\xFF');
    // Section and key are given in lower case and read back in mixed case. In the first two files
    // the existing line has to be found and replaced; in the empty one section and key are
    // created.
    const std::string written =
        EncodeProfileText(WithProfileValue(text, L"language", L"defaultlanguage", L"Fran\u00e7ais"),
                          wide);
    const std::wstring path = folder.Write(L"written.ini", written);
    std::wstring value;
    EXPECT_EQ(ReadProfileString(path, L"Language", L"DefaultLanguage", value), 0);
    EXPECT_EQ(value, L"Fran\u00e7ais");
    // The empty file never had an Install section; in the others the untouched Title has to
    // survive the rewrite.
    if (!f.bytes.empty()) {
      EXPECT_EQ(ReadProfileString(path, L"Install", L"Title", value), 0);
      EXPECT_EQ(value, L"Audio Setup");
    }
  }
}

TEST(WithProfileValue, ReplacesInPlaceOrAddsToTheSectionOrAddsTheSection) {
  // Names match whatever their case and the spaces around them, and the line is written anew with
  // the key as the caller spells it: "DEFAULTLANGUAGE = Deutsch" becomes
  // "DefaultLanguage=English". A last line without a line end stays that way when it is replaced,
  // but gets \r\n when something is added after it.
  const struct {
    const wchar_t* before;
    const wchar_t* after;
    // clang-format off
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
  // clang-format on
  for (const auto& c : cases) {
    EXPECT_EQ(WithProfileValue(c.before, L"Language", L"DefaultLanguage", L"English"), c.after)
        << ::testing::PrintToString(std::wstring(c.before));
  }
}

TEST_F(ProfileTest, IntegerKeysReadLeniently) {
  // 42x gives 42, as reading stops at the x. Word holds a value without digits and gives 0, not
  // the default 7; the default is for keys where nothing was read, an empty value included.
  EXPECT_EQ(ReadProfileInteger(file, L"Install", L"Number", 7), 42);
  EXPECT_EQ(ReadProfileInteger(file, L"Install", L"Word", 7), 0);
  EXPECT_EQ(ReadProfileInteger(file, L"Install", L"Empty", 1), 1);
  EXPECT_EQ(ReadProfileInteger(file, L"Install", L"Missing", 1), 1);
}

namespace {

// The status of one read and what the destination held afterwards. Comparing both also catches a
// reader that reports nothing read and still writes.
struct Answer {
  int result;
  std::wstring value;
  bool operator==(const Answer& other) const {
    return result == other.result && value == other.value;
  }
};

// GoogleTest finds this overload through the namespace of Answer and uses it in failure messages;
// without it the struct would be shown as raw bytes.
void PrintTo(const Answer& answer, std::ostream* out) {
  *out << answer.result << " " << ::testing::PrintToString(answer.value);
}

// What the reads answered when each went through GetPrivateProfileStringW with a buffer of 1024.
Answer ProfileApiAnswer(const std::wstring& path, const std::wstring& section,
                        const std::wstring& key) {
  std::wstring buffer(1024, L'\0');
  // With an empty default, a missing key and an empty value both copy 0 characters and so give the
  // same answer.
  const DWORD copied = GetPrivateProfileStringW(section.c_str(), key.c_str(), L"", buffer.data(),
                                                1024, path.c_str());
  if (copied == 0) return {1, L"unchanged"};
  // The count leaves out the terminating NUL and is 1023 for a value that was cut, so the resize
  // keeps just the copied text.
  buffer.resize(copied < 1024 ? copied : 1023);
  return {0, buffer};
}

Answer ProfileFileAnswer(const ProfileFile& file, const std::wstring& section,
                         const std::wstring& key) {
  // Starts with the word ProfileApiAnswer uses for nothing read, so the two match in that case if
  // ReadString leaves its destination alone.
  Answer answer{0, L"unchanged"};
  answer.result = file.ReadString(section, key, answer.value);
  return answer;
}

std::string Repeated(char c, size_t count) { return std::string(count, c); }

}  // namespace

// The file read once answers every key as the profile API answers it from the same file: the
// platform's reader is the reference, so each row is asked of both.
TEST(ProfileFile, AnswersEveryKeyAsTheProfileApiDoes) {
  TestFolder folder{L"config_profile_file"};
  using Query = std::pair<std::wstring, std::wstring>;  // section, key
  // The lines probe spacing, comment signs, repeated names, quotes, number forms, section headers,
  // line ends and control characters. No expected values are listed, as the profile API supplies
  // them; a line added here is tested once ansiQueries asks for it. Bytes C4 and E4 are asked for
  // as U+00C4 and U+00E4 in both cases, to test case folding outside ASCII.
  const std::string ansi =
      "; a comment before any section\r\nTop=before any section\r\n"
      "[Install]\r\nTitle=Audio Setup\r\n"
      "  Spaced \t =  \t value with  inner  spaces \t \r\n"
      "\tTabbed\t=\ttabs\t\r\n"
      ";Hidden=commented out\r\n# Hash=not a comment to the reader\r\n"
      "Equals=a=b=c\r\nEmpty=\r\nBlank=   \r\nNoEquals\r\n=nameless\r\n"
      "Dup=first\r\nDUP=second\r\n"
      "Q1=\"double\"\r\nQ2='single'\r\nQ3=\"mixed'\r\nQ4=\"\r\nQ5=\"\"\r\nQ6=''\r\n"
      "Q7=\"  padded  \"\r\nQ8=\"in\"side\"\r\nQ9=\"open\r\nQ10=close\"\r\nQ11= \"x\" \r\n"
      "N1=42\r\nN2= -17x\r\nN3=2147483648\r\nN4=-2147483649\r\nN5=0x10\r\nN6=\"12\"\r\n"
      "N7=+8\r\nN8=  \r\nN9=4294967297\r\n"
      "\r\n[ Padded Name ]\r\nP=padded section\r\n"
      "[Trail] text after the bracket\r\nT=trailing text\r\n[NoClose\r\nAfter=still Trail\r\n"
      "[Second]\rCrOnly=1\rNext=2\n\n\nLast=3\r\n"
      "[install]\r\nTitle=second section of the name\r\nOnlyHere=later section\r\n"
      "[Case\xC4]\r\nKey\xE4=latin\r\n"
      "[Ends]\r\nCtrlZ=v\x1A\r\nNbsp=\xA0v\xA0\r\nVt=\x0Bv\x0C\r\nLastLine=no line end";
  // clang-format off
  const std::vector<Query> ansiQueries = {
      {L"", L"Top"}, {L"", L"; a comment before any section"},
      {L"Install", L"Title"}, {L"install", L"TITLE"}, {L" Install ", L" Title\t"},
      {L"Install", L"Spaced"}, {L"Install", L"Tabbed"}, {L"Install", L";Hidden"},
      {L"Install", L"Hidden"}, {L"Install", L"# Hash"}, {L"Install", L"Equals"},
      {L"Install", L"Empty"}, {L"Install", L"Blank"}, {L"Install", L"NoEquals"},
      {L"Install", L""}, {L"Install", L"Dup"}, {L"Install", L"OnlyHere"},
      {L"Install", L"Q1"}, {L"Install", L"Q2"}, {L"Install", L"Q3"}, {L"Install", L"Q4"},
      {L"Install", L"Q5"}, {L"Install", L"Q6"}, {L"Install", L"Q7"}, {L"Install", L"Q8"},
      {L"Install", L"Q9"}, {L"Install", L"Q10"}, {L"Install", L"Q11"},
      {L"Install", L"N1"}, {L"Install", L"N2"}, {L"Install", L"N3"}, {L"Install", L"N4"},
      {L"Install", L"N5"}, {L"Install", L"N6"}, {L"Install", L"N7"}, {L"Install", L"N8"},
      {L"Install", L"N9"},
      {L"Padded Name", L"P"}, {L" Padded Name ", L"P"}, {L"Trail", L"T"},
      {L"Trail", L"[NoClose"}, {L"Trail", L"After"}, {L"NoClose", L"After"},
      {L"Second", L"CrOnly"}, {L"Second", L"Next"}, {L"Second", L"Last"},
      {L"Case\u00C4", L"Key\u00C4"}, {L"case\u00E4", L"key\u00E4"},
      {L"Ends", L"CtrlZ"}, {L"Ends", L"Nbsp"}, {L"Ends", L"Vt"}, {L"Ends", L"LastLine"},
      {L"Missing", L"Title"},
  };
  // clang-format on
  // Around the 1024-character buffer, with and without a quote pair.
  std::string lengths = "[Long]\r\n";
  std::vector<Query> lengthQueries;
  // The quoted value is two characters shorter, so that with its quotes it is as long in the file
  // as the plain one. At 1024 that is 1022 q and two quotes, which shows whether the cut comes
  // before or after the quotes are removed.
  for (size_t length : {1022u, 1023u, 1024u, 1025u, 1500u}) {
    const std::string name = std::to_string(length);
    lengths += "Plain" + name + "=" + Repeated('p', length) + "\r\n";
    lengths += "Quoted" + name + "=\"" + Repeated('q', length - 2) + "\"\r\n";
    lengthQueries.push_back({L"Long", L"Plain" + std::wstring(name.begin(), name.end())});
    lengthQueries.push_back({L"Long", L"Quoted" + std::wstring(name.begin(), name.end())});
  }
  // U+3000, U+0085 and U+2003 stand around a v to find out which characters besides space and tab
  // are trimmed from a value.
  const std::wstring wideText =
      L"[Sprache]\r\nName=Fran\u00E7ais\r\n Gr\u00FC\u00DFe = \"\u65E5\u672C\" \r\n"
      L"[Setup]\r\nLabelNextBtn=Weiter,0,0,Tahoma,9\r\n"
      L"Ideographic=\u3000v\u3000\r\nNextLine=\u0085v\u0085\r\nEm=\u2003v\u2003\r\n";
  // Utf16LeBytes puts the low byte first, so the big-endian bytes are built here with the high
  // byte first.
  std::string bigEndian;
  for (wchar_t c : wideText) {
    bigEndian.push_back(static_cast<char>((c >> 8) & 0xFF));
    bigEndian.push_back(static_cast<char>(c & 0xFF));
  }
  // These also go to the two UTF-8 files, which have no Setup section, so keys under it are asked
  // for in vain there.
  const std::vector<Query> wideQueries = {{L"Sprache", L"Name"},
                                          {L"sprache", L"GR\u00DC\u00DFE"},
                                          {L"Setup", L"LabelNextBtn"},
                                          {L"Setup", L"Name"},
                                          {L"Setup", L"Ideographic"},
                                          {L"Setup", L"NextLine"},
                                          {L"Setup", L"Em"}};
  // The UTF-8 literals are broken after \xA7 because a hex escape takes in the hex digits that
  // follow, and the a of "ais" is one.
  const struct {
    const char* what;
    std::string bytes;
    std::vector<Query> queries;
    // clang-format off
  } files[] = {
      {"ANSI", ansi, ansiQueries},
      {"lengths", lengths, lengthQueries},
      {"UTF-16 LE", "\xFF\xFE" + Utf16LeBytes(wideText), wideQueries},
      {"UTF-16 BE", "\xFE\xFF" + bigEndian, wideQueries},
      {"UTF-8", "\xEF\xBB\xBF[Sprache]\r\nName=Fran\xC3\xA7" "ais\r\n", wideQueries},
      {"UTF-8 without its mark (ANSI)", "[Sprache]\r\nName=Fran\xC3\xA7" "ais\r\n",
       wideQueries},
      {"NUL inside", std::string("[S]\r\nK=ab\0cd\r\nL=after\r\n", 24),
       {{L"S", L"K"}, {L"S", L"L"}}},
      {"empty", "", {{L"Install", L"Title"}, {L"", L""}}},
  };
  // clang-format on
  for (const auto& f : files) {
    SCOPED_TRACE(f.what);
    // Each row rewrites the same file, so the ProfileFile is made after the write and both readers
    // see the same bytes.
    const std::wstring path = folder.Write(L"table.ini", f.bytes);
    const ProfileFile file(path);
    for (const Query& query : f.queries) {
      SCOPED_TRACE(::testing::PrintToString(query.first + L"/" + query.second));
      const Answer api = ProfileApiAnswer(path, query.first, query.second);
      EXPECT_EQ(ProfileFileAnswer(file, query.first, query.second), api);
      // The expected number is derived from the API's text: the default 7 when nothing was read,
      // otherwise its lenient conversion. N5=0x10 thus gives 0, and N9=4294967297 gives INT_MAX.
      EXPECT_EQ(file.ReadInteger(query.first, query.second, 7),
                api.result == 0 ? TextToIntLenient(api.value) : 7);
    }
  }
  // A file that is not there answers as an empty one.
  const std::wstring missing = folder.Path() + L"missing.ini";
  EXPECT_EQ(ProfileFileAnswer(ProfileFile(missing), L"Install", L"Title"),
            ProfileApiAnswer(missing, L"Install", L"Title"));
}

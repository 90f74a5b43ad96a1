// The install journal's reader and its check of where entries point, on small journals: each
// row of a table is one good or bad file.
#include <gtest/gtest.h>

#include <cctype>
#include <cwchar>
#include <string>
#include <vector>

#include "install/journal/journal_file.h"

namespace {

using journal::Entry;
using journal::Kind;

// A table row's description as a test name.
std::string TestName(const char* what) {
  // GoogleTest accepts only ASCII letters, digits and underscores in the name of a parameterized
  // test, and the names within a suite must differ. Other characters become underscores, so "LF
  // alone" gives LF_alone, and two rows of one table must not differ in punctuation alone.
  std::string name;
  for (const char* c = what; *c != '\0'; ++c) {
    // The cast matters because std::isalnum is undefined for a negative char.
    name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  }
  return name;
}

// The first format, without a seal, which journals written before the seal still have.
const std::string kHeader = "NVQ73xx install journal 1\r\n";
// A file with this header is refused unless it ends in a matching seal.
const std::string kSealedHeader = "NVQ73xx install journal 2\r\n";

// A version-2 journal of `body`, sealed as the setup seals it.
std::string Sealed(const std::string& body, size_t entries, const std::string& run = "run-1") {
  // The hash covers the header and the body but not the seal line itself. A body must end in CR
  // LF, or be empty, so that the seal starts a line of its own. The count comes from the caller
  // and is not derived from the body, which lets a row seal a file with a wrong count and a right
  // hash.
  const std::string text = kSealedHeader + body;
  return text + "seal\t" + std::to_string(entries) + "\t" + run + "\t" + journal::Sha256Hex(text) +
         "\r\n";
}

// Fixed paths, so that the literal paths in the tables fit them on any machine. Each folder ends
// in a backslash, and the install folder test relies on that when it appends a file name directly.
journal::Places TestPlaces() {
  journal::Places places;
  places.installFolder = L"C:\\Program Files (x86)\\NVQ 7.1 USB Audio\\";
  places.programFilesFolder = L"C:\\Program Files (x86)\\";
  // Two folders each for the Start menu and the desktop: the one shared by all users and the
  // user's own. The user's Start menu lies inside the application data folder below, yet entries
  // there are judged by the Start-menu rules.
  places.startMenuProgramFolders =
      {L"C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\",
       L"C:\\users\\me\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\"};
  places.desktopFolders = {L"C:\\users\\Public\\Desktop\\", L"C:\\users\\me\\Desktop\\"};
  places.systemFolder = L"C:\\Windows\\System32\\";
  places.appDataFolder = L"C:\\users\\me\\AppData\\Roaming\\";
  return places;
}

// Every kind of entry, each at a place the setup writes to (the documented example).
const std::string kGoodBody =
    "key\t64\tHKLM\\SYSTEM\\CurrentControlSet\\Services\\Tolvex\r\n"
    "file\t64\tC:\\Windows\\System32\\drivers\\Tolvex.sys\r\n"
    "file\t64\tC:\\Windows\\System32\\Velmorix.exe\r\n"
    "service\t-\tVelmorix\r\n"
    "filter\t-\tTolvex\r\n"
    "key\t32\tHKLM\\SOFTWARE\\NVQ 73xx Software\r\n"
    "key\t32\tHKLM\\SOFTWARE\\NVQ 73xx Software\\EncValueMap\r\n"
    "folder\t32\tC:\\Program Files (x86)\\NVQ 7.1 USB Audio\\\r\n"
    "file\t32\tC:\\Program Files (x86)\\NVQ 7.1 USB Audio\\NvqAudioCenter.exe\r\n"
    "value\t32\tHKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run\tNvqAudioCenter\r\n"
    "folder\t32\tC:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\NVQ\\\r\n"
    "file\t32\tC:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\NVQ\\NVQ Audio "
    "Center.lnk\r\n"
    "file\t32\tC:\\users\\me\\Desktop\\NVQ Audio Center.lnk\r\n"
    "file\t32\tC:\\Windows\\System32\\Windows6.1-KB3033929-x64.msu\r\n"
    "key\t32\tHKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\NVQ73xxAudioExt\r\n"
    "key\t32\tHKLM\\SOFTWARE\\NVQ USB DeviceId Group\r\n"
    "key\t32\tHKLM\\SOFTWARE\\NVQ HID DeviceId Group\r\n"
    "profile\t-\tC:\\users\\me\\AppData\\Roaming\\NVQ 7.1 USB Audio\\\r\n"
    "language\t-\tDeutsch\r\n";

TEST(JournalFile, GoodJournalReadsEveryEntryInOrderAndPassesTheCheck) {
  // The version 1 header lets the body be read without a seal.
  journal::ParseResult parsed = journal::ParseJournal(kHeader + kGoodBody);
  // A fatal check, because the entries are empty after a problem and the indexing below would run
  // past their end. The reason is narrowed character by character only to print it.
  ASSERT_FALSE(parsed.problem.Found())
      << std::string(parsed.problem.reason.begin(), parsed.problem.reason.end());
  ASSERT_EQ(parsed.entries.size(), 19u);
  EXPECT_EQ(parsed.entries[0].kind, Kind::kKey);
  EXPECT_EQ(parsed.entries[0].view, 64);
  // Index 9 is the body's one value entry, the kind that carries a fourth field, so both its
  // target and its name are checked.
  EXPECT_EQ(parsed.entries[9].kind, Kind::kValue);
  EXPECT_EQ(parsed.entries[9].target, L"HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run");
  EXPECT_EQ(parsed.entries[9].valueName, L"NvqAudioCenter");
  EXPECT_EQ(parsed.entries[9].line, 11u);
  EXPECT_EQ(parsed.entries[18].target, L"Deutsch");
  EXPECT_EQ(parsed.version, 1);
  EXPECT_FALSE(journal::CheckPlaces(parsed.entries, TestPlaces()).Found());
  // The writer seals what it writes: the same entries, then the seal with the run's id.
  const std::string written = journal::FormatJournal(parsed.entries, L"run-7");
  // The entries have been through the place check by now, so this also shows that the check leaves
  // paths already in plain form as they were. The text is compared byte by byte, including order,
  // views and line ends.
  EXPECT_EQ(written, Sealed(kGoodBody, 19, "run-7"));
  const journal::ParseResult again = journal::ParseJournal(written);
  ASSERT_FALSE(again.problem.Found());
  // The entries came from a version 1 file, but the writer produces version 2 regardless.
  EXPECT_EQ(again.version, 2);
  EXPECT_EQ(again.runId, L"run-7");
  EXPECT_EQ(again.entries, parsed.entries);
}

TEST(JournalFile, TheSealIsTheSha256OfEverythingBeforeIt) {
  // A published test value is needed here because Sealed uses the same hash function as the
  // journal code. If that function were wrong, the writer, the reader and the other tests would
  // still agree with one another.
  EXPECT_EQ(journal::Sha256Hex("abc"),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(JournalFile, EmptyLinesAndRepeatsAreDropped) {
  const std::string line = "service\t-\tVelmorix\r\n";
  // The two service lines are equal and an empty line stands between them, so one entry remains of
  // three lines.
  journal::ParseResult parsed = journal::ParseJournal(kHeader + line + "\r\n" + line);
  ASSERT_FALSE(parsed.problem.Found());
  ASSERT_EQ(parsed.entries.size(), 1u);
  // The writer drops repeats too, and its seal counts what is written: two equal entries give one
  // line and a count of 1.
  EXPECT_EQ(journal::FormatJournal({parsed.entries[0], parsed.entries[0]}, L"r"),
            Sealed(line, 1, "r"));
}

struct BadFile {
  // Becomes the test's name through TestName, so it must stay unique within the table.
  const char* what;
  std::string bytes;
  size_t line;  // the line the problem names; 0 for the file as a whole
};

class RefusedFile : public testing::TestWithParam<BadFile> {};

// A refused file yields no entries at all, even when good lines come before the bad one. A caller
// can therefore never act on the first part of a damaged journal.
TEST_P(RefusedFile, IsRefusedWholeAtItsLine) {
  const journal::ParseResult parsed = journal::ParseJournal(GetParam().bytes);
  EXPECT_TRUE(parsed.problem.Found());
  EXPECT_TRUE(parsed.entries.empty());
  EXPECT_EQ(parsed.problem.line, GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RefusedFile,
    testing::Values(
        BadFile{"empty", "", 1},
        BadFile{"another header", "NVQ73xx install journal 3\r\nservice\t-\tVelmorix\r\n", 1},
        BadFile{"version 2 without its seal", kSealedHeader + kGoodBody, 20},
        BadFile{"version 2 header only", kSealedHeader, 1},
        BadFile{"sealed, cut at a line end",
                Sealed(kGoodBody, 19).substr(0, kSealedHeader.size() + kGoodBody.size() - 20), 19},
        BadFile{"sealed, cut inside the seal",
                Sealed(kGoodBody, 19).substr(0, kSealedHeader.size() + kGoodBody.size() + 30), 21},
        BadFile{"sealed, cut inside an entry",
                Sealed(kGoodBody, 19).substr(0, kSealedHeader.size() + 60), 3},
        BadFile{"sealed, an entry edited",
                [] {
                  std::string text = Sealed(kGoodBody, 19);
                  // The first match is the file entry in the system folder; the service entry has
                  // no ".exe". One letter is replaced by another, so the length stays the same.
                  text[text.find("Velmorix.exe")] = 'W';
                  return text;
                }(),
                21},
        BadFile{"sealed, an entry added",
                Sealed(kGoodBody, 19).insert(kSealedHeader.size(), "service\t-\tVelmorix\r\n"), 22},
        BadFile{"sealed, a wrong count", Sealed(kGoodBody, 18), 21},
        BadFile{"a seal before the end", Sealed("", 0) + "service\t-\tVelmorix\r\n", 3},
        BadFile{"a line of 1 MB", kHeader + "file\t32\tC:\\" + std::string(1 << 20, 'a') + "\r\n",
                2},
        BadFile{"byte-order mark", "\xEF\xBB\xBF" + kHeader, 1},
        BadFile{"LF alone", kHeader + "service\t-\tVelmorix\n", 2},
        BadFile{"CR inside a line", kHeader + "service\t-\tVel\rmorix\r\n", 2},
        BadFile{"unknown kind", kHeader + "registry\t32\tHKLM\\SOFTWARE\\NVQ 73xx Software\r\n", 2},
        BadFile{"value without name field",
                kHeader + "value\t32\tHKLM\\SOFTWARE\\NVQ 73xx Software\r\n", 2},
        BadFile{"file with a fourth field", kHeader + "file\t32\tC:\\a\tb\r\n", 2},
        BadFile{"view other than 32 or 64", kHeader + "file\t33\tC:\\a\r\n", 2},
        BadFile{"service with a view", kHeader + "service\t32\tVelmorix\r\n", 2},
        BadFile{"empty path", kHeader + "file\t32\t\r\n", 2},
        BadFile{"not UTF-8", kHeader + "file\t32\tC:\\\xFF\xFE\r\n", 0},
        BadFile{"bad line after good ones", kHeader + kGoodBody + "\r\nfolder\t-\tC:\\\r\n", 22}),
    [](const testing::TestParamInfo<BadFile>& row) { return TestName(row.param.what); });

struct PlaceCase {
  const char* what;
  // It must be well formed, since the test requires the file to parse before it checks the place.
  // A value with an empty name qualifies because its name field is present; a value lacking that
  // field belongs in the table of bad files.
  std::string line;  // one entry, without CR LF
  // True if the check must accept the entry.
  bool inside;
};

class PlaceCheck : public testing::TestWithParam<PlaceCase> {};

TEST_P(PlaceCheck, AcceptsOnlyThePlacesTheSetupWritesTo) {
  journal::ParseResult parsed = journal::ParseJournal(
      kHeader + "service\t-\tVelmorix\r\n" +
      "file\t32\tC:\\Program Files (x86)\\NVQ 7.1 USB Audio\\NvqAudioCenter.exe\r\n" +
      GetParam().line + "\r\n");
  ASSERT_FALSE(parsed.problem.Found());
  // A copy, because the check gets the entries themselves and the comparison below needs them as
  // they were read.
  const std::vector<Entry> before = parsed.entries;
  const journal::Problem problem = journal::CheckPlaces(parsed.entries, TestPlaces());
  EXPECT_EQ(problem.Found(), !GetParam().inside);
  if (problem.Found()) {
    EXPECT_EQ(problem.line, 4u);
    // Refused before anything is changed: the entries are as read.
    EXPECT_EQ(parsed.entries, before);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, PlaceCheck,
    testing::Values(
        PlaceCase{"install folder file in other case",
                  "file\t32\tc:\\program files (x86)\\nvq 7.1 usb audio\\Plugin\\x.exe", true},
        PlaceCase{"install folder itself",
                  "folder\t32\tC:\\Program Files (x86)\\NVQ 7.1 USB Audio\\", true},
        PlaceCase{"dots that stay inside",
                  "file\t32\tC:\\Program Files (x86)\\NVQ 7.1 USB Audio\\Skin\\..\\bee.wav", true},
        PlaceCase{"user Start-menu folder",
                  "folder\t32\tC:\\users\\me\\AppData\\Roaming\\Microsoft\\Windows\\Start "
                  "Menu\\Programs\\NVQ\\",
                  true},
        PlaceCase{"value in the software key",
                  "value\t32\tHKLM\\SOFTWARE\\NVQ 73xx Software\tEncEnable", true},
        PlaceCase{
            "Run value of the installed program",
            "value\t32\tHKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run\tNvqAudioCenter",
            true},
        PlaceCase{"another program's Run value",
                  "value\t32\tHKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run\tOneDrive",
                  false},
        PlaceCase{"shortcut in an upper Start-menu folder",
                  "file\t32\tC:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\NVQ\\NVQ "
                  "7.1 USB Audio\\A.lnk",
                  true},
        PlaceCase{
            "Start-menu folder three deep",
            "folder\t32\tC:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\A\\B\\C\\",
            false},
        PlaceCase{"Start-menu file that is no shortcut",
                  "file\t32\tC:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\NVQ\\x.exe",
                  false},
        PlaceCase{"temporary file beside the driver",
                  "file\t64\tC:\\Windows\\System32\\drivers\\~setup-1f-2.tmp", true},
        PlaceCase{"temporary file of the profile copy",
                  "file\t32\tC:\\users\\me\\AppData\\Roaming\\NVQ 7.1 USB Audio\\~setup-1f-1.tmp",
                  true},
        PlaceCase{"other file of the profile copy",
                  "file\t32\tC:\\users\\me\\AppData\\Roaming\\NVQ 7.1 USB Audio\\AudioConfig.cfg",
                  false},
        PlaceCase{"temporary file in application data itself",
                  "file\t32\tC:\\users\\me\\AppData\\Roaming\\~setup-1f-1.tmp", false},
        PlaceCase{"subkey of an owned key",
                  "key\t64\tHKLM\\SYSTEM\\CurrentControlSet\\Services\\Tolvex\\Enum", true},
        PlaceCase{"system file elsewhere", "file\t64\tC:\\Windows\\win.ini", false},
        PlaceCase{"other file in the system folder",
                  "file\t64\tC:\\Windows\\System32\\drivers\\null.sys", false},
        PlaceCase{"dots that leave the install folder",
                  "file\t32\tC:\\Program Files (x86)\\NVQ 7.1 USB Audio\\..\\..\\Windows\\win.ini",
                  false},
        PlaceCase{"dots above the root", "file\t32\tC:\\..\\Windows\\win.ini", false},
        PlaceCase{"install folder not below Program Files",
                  "file\t32\tC:\\Windows\\NVQ 7.1 USB Audio\\x.exe", false},
        PlaceCase{"sibling with the same beginning",
                  "file\t32\tC:\\Program Files (x86)\\NVQ 7.1 USB Audio Tools\\x.exe", false},
        PlaceCase{"trailing dots on the folder name",
                  "file\t32\tC:\\Program Files (x86)\\NVQ 7.1 USB Audio.\\x.exe", true},
        PlaceCase{"extended-length path",
                  "file\t32\t\\\\?\\C:\\Program Files (x86)\\NVQ 7.1 USB Audio\\x.exe", false},
        PlaceCase{"relative path", "file\t32\tNVQ 7.1 USB Audio\\x.exe", false},
        PlaceCase{"alternate data stream",
                  "file\t32\tC:\\Program Files (x86)\\NVQ 7.1 USB Audio\\x.exe:hidden", false},
        PlaceCase{"share", "file\t32\t\\\\server\\share\\NVQ 7.1 USB Audio\\x.exe", false},
        PlaceCase{"Start-menu Programs folder itself",
                  "folder\t32\tC:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\", false},
        PlaceCase{"desktop shortcut", "file\t32\tC:\\users\\Public\\Desktop\\NVQ Audio Center.lnk",
                  true},
        PlaceCase{"desktop file that is no shortcut", "file\t32\tC:\\users\\me\\Desktop\\notes.txt",
                  false},
        PlaceCase{"shortcut below the desktop", "file\t32\tC:\\users\\me\\Desktop\\work\\a.lnk",
                  false},
        PlaceCase{"folder path without backslash",
                  "folder\t32\tC:\\Program Files (x86)\\NVQ 7.1 USB Audio\\Skin", false},
        PlaceCase{"key of Windows", "key\t32\tHKLM\\SOFTWARE\\Microsoft", false},
        PlaceCase{"the Active Setup entry of a LocalSystem run",
                  "key\t32\tHKLM\\SOFTWARE\\Microsoft\\Active Setup\\Installed "
                  "Components\\NVQ73xxAudioExt",
                  true},
        PlaceCase{"another Active Setup entry",
                  "key\t32\tHKLM\\SOFTWARE\\Microsoft\\Active Setup\\Installed Components\\Other",
                  false},
        PlaceCase{"all of Active Setup",
                  "key\t32\tHKLM\\SOFTWARE\\Microsoft\\Active Setup\\Installed Components", false},
        PlaceCase{"key with the same beginning",
                  "key\t32\tHKLM\\SOFTWARE\\NVQ 73xx Software Backup", false},
        PlaceCase{"key with dots", "key\t32\tHKLM\\SOFTWARE\\NVQ 73xx Software\\..\\Microsoft",
                  false},
        PlaceCase{"key in another hive", "key\t32\tHKCU\\SOFTWARE\\NVQ 73xx Software", false},
        PlaceCase{"value in RunOnce",
                  "value\t32\tHKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce\tNvqAudio"
                  "Center",
                  false},
        PlaceCase{"value without a name",
                  "value\t32\tHKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run\t", false},
        PlaceCase{"another service", "service\t-\tSpooler", false},
        PlaceCase{"another filter", "filter\t-\tPartMgr", false},
        PlaceCase{"profile outside application data", "profile\t-\tC:\\users\\me\\Documents\\",
                  false},
        PlaceCase{"application data itself", "profile\t-\tC:\\users\\me\\AppData\\Roaming\\",
                  false},
        PlaceCase{"language that is a path", "language\t-\t..\\..\\Windows", false}),
    [](const testing::TestParamInfo<PlaceCase>& row) { return TestName(row.param.what); });

// The install folder the configuration names may be nested at any depth below Program Files;
// Program Files itself, or a folder beside it, gives no install folder at all.
TEST(JournalFile, InstallFolderIsAnyFolderStrictlyBelowProgramFiles) {
  // The journal's entry always lies in the install folder of its row, so a refusal is due to the
  // folder itself and not to a stray entry. "Vendor\..\" leads back to Program Files and is
  // refused like Program Files. "Program Files (x86) Extra" only begins with the same text.
  struct Case {
    const wchar_t* installFolder;
    bool accepted;
  };
  // clang-format off
  const Case cases[] = {
      {L"C:\\Program Files (x86)\\Vendor\\Audio\\NVQ\\", true},
      {L"C:\\Program Files (x86)\\NVQ 7.1 USB Audio\\", true},
      {L"C:\\Program Files (x86)\\", false},
      {L"C:\\Program Files (x86)\\Vendor\\..\\", false},
      {L"C:\\Program Files (x86) Extra\\NVQ\\", false},
      {L"C:\\Windows\\NVQ\\", false},
  };
  // clang-format on
  for (const Case& c : cases) {
    // A fresh set for each row, so that only the install folder differs from the usual places.
    journal::Places places = TestPlaces();
    places.installFolder = c.installFolder;
    const std::string folder = journal::WideToUtf8(c.installFolder);
    // The folder ends in a backslash, so the file name can follow directly. The file is a bitmap
    // in a subfolder, which no other rule would accept in its place.
    journal::ParseResult parsed =
        journal::ParseJournal(kHeader + "file\t32\t" + folder + "Skin\\a.bmp\r\n");
    ASSERT_FALSE(parsed.problem.Found()) << folder;
    // The row's folder is added to the message because all rows run in one test.
    EXPECT_EQ(!journal::CheckPlaces(parsed.entries, places).Found(), c.accepted) << folder;
  }
}

struct CanonicalCase {
  const wchar_t* path;
  const wchar_t* canonical;  // empty: cannot be made canonical
};

// "." parts vanish and ".." removes the part before it, so C:\a\.\b\..\c becomes C:\a\c. Dots and
// spaces at the end of a part are dropped, as Windows does when it opens a path. A share's root,
// \\srv\share, is kept as a drive's is. There is no canonical form for a path that climbs above
// its root, has an empty part, a forward slash or a part of three dots, lacks the backslash after
// the drive, or names a device.
TEST(JournalFile, CanonicalPaths) {
  // clang-format off
  const CanonicalCase cases[] = {
      {L"C:\\a\\b\\", L"C:\\a\\b\\"},
      {L"C:\\a\\.\\b\\..\\c", L"C:\\a\\c"},
      {L"C:\\a. \\b..", L"C:\\a\\b"},
      {L"C:\\", L"C:\\"},
      {L"\\\\srv\\share\\a\\..\\b", L"\\\\srv\\share\\b"},
      {L"C:\\a\\..\\..", L""},
      {L"C:\\a\\\\b", L""},
      {L"C:a", L""},
      {L"\\\\.\\C:\\a", L""},
      {L"C:\\a/b", L""},
      {L"C:\\a\\...\\b", L""},
  };
  // clang-format on
  for (const CanonicalCase& c : cases) {
    // The path is narrowed one character at a time for the message, which loses nothing because
    // the rows are plain ASCII.
    EXPECT_EQ(journal::CanonicalPath(c.path), c.canonical)
        << std::string(c.path, c.path + wcslen(c.path));
  }
}

}  // namespace

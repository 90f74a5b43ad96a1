// Folder paths, folder trees and long paths on the prefix's file system.
#include <windows.h>

#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

#include "system/files.h"
#include "system/paths.h"
#include "system/resources.h"
#include "system/sha256.h"
#include "tests/support/trace_capture.h"
#include "tests/system/core/core_test_support.h"

namespace {

using core_test::Attributes;
using core_test::Exists;
using core_test::FolderNames;
using core_test::HoldOpen;
using core_test::kRestrictingAttributes;
using core_test::ReadText;
using core_test::ScratchFolder;
using core_test::WriteText;

// <root>Name\a.txt, Name\sub\b.txt, Name\sub\deeper\c.txt
void MakeTree(const std::wstring& folder) {
  CreateDirectoryPath(folder + L"\\sub\\deeper\\");
  WriteText(folder + L"\\a.txt", "a");
  WriteText(folder + L"\\sub\\b.txt", "b");
  WriteText(folder + L"\\sub\\deeper\\c.txt", "c");
}

void ExpectTree(const std::wstring& folder, const std::string& suffix = "") {
  EXPECT_EQ(ReadText(folder + L"\\a.txt"), "a" + suffix);
  EXPECT_EQ(ReadText(folder + L"\\sub\\b.txt"), "b" + suffix);
  EXPECT_EQ(ReadText(folder + L"\\sub\\deeper\\c.txt"), "c" + suffix);
}

struct NameRuleCase {
  const wchar_t* source;       // folder under <scratch>src\ .
  const wchar_t* destination;  // existing folder under <scratch>dst\ .
  bool sourceBackslash;        // the paths end with a backslash
  bool destinationBackslash;
  const wchar_t* copiedInto;  // where the tree lands, under <scratch>dst\ .
};

TEST(CopyDirectory, CopiesIntoASubfolderUnlessTheLastNamesAgree) {
  const NameRuleCase cases[] = {
      {L"Skin", L"App", true, true, L"App\\Skin"},  // names differ: a subfolder of that name
      {L"Skin", L"App", false, false, L"App\\Skin"},
      {L"Plugin", L"Plugin", true, true, L"Plugin"},  // same name: into the destination itself
      {L"Plugin", L"Plugin", false, false, L"Plugin"},
      {L"Plugin", L"plugin", false, false, L"plugin\\Plugin"},  // case counts
      // A final backslash belongs to the last name, so "Plugin\\" and "Plugin" differ.
      {L"Plugin", L"Plugin", true, false, L"Plugin\\Plugin"},
  };
  for (const NameRuleCase& rule : cases) {
    ScratchFolder scratch(L"namerule");
    const std::wstring source =
        scratch.Path() + L"src\\" + rule.source + (rule.sourceBackslash ? L"\\" : L"");
    const std::wstring destination =
        scratch.Path() + L"dst\\" + rule.destination + (rule.destinationBackslash ? L"\\" : L"");
    SCOPED_TRACE(::testing::PrintToString(source + L" -> " + destination));
    MakeTree(scratch.Path() + L"src\\" + rule.source);
    CreateDirectoryPath(scratch.Path() + L"dst\\" + rule.destination + L"\\");

    TraceCapture capture;
    EXPECT_EQ(CopyDirectory(source, destination), CopyOutcome::kCopied);
    const std::wstring target = scratch.Path() + L"dst\\" + rule.copiedInto;
    ExpectTree(target);
    std::vector<std::wstring> lines = capture.Lines();
    ASSERT_FALSE(lines.empty());
    // The destination itself was made beforehand when the copy goes into it.
    const bool into = target == scratch.Path() + L"dst\\" + rule.destination;
    EXPECT_EQ(lines[0], (into ? L"##### Directory exists = " : L"##### Create Directory = ") +
                            target + L"\n");
    EXPECT_TRUE(capture.Contains(L"##### Create Directory = " + target + L"\\sub\n"));
    EXPECT_TRUE(capture.Contains(L"##### Create Directory = " + target + L"\\sub\\deeper\n"));
  }
}

// Nothing copied is a failure, never the success of a copy that ran.
TEST(CopyDirectory, PathsWithoutAUsableBackslashCopyNothingAndFail) {
  ScratchFolder scratch(L"nobackslash");
  MakeTree(scratch.Path() + L"Skin");
  EXPECT_EQ(CopyDirectory(L"Skin", scratch.Path() + L"App\\"), CopyOutcome::kNotCopied);
  EXPECT_EQ(CopyDirectory(scratch.Path() + L"Skin\\", L"App\\"), CopyOutcome::kNotCopied);
  EXPECT_EQ(CopyDirectory(scratch.Path() + L"Skin\\", L"\\"), CopyOutcome::kNotCopied);
  EXPECT_FALSE(Exists(scratch.Path() + L"App"));
}

TEST(CopyDirectory, OverwritesAnExistingTreeAndLeavesWritableCopies) {
  ScratchFolder scratch(L"overwrite");
  CreateDirectoryPath(scratch.Path() + L"App\\");
  const std::wstring source = scratch.Path() + L"Skin";
  MakeTree(source);
  SetFileAttributesW(core_test::Long(source + L"\\a.txt").c_str(),
                     FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
  SetFileAttributesW(core_test::Long(source + L"\\sub\\b.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  const std::wstring target = scratch.Path() + L"App\\Skin";

  ASSERT_EQ(CopyDirectory(source + L"\\", scratch.Path() + L"App\\"), CopyOutcome::kCopied);
  ExpectTree(target);

  // A second run over the existing copies: new contents; the folders are there already, which
  // is no failure.
  for (const wchar_t* file : {L"\\a.txt", L"\\sub\\b.txt", L"\\sub\\deeper\\c.txt"}) {
    SetFileAttributesW(core_test::Long(source + file).c_str(), FILE_ATTRIBUTE_NORMAL);
    WriteText(source + file, ReadText(source + file) + "2");
  }
  SetFileAttributesW(core_test::Long(source + L"\\a.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  TraceCapture capture;
  EXPECT_EQ(CopyDirectory(source + L"\\", scratch.Path() + L"App\\"), CopyOutcome::kCopied);
  ExpectTree(target, "2");
  EXPECT_TRUE(capture.Contains(L"##### Directory exists = " + target + L"\\sub\n"));
  EXPECT_FALSE(capture.Contains(L"***** Create Directory FAIL! *****\n"));

  for (const wchar_t* path : {L"\\a.txt", L"\\sub\\b.txt", L"\\sub\\deeper\\c.txt"}) {
    EXPECT_EQ(Attributes(target + path) & kRestrictingAttributes, 0u);
  }
  for (const wchar_t* path : {L"", L"\\sub", L"\\sub\\deeper"}) {
    EXPECT_EQ(Attributes(target + path) & (kRestrictingAttributes | FILE_ATTRIBUTE_DIRECTORY),
              static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
  }
}

TEST(CopyDirectory, AMissingSourceStillCreatesTheDestination) {
  ScratchFolder scratch(L"nosource");
  CreateDirectoryPath(scratch.Path() + L"App\\");
  EXPECT_EQ(CopyDirectory(scratch.Path() + L"Absent\\", scratch.Path() + L"App\\"),
            CopyOutcome::kCopied);
  EXPECT_TRUE(Exists(scratch.Path() + L"App\\Absent"));
}

TEST(CreateDirectoryPath, CreatesEveryLevelFollowedByABackslash) {
  ScratchFolder scratch(L"dirpath");
  CreateDirectoryPath(scratch.Path() + L"one\\two\\three\\");
  EXPECT_TRUE(Exists(scratch.Path() + L"one\\two\\three"));
  CreateDirectoryPath(scratch.Path() + L"one\\two\\three\\");  // existing levels cost nothing
  EXPECT_TRUE(Exists(scratch.Path() + L"one\\two\\three"));

  CreateDirectoryPath(scratch.Path() + L"four\\five");
  EXPECT_TRUE(Exists(scratch.Path() + L"four"));
  EXPECT_FALSE(Exists(scratch.Path() + L"four\\five"));
}

TEST(CopyFileOverwrite, ReplacesAnExistingFile) {
  ScratchFolder scratch(L"copyfile");
  WriteText(scratch.Path() + L"from.txt", "new");
  WriteText(scratch.Path() + L"to.txt", "old");
  EXPECT_EQ(CopyFileOverwrite(scratch.Path() + L"from.txt", scratch.Path() + L"to.txt"),
            CopyOutcome::kCopied);
  EXPECT_EQ(ReadText(scratch.Path() + L"to.txt"), "new");
  EXPECT_EQ(CopyFileOverwrite(scratch.Path() + L"absent.txt", scratch.Path() + L"to.txt"),
            CopyOutcome::kNotCopied);
  EXPECT_EQ(ReadText(scratch.Path() + L"to.txt"), "new");
  EXPECT_EQ(FolderNames(scratch.Path()), (std::vector<std::wstring>{L"from.txt", L"to.txt"}));
}

// A copy over a file that another program holds open: refused, the old file whole, no
// temporary file left.
TEST(CopyFileOverwrite, OverAHeldFileLeavesItWholeAndNoTemporaryFile) {
  for (const DWORD share : {DWORD{0}, DWORD{FILE_SHARE_READ | FILE_SHARE_WRITE}}) {
    SCOPED_TRACE(share);
    ScratchFolder scratch(L"copyheld");
    WriteText(scratch.Path() + L"from.txt", "the new, longer content");
    WriteText(scratch.Path() + L"to.txt", "old");
    {
      FileHandle holder = HoldOpen(scratch.Path() + L"to.txt", share);
      ASSERT_TRUE(holder.Valid());
      EXPECT_EQ(CopyFileOverwrite(scratch.Path() + L"from.txt", scratch.Path() + L"to.txt"),
                CopyOutcome::kNotCopied);
    }
    EXPECT_EQ(ReadText(scratch.Path() + L"to.txt"), "old");
    EXPECT_EQ(FolderNames(scratch.Path()), (std::vector<std::wstring>{L"from.txt", L"to.txt"}));
  }
}

// The check sees the size and digest of the very bytes the copy wrote, before the copy takes the
// destination's name: a refusal leaves the old destination whole and no temporary file.
TEST(CopyFileChecked, TheCheckDecidesOnTheBytesWrittenBeforeTheRename) {
  for (const bool accept : {true, false}) {
    SCOPED_TRACE(accept);
    ScratchFolder scratch(L"checked");
    const std::string content(300 * 1024 + 7, 'x');  // more than one chunk of the copy
    WriteText(scratch.Path() + L"from.bin", content);
    WriteText(scratch.Path() + L"to.bin", "old");
    Sha256Digest expected{};
    Sha256 sha;
    ASSERT_TRUE(sha.Of(content.data(), content.size(), expected).Succeeded());
    std::wstring seenSource;
    uint64_t seenSize = 0;
    Sha256Digest seenDigest{};
    std::vector<std::wstring> atCheck;
    const ContentCheck check = [&](const std::wstring& source, uint64_t size,
                                   const Sha256Digest& digest) {
      seenSource = source;
      seenSize = size;
      seenDigest = digest;
      atCheck = FolderNames(scratch.Path());
      return accept;
    };

    EXPECT_EQ(CopyFileChecked(scratch.Path() + L"from.bin", scratch.Path() + L"to.bin", nullptr,
                              check),
              accept ? CopyOutcome::kCopied : CopyOutcome::kContentRefused);

    EXPECT_EQ(seenSource, scratch.Path() + L"from.bin");
    EXPECT_EQ(seenSize, content.size());
    EXPECT_EQ(seenDigest, expected);
    // At the check the copy was still a temporary file beside the old destination.
    ASSERT_EQ(atCheck.size(), 3u);
    EXPECT_EQ(atCheck[2], L"~setup-" + atCheck[2].substr(7));
    EXPECT_EQ(ReadText(scratch.Path() + L"to.bin"), accept ? content : "old");
    EXPECT_EQ(FolderNames(scratch.Path()), (std::vector<std::wstring>{L"from.bin", L"to.bin"}));
  }
}

// A refused file stops the copy of a tree at once, and the outcome says why.
TEST(CopyDirectory, ARefusedFileStopsTheTreeAndIsNoPlainFailure) {
  ScratchFolder scratch(L"treecheck");
  MakeTree(scratch.Path() + L"Skin");
  CreateDirectoryPath(scratch.Path() + L"App\\");
  std::vector<std::wstring> checked;
  const ContentCheck refuseB = [&](const std::wstring& source, uint64_t, const Sha256Digest&) {
    checked.push_back(source.substr(source.rfind(L'\\') + 1));
    return checked.back() != L"b.txt";
  };
  EXPECT_EQ(CopyDirectory(scratch.Path() + L"Skin\\", scratch.Path() + L"App\\", nullptr, refuseB),
            CopyOutcome::kContentRefused);
  // Nothing was checked after the refusal; what was copied before it stays for the caller.
  ASSERT_FALSE(checked.empty());
  EXPECT_EQ(checked.back(), L"b.txt");
  EXPECT_FALSE(Exists(scratch.Path() + L"App\\Skin\\sub\\b.txt"));
  for (const std::wstring& name : FolderNames(scratch.Path() + L"App\\Skin\\sub\\")) {
    EXPECT_EQ(name, L"deeper");
  }
}

// A log is opened where it is asked for, never through a second name of another file: a hard
// link, a folder, a dangling name. (Symbolic links, which a Linux link in the prefix stands for,
// are the end-to-end cases'.)
TEST(OpenLogFile, AppendsToItsOwnFileAndRefusesAnotherFilesName) {
  ScratchFolder scratch(L"logopen");
  const std::wstring fresh = scratch.Path() + L"fresh.log";
  const std::wstring kept = scratch.Path() + L"kept.log";
  const std::wstring victim = scratch.Path() + L"victim.txt";
  const std::wstring hard = scratch.Path() + L"hard.log";
  WriteText(kept, "earlier\r\n");
  WriteText(victim, "victim");
  ASSERT_TRUE(CreateHardLinkW(hard.c_str(), victim.c_str(), nullptr));
  CreateDirectoryPath(scratch.Path() + L"folder.log\\");

  const struct {
    std::wstring path;
    const wchar_t* refused;  // in the refusal after the path; null: opened
  } cases[] = {
      {fresh, nullptr},
      {kept, nullptr},
      {hard, L": the file has more than one name (a hard link)"},
      {scratch.Path() + L"folder.log", L": the log cannot be opened"},
      {scratch.Path() + L"missing\\x.log", L": the log cannot be opened"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.path));
    std::wstring refusal;
    FileHandle log = OpenLogFile(c.path, refusal);
    EXPECT_EQ(log.Valid(), c.refused == nullptr);
    if (c.refused != nullptr) {
      EXPECT_EQ(refusal.compare(0, c.path.size() + wcslen(c.refused), c.path + c.refused), 0)
          << ::testing::PrintToString(refusal);
      continue;
    }
    DWORD written = 0;
    EXPECT_TRUE(::WriteFile(log.Get(), "line\r\n", 6, &written, nullptr));
  }
  EXPECT_EQ(ReadText(fresh), "line\r\n");
  EXPECT_EQ(ReadText(kept), "earlier\r\nline\r\n");
  EXPECT_EQ(ReadText(victim), "victim");
}

// Paths well past MAX_PATH: created, written, copied file by file and as a tree.
TEST(LongPaths, AreCreatedWrittenAndCopiedWhole) {
  ScratchFolder scratch(L"long");
  const std::wstring level(60, L'L');
  std::wstring deep = scratch.Path() + L"Deep";
  for (int i = 0; i < 5; ++i) deep += L"\\" + level + std::to_wstring(i);
  ASSERT_GE(deep.size(), 300u);

  CreateDirectoryPath(deep + L"\\");
  ASSERT_TRUE(Exists(deep));
  EXPECT_EQ(WriteBufferToFile(deep + L"\\file.txt", "deep", 4), Written::kWritten);
  EXPECT_EQ(ReadText(deep + L"\\file.txt"), "deep");
  EXPECT_EQ(CopyFileOverwrite(deep + L"\\file.txt", deep + L"\\copy.txt"), CopyOutcome::kCopied);
  EXPECT_EQ(ReadText(deep + L"\\copy.txt"), "deep");

  CreateDirectoryPath(scratch.Path() + L"Copy\\");
  TraceCapture capture;
  EXPECT_EQ(CopyDirectory(scratch.Path() + L"Deep\\", scratch.Path() + L"Copy\\"),
            CopyOutcome::kCopied);
  std::wstring copied = scratch.Path() + L"Copy\\Deep" + deep.substr(scratch.Path().size() + 4);
  EXPECT_EQ(ReadText(copied + L"\\file.txt"), "deep");
  EXPECT_EQ(ReadText(copied + L"\\copy.txt"), "deep");
  // Trace lines are cut at their 256 characters, never overflowed.
  for (const std::wstring& line : capture.Lines()) {
    EXPECT_LE(line.size(), 255u);
    EXPECT_EQ(line.back(), L'\n');
  }
}

}  // namespace

// Wine accepts classic paths past MAX_PATH, Windows does not: the form handed to the system is
// checked directly.
TEST(ExtendedLengthPath, PrefixesOnlyLongPathsAndNormalisesThemFirst) {
  const std::wstring name(100, L'N');
  const std::wstring longTail = name + L"\\" + name + L"\\" + name;
  struct Case {
    std::wstring given;
    std::wstring expected;
  };
  const Case cases[] = {
      {L"C:\\short\\path\\", L"C:\\short\\path\\"},
      {L"C:\\" + longTail, L"\\\\?\\C:\\" + longTail},
      {L"C:/" + name + L"/x/../" + name + L"/" + name, L"\\\\?\\C:\\" + longTail},
      {L"\\\\server\\share\\" + longTail, L"\\\\?\\UNC\\server\\share\\" + longTail},
      {L"\\\\?\\C:\\" + longTail, L"\\\\?\\C:\\" + longTail},
  };
  for (const Case& check : cases) {
    EXPECT_EQ(ExtendedLengthPath(check.given), check.expected);
  }
}

namespace {

// The language folders as the setup offers them: sub-folders only, by name without regard to
// case; a folder that cannot be listed has none.
TEST(SubfolderNames, FoldersOnlyInNameOrderWithoutRegardToCase) {
  ScratchFolder scratch(L"subfolders");
  const std::wstring root = scratch.Path() + L"Language\\";
  CreateDirectoryW(root.c_str(), nullptr);
  for (const wchar_t* name : {L"zeta", L"English", L"chinese", L"Deutsch", L"English\\1920x1080"}) {
    CreateDirectoryW((root + name).c_str(), nullptr);
  }
  WriteText(root + L"Aaa.txt", "not a folder");

  EXPECT_EQ(SubfolderNames(root),
            (std::vector<std::wstring>{L"chinese", L"Deutsch", L"English", L"zeta"}));
  EXPECT_TRUE(SubfolderNames(root + L"missing\\").empty());
}

}  // namespace

// The install journal's file in the install folder (docs/install-journal.md): reading the file,
// its text into entries, entries back as text, and the check that every entry points only at
// the places an installation writes to. Nothing here writes a file or a key, so that the
// setup's writer and the uninstaller share one reading of the format.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace journal {

enum class Kind { kFolder, kFile, kKey, kValue, kService, kFilter, kProfile, kLanguage };

struct Entry {
  Kind kind = Kind::kFile;
  // 32 or 64 for folder, file, key and value; 0 where the journal has "-".
  int view = 0;
  // The path, key path or name of the entry; for a value, the key.
  std::wstring target;
  std::wstring valueName;  // kValue only
  size_t line = 0;         // 1-based line number in the file, for messages
};

bool operator==(const Entry& a, const Entry& b);
// The same thing on the machine: kind, view and value name alike, the target without regard to
// case (as Windows compares paths and key names).
bool SameEntry(const Entry& a, const Entry& b);

// Whether the entry's target is a path of the file system (a file, a folder, the profile folder):
// what is made canonical, and asked on the machine whether it passes through a link, before
// anything is removed.
bool IsPathKind(Kind kind);

// A refused file or entry: the line (0 for the file as a whole), its text and why.
struct Problem {
  size_t line = 0;
  std::wstring lineText;
  std::wstring reason;
  bool Found() const { return !reason.empty(); }
};

struct ParseResult {
  std::vector<Entry> entries;  // in file order, repeats dropped
  Problem problem;             // set when the file is refused whole
  int version = 0;             // 1: written before journals were sealed; 2: sealed
  std::wstring runId;          // version 2: the run that wrote the file
};

// The longest line a journal may have: a full path of the longest kind Windows knows, a key,
// a value name and the separators. A longer line is damage, not an entry.
constexpr size_t kLongestJournalLine = 3 * 32768;

enum class FileState { kMissing, kRead, kUnreadable };

// The journal file's bytes: kRead with `bytes`; kMissing when there is none; kUnreadable when it
// cannot be opened or read, or is larger than any journal is.
FileState ReadJournalFile(const std::wstring& path, std::string& bytes);

// Reads the journal's bytes (UTF-8, CR LF). Any fault refuses the whole file: for version 2 also
// a seal that is missing, not last, or does not match the entries before it (a cut, an edit).
ParseResult ParseJournal(const std::string& bytes);

// One entry line of the journal (fields separated by TAB); a problem when it is not one.
Problem ParseEntryLine(const std::wstring& text, size_t line, Entry& entry);

// The whole file for `entries`, header first, repeats left out, sealed with `runId` (a plain
// word, no TAB). Empty when the checksum cannot be computed.
std::string FormatJournal(const std::vector<Entry>& entries, const std::wstring& runId);

// The SHA-256 checksum of `bytes` as 64 lowercase hexadecimal digits; empty when the system
// cannot compute it (journal_seal.cpp).
std::string Sha256Hex(const std::string& bytes);

// The text between the fields of a line and after the last; a line's fields, split.
std::vector<std::wstring> SplitFields(const std::wstring& line);

// Strict UTF-8 to UTF-16 (false for bytes that are not UTF-8), and back.
bool Utf8ToWide(const std::string& bytes, std::wstring& text);
std::string WideToUtf8(const std::wstring& text);

// The places of this computer that entries may point at. Folder paths end in a backslash.
struct Places {
  // The folder that holds the journal. Entries may point into it only while it is a folder
  // strictly below `programFilesFolder` (at any depth: the configuration may name a nested
  // folder), where the setup installs.
  std::wstring installFolder;
  // Program Files as this process sees it: "Program Files (x86)" for the 32-bit setup and
  // uninstaller on 64-bit Windows, the one the setup installed into.
  std::wstring programFilesFolder;
  std::vector<std::wstring> startMenuProgramFolders;  // common and the user's
  std::vector<std::wstring> desktopFolders;           // common and the user's
  std::wstring systemFolder;
  std::wstring appDataFolder;
};

// The canonical form of a full path (drive letter or \\server\share): no "." or ".." parts, no
// trailing dots or spaces on a name, one backslash between names, a trailing backslash kept.
// Empty when the path cannot be made canonical (relative, device or extended-length paths,
// empty names, characters no file name may hold, ".." above the root).
std::wstring CanonicalPath(const std::wstring& path);

// Checks every entry against `places` and, when all pass, rewrites each path to its canonical
// form, which is then what the entry removes. The first entry that points elsewhere is the
// problem; the entries are then left as they were. The places are narrow:
//   - files and folders inside the install folder;
//   - in the common Start-menu Programs folder, folders at most two levels deep and ".lnk"
//     files directly inside such a folder, each a single plain name; on a desktop, ".lnk" files
//     directly on it;
//   - in the system folder exactly the driver, the device service's program and the update
//     package;
//   - keys (and their values) the setup owns; in the shared Run key one value, named as a
//     program file this journal lists directly in the install folder;
//   - the device service, the filter driver, a profile folder below the user's application
//     data, a language that is a single folder name.
// Whose a shortcut or a Run value is, the uninstaller asks the machine before removing it
// (uninstall/machine_checks.h): a journal is text, and anyone who can write it can seal it again.
Problem CheckPlaces(std::vector<Entry>& entries, const Places& places);

// "file\t32\tC:\...": the entry as its journal line, for messages.
std::wstring EntryText(const Entry& entry);

}  // namespace journal

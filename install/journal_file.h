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
};

enum class FileState { kMissing, kRead, kUnreadable };

// The journal file's bytes: kRead with `bytes`; kMissing when there is none; kUnreadable when it
// cannot be opened or read, or is larger than any journal is.
FileState ReadJournalFile(const std::wstring& path, std::string& bytes);

// Reads the journal's bytes (UTF-8, CR LF). Any fault refuses the whole file.
ParseResult ParseJournal(const std::string& bytes);

// The whole file for `entries`, header first, repeats left out.
std::string FormatJournal(const std::vector<Entry>& entries);

// The places of this computer that entries may point at. Folder paths end in a backslash.
struct Places {
  std::wstring installFolder;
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
// problem; the entries are then left as they were.
Problem CheckPlaces(std::vector<Entry>& entries, const Places& places);

// "file\t32\tC:\...": the entry as its journal line, for messages.
std::wstring EntryText(const Entry& entry);

}  // namespace journal

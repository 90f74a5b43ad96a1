/*
 * Turns journal bytes into entries and back, and decides whether entries stay within the places
 * given. ParseJournal decodes the bytes, checks line breaks, header and seal, and then parses the
 * entry lines; FormatJournal writes the same layout, so a change to one needs the matching change
 * in the other. CheckPlaces first makes paths and keys canonical and then asks Outside about each
 * entry, because the prefix comparisons there hold only for canonical text. Both directions share
 * the kKinds table, and nothing is kept between calls.
 */
#include "install/journal/journal_file.h"

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/decimal.h"
#include "base/product_names.h"

namespace journal {

namespace {

// `fields` counts the view column even for kinds that put "-" there, so a value has 4: kind, view,
// key and value name.
struct KindInfo {
  Kind kind;
  const wchar_t* word;
  bool hasView;   // "32" or "64"; otherwise "-"
  size_t fields;  // including the kind
};

// A new Kind needs a row here: without one ParseEntry refuses its word, and InfoOf falls back to
// the first row, so the entry would be written as a "folder".
constexpr KindInfo kKinds[] = {
    {Kind::kFolder, L"folder", true, 3},    {Kind::kFile, L"file", true, 3},
    {Kind::kKey, L"key", true, 3},          {Kind::kValue, L"value", true, 4},
    {Kind::kService, L"service", false, 3}, {Kind::kFilter, L"filter", false, 3},
    {Kind::kProfile, L"profile", false, 3}, {Kind::kLanguage, L"language", false, 3},
};

const KindInfo* FindKind(const std::wstring& word) {
  for (const KindInfo& info : kKinds) {
    if (word == info.word) return &info;
  }
  return nullptr;
}

const KindInfo& InfoOf(Kind kind) {
  for (const KindInfo& info : kKinds) {
    if (info.kind == kind) return info;
  }
  return kKinds[0];
}

// Returns at least one part, so callers may read the first unchecked; empty text gives one empty
// part. Neighbouring separators give empty parts too ("a\t\tb" gives "a", "" and "b"), which is
// how callers notice empty fields and doubled backslashes.
std::vector<std::wstring> Split(const std::wstring& text, wchar_t separator) {
  std::vector<std::wstring> parts;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::wstring::npos ? end : end - start));
    if (end == std::wstring::npos) return parts;
    start = end + 1;
  }
}

Problem Refuse(size_t line, const std::wstring& lineText, const std::wstring& reason) {
  Problem problem;
  problem.line = line;
  problem.lineText = lineText;
  problem.reason = reason;
  return problem;
}

// One entry line; a problem when it is not one.
Problem ParseEntry(const std::wstring& text, size_t line, Entry& entry) {
  const std::vector<std::wstring> fields = Split(text, L'\t');
  const KindInfo* info = FindKind(fields[0]);
  if (info == nullptr) return Refuse(line, text, L"unknown kind of entry");
  // The exact count is checked before fields[1] to fields[3] are read, which keeps the indexing
  // below in range. A surplus TAB is refused as well: "file\t32\tC:\a\t" has four fields where a
  // file takes three.
  if (fields.size() != info->fields) return Refuse(line, text, L"wrong number of fields");
  entry.kind = info->kind;
  entry.line = line;
  if (info->hasView) {
    if (fields[1] == L"32") {
      entry.view = 32;
    } else if (fields[1] == L"64") {
      entry.view = 64;
    } else {
      return Refuse(line, text, L"the view must be 32 or 64");
    }
  } else if (fields[1] != L"-") {
    return Refuse(line, text, L"this kind of entry takes \"-\" as its view");
  }
  entry.target = fields[2];
  if (entry.target.empty()) return Refuse(line, text, L"empty path or name");
  if (entry.kind == Kind::kValue) entry.valueName = fields[3];
  return Problem();
}

// ---- canonical paths and names ----

bool IsInvalidNameCharacter(wchar_t c) {
  return c < 0x20 || c == L'<' || c == L'>' || c == L'"' || c == L'|' || c == L'?' || c == L'*' ||
         c == L':' || c == L'/';
}

// Windows drops trailing dots and spaces from a name; a name that is nothing else names nothing.
bool TrimName(std::wstring& name) {
  while (!name.empty() && (name.back() == L'.' || name.back() == L' ')) name.pop_back();
  return !name.empty();
}

// Case-insensitive as the file system and the registry compare names, independent of locale.
bool SameText(const std::wstring& a, size_t aStart, const std::wstring& b) {
  // Tests whether `b` stands in `a` at aStart, not whether the two are equal: text after the match
  // is ignored, which serves as the prefix test of IsBelow. aStart must not exceed a.size(), or
  // the unsigned subtraction wraps round and the length check passes.
  if (a.size() - aStart < b.size()) return false;
  if (b.empty()) return true;
  return CompareStringOrdinal(a.c_str() + aStart, static_cast<int>(b.size()), b.c_str(),
                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}
bool SameText(const std::wstring& a, const std::wstring& b) {
  return a.size() == b.size() && SameText(a, 0, b);
}

// `path` lies below `folder` (both canonical, the folder with its trailing backslash); with
// allowSame the folder itself counts too.
bool IsBelow(const std::wstring& path, const std::wstring& folder, bool allowSame) {
  // An empty folder has nothing below it, so a place that could not be made canonical matches no
  // path. The required backslash stops a match in the middle of a name: "C:\App\" is no prefix of
  // "C:\AppData\x".
  if (folder.empty() || folder.back() != L'\\') return false;
  if (!SameText(path, 0, folder)) return false;
  return path.size() > folder.size() || allowSame;
}

std::wstring ParentFolder(const std::wstring& path) {
  // The search starts at the last but one character to step over a folder's own trailing
  // backslash: "C:\A\B\" gives "C:\A\", and so does the file "C:\A\b". The path needs at least two
  // characters, which a canonical path has.
  const size_t slash = path.find_last_of(L'\\', path.size() - 2);
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

bool EndsWithText(const std::wstring& text, const std::wstring& tail) {
  return text.size() >= tail.size() && SameText(text, text.size() - tail.size(), tail);
}

// "HKLM\A\B": the part after "HKLM\" with its names checked, or empty when it is not such a key.
std::wstring CanonicalKey(const std::wstring& key) {
  const std::wstring hive = L"HKLM\\";
  if (!SameText(key, 0, hive)) return std::wstring();
  const std::wstring rest = key.substr(hive.size());
  for (const std::wstring& name : Split(rest, L'\\')) {
    // The empty name covers "HKLM\" alone, a doubled backslash and a trailing one. A key that
    // passes therefore has no backslash at its end, and IsOwnedKey compares it with roots written
    // the same way.
    if (name.empty() || name == L"." || name == L"..") return std::wstring();
    if (std::any_of(name.begin(), name.end(), [](wchar_t c) { return c < 0x20; })) {
      return std::wstring();
    }
  }
  // Only the hive is respelled: "hklm\Software\X" becomes "HKLM\Software\X". The later comparisons
  // ignore case in the rest.
  return hive + rest;
}

std::vector<std::wstring> OwnedKeys() {
  const std::wstring software = L"HKLM\\SOFTWARE\\";
  return {software + product::kSoftwareKey,
          software + product::kUsbGroupKey,
          software + product::kHidGroupKey,
          std::wstring(L"HKLM\\") + product::kUninstallKeyPath,
          std::wstring(L"HKLM\\") + product::kActiveSetupKeyPath,
          std::wstring(L"HKLM\\") + product::kServicesKeyPath + product::kFilterName};
}

bool IsOwnedKey(const std::wstring& key) {
  const std::vector<std::wstring> owned = OwnedKeys();
  return std::any_of(owned.begin(), owned.end(), [&](const std::wstring& root) {
    // The added backslash keeps out a sibling with a longer name: for the root
    // "HKLM\SOFTWARE\App", "HKLM\SOFTWARE\App\Sub" counts and "HKLM\SOFTWARE\AppTwo" does not.
    return SameText(key, root) || IsBelow(key, root + L"\\", false);
  });
}

bool IsSingleName(const std::wstring& name) {
  std::wstring trimmed = name;
  // Trailing dots and spaces are refused here, not trimmed, because the name must equal its
  // trimmed copy: "App." fails, where CanonicalPath would turn the same part into "App".
  return name != L"." && name != L".." && TrimName(trimmed) && trimmed == name &&
         name.find(L'\\') == std::wstring::npos &&
         std::none_of(name.begin(), name.end(), IsInvalidNameCharacter);
}

// The system files an installation writes, by name below the system folder.
bool IsSystemFile(const std::wstring& path, const std::wstring& systemFolder) {
  const std::wstring folder = CanonicalPath(systemFolder);
  if (folder.empty()) return false;
  for (const std::wstring& name : {std::wstring(L"drivers\\") + product::kFilterName + L".sys",
                                   std::wstring(product::kDeviceServiceName) + L".exe",
                                   std::wstring(product::kUpdatePackageFileName)}) {
    if (SameText(path, folder + name)) return true;
  }
  return false;
}

// The number of names `path` has below `folder` (both canonical, `path` below `folder`).
size_t DepthBelow(const std::wstring& path, const std::wstring& folder) {
  const std::wstring rest = path.substr(folder.size());
  // Each backslash closes one name, and a last name without one adds one more: "A\B\" and
  // "A\b.lnk" both give 2, "tool.exe" gives 1.
  return static_cast<size_t>(std::count(rest.begin(), rest.end(), L'\\')) +
         (rest.empty() || rest.back() == L'\\' ? 0 : 1);
}

// A folder one or two names below a Start-menu Programs folder (the shortcut folder and its
// optional upper folder), each a single plain name.
bool IsShortcutFolder(const std::wstring& folder, const Places& places) {
  return std::any_of(places.startMenuProgramFolders.begin(), places.startMenuProgramFolders.end(),
                     [&](const std::wstring& programs) {
                       const std::wstring root = CanonicalPath(programs);
                       // The Programs folder itself fails here. A shortcut lying directly in it
                       // fails too, since Outside passes the shortcut's parent folder. The test
                       // also meets DepthBelow's precondition.
                       if (!IsBelow(folder, root, false)) return false;
                       const size_t depth = DepthBelow(folder, root);
                       return depth >= 1 && depth <= 2;
                     });
}

// "~setup-<process>-<count>.tmp", the name the system layer gives a replacement's temporary file.
bool IsTemporaryName(const std::wstring& path) {
  const std::wstring name = path.substr(path.find_last_of(L'\\') + 1);
  // The fixed parts take 7 and 4 characters, so more than 11 demands at least one character
  // between them. What stands there is not checked to be numbers.
  return IsSingleName(name) && name.size() > 11 && SameText(name, 0, L"~setup-") &&
         EndsWithText(name, L".tmp");
}

bool IsShortcutName(const std::wstring& path) {
  const std::wstring name = path.substr(path.find_last_of(L'\\') + 1);
  // More than four characters, so a bare ".lnk" is not a shortcut.
  return IsSingleName(name) && EndsWithText(name, L".lnk") && name.size() > 4;
}

// The install folder, when it is one the setup installs to: a folder at any depth strictly
// below Program Files (the configuration may name a nested folder), never Program Files itself.
std::wstring InstallFolderOf(const Places& places) {
  const std::wstring install = CanonicalPath(places.installFolder);
  const std::wstring programFiles = CanonicalPath(places.programFilesFolder);
  // Both folders are canonical before they are compared, so "C:\Program Files\..\Windows\" is
  // judged as "C:\Windows\" and gives an empty result. Callers read that as an install folder with
  // nothing in it.
  if (install.empty() || programFiles.empty() || install.back() != L'\\' ||
      !IsBelow(install, programFiles, false)) {
    return std::wstring();
  }
  return install;
}

// Why the entry, whose path is canonical already, points outside `places`; empty when inside.
// `programs`: the names of the program files the journal lists directly in the install folder.
std::wstring Outside(const Entry& entry, const Places& places,
                     const std::vector<std::wstring>& programs) {
  // When this is empty, IsBelow returns false for it, and a folder or file has to qualify through
  // one of the other places.
  const std::wstring install = InstallFolderOf(places);
  const std::wstring& path = entry.target;
  switch (entry.kind) {
    case Kind::kFolder:
      if (path.back() != L'\\') return L"a folder path must end in a backslash";
      if (IsBelow(path, install, true) || IsShortcutFolder(path, places)) return std::wstring();
      return L"the folder is neither in the install folder nor a shortcut folder of the Start menu";
    case Kind::kFile:
      if (path.back() == L'\\') return L"a file path must not end in a backslash";
      if (IsBelow(path, install, false) || IsSystemFile(path, places.systemFolder)) {
        return std::wstring();
      }
      // The temporary file of a write, beside the file it replaces (a run journal lists it):
      // also the profile copy's, seeded below the user's application data.
      if (IsTemporaryName(path) &&
          (IsShortcutFolder(ParentFolder(path), places) ||
           IsBelow(ParentFolder(path), CanonicalPath(places.appDataFolder), false) ||
           SameText(ParentFolder(path), CanonicalPath(places.systemFolder)) ||
           SameText(ParentFolder(path), CanonicalPath(places.systemFolder) + L"drivers\\") ||
           std::any_of(places.desktopFolders.begin(), places.desktopFolders.end(),
                       [&](const std::wstring& desktop) {
                         return SameText(ParentFolder(path), CanonicalPath(desktop));
                       }))) {
        return std::wstring();
      }
      // The parent folder is what gets tested, so a link directly on a desktop passes and one in a
      // folder on that desktop does not.
      if (IsShortcutName(path) &&
          (IsShortcutFolder(ParentFolder(path), places) ||
           std::any_of(places.desktopFolders.begin(), places.desktopFolders.end(),
                       [&](const std::wstring& desktop) {
                         return SameText(ParentFolder(path), CanonicalPath(desktop));
                       }))) {
        return std::wstring();
      }
      return L"the file is not one that the setup writes";
    case Kind::kKey:
      return IsOwnedKey(path) ? std::wstring() : L"the key is not one that the setup owns";
    case Kind::kValue:
      if (entry.valueName.empty()) return L"a value needs a name";
      if (IsOwnedKey(path)) return std::wstring();
      // The Run key is compared as a whole, so its subkeys do not pass. The value "tool" is
      // accepted only if the same journal lists "tool.exe" directly in the install folder.
      if (SameText(path, std::wstring(L"HKLM\\") + product::kRunKeyPath) &&
          std::any_of(programs.begin(), programs.end(),
                      [&](const std::wstring& name) { return SameText(name, entry.valueName); })) {
        return std::wstring();
      }
      return L"the value is neither in a key that the setup owns nor the Run value of a program "
             L"it installed";
    case Kind::kService:
      return SameText(path, product::kDeviceServiceName) ? std::wstring()
                                                         : L"not the device service";
    case Kind::kFilter:
      return SameText(path, product::kFilterName) ? std::wstring() : L"not the filter driver";
    case Kind::kProfile:
      if (path.back() != L'\\') return L"a folder path must end in a backslash";
      return IsBelow(path, CanonicalPath(places.appDataFolder), false)
                 ? std::wstring()
                 : L"the profile folder is not inside the user's application-data folder";
    case Kind::kLanguage:
      return IsSingleName(path) ? std::wstring() : L"the language is not a single folder name";
  }
  // Each case above returns, so this is reached only by a Kind outside the enumeration, which is
  // then refused.
  return L"unknown kind of entry";
}

}  // namespace

bool IsPathKind(Kind kind) {
  return kind == Kind::kFolder || kind == Kind::kFile || kind == Kind::kProfile;
}

bool Utf8ToWide(const std::string& bytes, std::wstring& text) {
  text.clear();
  // MultiByteToWideChar reports a zero length as an error, so empty input is answered here as
  // valid text.
  if (bytes.empty()) return true;
  // The first call validates and measures, the second fills a buffer of exactly that size. With
  // the explicit byte count no terminator is added, and a NUL among the bytes is converted like
  // any other character.
  const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(),
                                         static_cast<int>(bytes.size()), nullptr, 0);
  if (length <= 0) return false;
  text.resize(static_cast<size_t>(length));
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()),
                      &text[0], length);
  return true;
}

std::string WideToUtf8(const std::wstring& text) {
  if (text.empty()) return std::string();
  const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
  // A failed measuring call returns 0 and ends in an empty string, which a caller cannot tell from
  // the result for empty text.
  std::string bytes(static_cast<size_t>(std::max(length, 0)), '\0');
  if (length > 0) {
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &bytes[0], length,
                        nullptr, nullptr);
  }
  return bytes;
}

std::vector<std::wstring> SplitFields(const std::wstring& line) { return Split(line, L'\t'); }

Problem ParseEntryLine(const std::wstring& text, size_t line, Entry& entry) {
  return ParseEntry(text, line, entry);
}

bool operator==(const Entry& a, const Entry& b) {
  // `line` is left out, so the same entry on two lines counts as a repeat. Case matters in the
  // target here: two spellings of one path that differ in case stay separate entries.
  return a.kind == b.kind && a.view == b.view && a.target == b.target && a.valueName == b.valueName;
}

bool SameEntry(const Entry& a, const Entry& b) {
  // The sizes must be compared as well, because SameText alone would accept a target that merely
  // begins with b's.
  return a.kind == b.kind && a.view == b.view && a.valueName == b.valueName &&
         a.target.size() == b.target.size() && SameText(a.target, 0, b.target);
}

ParseResult ParseJournal(const std::string& bytes) {
  ParseResult result;
  std::wstring text;
  if (!Utf8ToWide(bytes, text)) {
    result.problem = Refuse(0, std::wstring(), L"the file is not UTF-8 text");
    return result;
  }
  // Splitting at LF leaves the CR at the end of each line, where the loop below checks and removes
  // it before the header, seal and fields are compared.
  std::vector<std::wstring> lines = Split(text, L'\n');
  // The last line break ends the last line; it does not start another.
  if (lines.size() > 1 && lines.back().empty()) lines.pop_back();
  for (size_t index = 0; index < lines.size(); ++index) {
    std::wstring& line = lines[index];
    if (line.size() > kLongestJournalLine) {
      result.problem = Refuse(index + 1, line.substr(0, 80) + L"...",
                              L"the line is longer than any entry can be (" +
                                  DecimalText(line.size()) + L" characters)");
      return result;
    }
    // Only the last line may lack its line break (a file cut after its last entry).
    const bool unterminatedLast =
        index + 1 == lines.size() && (text.empty() || text.back() != L'\n');
    // A last line without LF may still end in CR, which is removed too; with neither it is taken
    // as it stands.
    if (!line.empty() && line.back() == L'\r') {
      line.pop_back();
    } else if (!unterminatedLast) {
      result.problem = Refuse(index + 1, line, L"the line does not end in CR LF");
      return result;
    }
    if (line.find(L'\r') != std::wstring::npos) {
      result.problem = Refuse(index + 1, line, L"a CR inside the line");
      return result;
    }
  }
  std::wstring header;
  std::wstring firstVersion;
  Utf8ToWide(product::kJournalHeader, header);
  Utf8ToWide(product::kJournalHeaderVersion1, firstVersion);
  // An empty file arrives here as one empty line and is refused for its header.
  if (!lines.empty() && lines[0] == header) {
    result.version = 2;
  } else if (!lines.empty() && lines[0] == firstVersion) {
    result.version = 1;
  } else {
    result.problem = Refuse(1, lines.empty() ? std::wstring() : lines[0],
                            L"not an install journal of this format (first line)");
    return result;
  }
  size_t end = lines.size();
  if (result.version == 2) {
    // The seal: the last line, "seal", the number of entries, the run, the checksum of every
    // byte before the line. Anything cut off, added or changed shows here.
    const std::vector<std::wstring> seal = Split(lines.back(), L'\t');
    // The header and the seal make two lines at least. seal[0] exists for any line, while the
    // other fields have to wait for the count in sealWhole.
    if (lines.size() < 2 || seal[0] != L"seal") {
      result.problem = Refuse(lines.size(), lines.back(),
                              L"the journal is not sealed: it was cut short or never completed");
      return result;
    }
    // Searched in the bytes, not in the decoded text, because the checksum covers bytes and the
    // offsets differ once a character takes more than one byte. The last match is wanted, as the
    // seal is the last line.
    const size_t sealStart = bytes.rfind("\nseal\t");
    size_t entryLines = 0;
    for (size_t index = 1; index + 1 < lines.size(); ++index) {
      if (!lines[index].empty()) ++entryLines;
    }
    const bool sealWhole = seal.size() == 4 && text.back() == L'\n';
    // sealWhole comes first so that seal[1] to seal[3] exist when they are read. The count is
    // compared as text, and blank lines are not part of it. Unlike a version 1 file, a sealed one
    // must end in a line break.
    if (!sealWhole || sealStart == std::string::npos || seal[1] != DecimalText(entryLines) ||
        seal[2].empty()) {
      result.problem = Refuse(lines.size(), lines.back(),
                              L"the seal does not match the journal: it was cut or changed");
      return result;
    }
    std::wstring checksum;
    // The + 1 keeps the LF before "seal" in the range, as FormatJournal hashes its text with the
    // last CR LF included. One byte less and no sealed journal would match.
    Utf8ToWide(Sha256Hex(bytes.substr(0, sealStart + 1)), checksum);
    // An empty checksum needs its own test, since it would equal an empty last field in the seal.
    if (checksum.empty() || checksum != seal[3]) {
      result.problem = Refuse(lines.size(), lines.back(),
                              checksum.empty() ? L"the checksum cannot be computed here"
                                               : L"the checksum does not match: the journal was "
                                                 L"changed after it was written");
      return result;
    }
    result.runId = seal[2];
    // Takes the seal out of the loop below, where ParseEntry would refuse "seal" as an unknown
    // kind.
    end = lines.size() - 1;
  }
  for (size_t index = 1; index < end; ++index) {
    if (lines[index].empty()) continue;
    Entry entry;
    result.problem = ParseEntry(lines[index], index + 1, entry);
    if (result.problem.Found()) {
      // Entries read before the fault are dropped, so a refused file yields none; `version` stays
      // set.
      result.entries.clear();
      result.runId.clear();
      return result;
    }
    // The first of several equal entries is kept, with its line number. The search is linear, so
    // the time grows with the square of the entry count.
    if (std::find(result.entries.begin(), result.entries.end(), entry) == result.entries.end()) {
      result.entries.push_back(entry);
    }
  }
  return result;
}

// The inverse of ParseEntry. A kind without a view gets "-" whatever entry.view holds. Nothing is
// escaped, so the target and value name must hold no TAB or line break for the line to read back
// as the same entry.
std::wstring EntryText(const Entry& entry) {
  const KindInfo& info = InfoOf(entry.kind);
  std::wstring text = std::wstring(info.word) + L"\t" +
                      (info.hasView ? DecimalText(entry.view) : std::wstring(L"-")) + L"\t" +
                      entry.target;
  if (entry.kind == Kind::kValue) text += L"\t" + entry.valueName;
  return text;
}

std::string FormatJournal(const std::vector<Entry>& entries, const std::wstring& runId) {
  std::string text = std::string(product::kJournalHeader) + "\r\n";
  std::vector<Entry> written;
  for (const Entry& entry : entries) {
    // Repeats are skipped before they are counted, so the number in the seal equals the entry
    // lines that ParseJournal will find.
    if (std::find(written.begin(), written.end(), entry) != written.end()) continue;
    written.push_back(entry);
    text += WideToUtf8(EntryText(entry)) + "\r\n";
  }
  // Taken before the seal is appended, because the checksum is part of that line and cannot cover
  // itself.
  const std::string checksum = Sha256Hex(text);
  if (checksum.empty()) return std::string();
  return text + "seal\t" + std::to_string(written.size()) + "\t" + WideToUtf8(runId) + "\t" +
         checksum + "\r\n";
}

std::wstring CanonicalPath(const std::wstring& path) {
  std::wstring root;
  size_t restStart = 0;
  // The length test comes first so that the characters can be indexed. "C:" and "C:file" match
  // neither form and are refused as relative.
  if (path.size() >= 3 &&
      ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z')) &&
      path[1] == L':' && path[2] == L'\\') {
    root = path.substr(0, 3);
    restStart = 3;
  } else if (path.compare(0, 2, L"\\\\") == 0) {
    // \\server\share\: the server and share are names of their own; "?" and "." would make it
    // an extended-length or device path.
    const size_t serverEnd = path.find(L'\\', 2);
    if (serverEnd == std::wstring::npos) return std::wstring();
    const size_t shareEnd = path.find(L'\\', serverEnd + 1);
    const std::wstring server = path.substr(2, serverEnd - 2);
    const std::wstring share =
        path.substr(serverEnd + 1,
                    shareEnd == std::wstring::npos ? std::wstring::npos : shareEnd - serverEnd - 1);
    if (!IsSingleName(server) || !IsSingleName(share)) return std::wstring();
    // The root gets its backslash even if the path had none: "\\server\share" becomes
    // "\\server\share\".
    root = L"\\\\" + server + L"\\" + share + L"\\";
    restStart = shareEnd == std::wstring::npos ? path.size() : shareEnd + 1;
  } else {
    return std::wstring();
  }

  const std::wstring rest = path.substr(restStart);
  // The root already ends in a backslash, so an empty rest means the root folder itself.
  const bool folder = rest.empty() || rest.back() == L'\\';
  std::vector<std::wstring> names;
  if (!rest.empty()) {
    // The final backslash is removed before the split, as it would give an empty last part, which
    // TrimName refuses. A doubled backslash still gives an empty part and so refuses the path.
    std::vector<std::wstring> parts = Split(folder ? rest.substr(0, rest.size() - 1) : rest, L'\\');
    for (std::wstring& part : parts) {
      // "." and ".." are handled before TrimName, which would trim them to nothing and refuse the
      // path.
      if (part == L".") continue;
      if (part == L"..") {
        // "C:\A\..\B" drops "A" and becomes "C:\B"; "C:\..\B" has no name left to drop.
        if (names.empty()) return std::wstring();
        names.pop_back();
        continue;
      }
      if (std::any_of(part.begin(), part.end(), IsInvalidNameCharacter)) return std::wstring();
      if (!TrimName(part)) return std::wstring();
      names.push_back(part);
    }
  }
  std::wstring canonical = root;
  for (size_t index = 0; index < names.size(); ++index) {
    canonical += names[index];
    if (index + 1 < names.size() || folder) canonical += L'\\';
  }
  return canonical;
}

Problem CheckPlaces(std::vector<Entry>& entries, const Places& places) {
  // Three passes run over the copy: canonical forms, program names, places. The names must be
  // complete before the last pass, because a Run value may stand in the journal before the .exe it
  // is named after.
  std::vector<Entry> checked = entries;
  for (Entry& entry : checked) {
    // Taken before the target is rewritten, so that a refusal in this pass quotes the entry as it
    // came in.
    const std::wstring asWritten = EntryText(entry);
    if (IsPathKind(entry.kind)) {
      const std::wstring canonical = CanonicalPath(entry.target);
      if (canonical.empty())
        return Refuse(entry.line, asWritten, L"the path cannot be made canonical");
      entry.target = canonical;
    } else if (entry.kind == Kind::kKey || entry.kind == Kind::kValue) {
      const std::wstring canonical = CanonicalKey(entry.target);
      if (canonical.empty()) return Refuse(entry.line, asWritten, L"not a key below HKLM");
      entry.target = canonical;
    }
  }
  // The Run value a program may have is named as its file, which lies directly in the install
  // folder (the setup writes "<install folder><name>.exe" and the value <name>).
  std::vector<std::wstring> programs;
  const std::wstring install = InstallFolderOf(places);
  for (const Entry& entry : checked) {
    // IsBelow is asked before DepthBelow, which counts correctly only for a path below the folder.
    // With "C:\Program Files\App\" as install folder, "C:\Program Files\App\tool.exe" gives
    // "tool", while "C:\Program Files\App\bin\tool.exe" has depth 2 and gives nothing.
    if (entry.kind == Kind::kFile && !install.empty() && IsBelow(entry.target, install, false) &&
        DepthBelow(entry.target, install) == 1 && EndsWithText(entry.target, L".exe")) {
      const std::wstring file = entry.target.substr(install.size());
      programs.push_back(file.substr(0, file.size() - 4));
    }
  }
  for (const Entry& entry : checked) {
    const std::wstring why = Outside(entry, places, programs);
    // Quotes the canonical form, since that is what was judged.
    if (!why.empty()) return Refuse(entry.line, EntryText(entry), why);
  }
  entries = checked;
  return Problem();
}

}  // namespace journal

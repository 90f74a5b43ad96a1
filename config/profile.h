// Keys of an INI file as the Windows profile-string functions answer them (case-insensitive
// names, values trimmed of spaces and surrounding quotes), from the file read once: the profile
// API opens and parses the file again for every key, which the start-up paid dozens of times.
#pragma once

// winbase.h maps WriteProfileString to the win.ini writer WriteProfileStringW; windows.h is
// taken in here first so that the macro is gone in every unit that sees the name below.
#include <windows.h>
#undef WriteProfileString

#include <string>
#include <vector>

// One file's text, parsed as GetPrivateProfileStringW parses it, and every key answered from
// memory by the rules that function follows (measured against it in tests/config):
// - the file is UTF-16 after a byte-order mark (little or big endian), UTF-8 after its mark,
//   else the system's ANSI code page;
// - lines end at any run of CR and LF; blanks (space, tab, CR, LF, VT, FF, ^Z; no Unicode
//   spaces) around each line are dropped;
// - "[name]" opens a section whose name is the text up to the first ']', blanks dropped; the
//   rest of the line is ignored; a line before any section belongs to a section without a name;
// - "name = value" has the blanks around '=' dropped; a line without '=' is a key without a
//   value, so comment lines (';') are keys no caller asks for;
// - names compare with the ASCII letters' case folded (no other letter's), the names asked for
//   trimmed of blanks; only the first section of a name is searched, and its first key of a
//   name answers;
// - a value that begins and ends with the same quote (' or ") loses the pair; text after a NUL
//   is not part of a value; values are cut to 1023 characters, the quote rule applied as the
//   API applies it to a cut value.
class ProfileFile {
 public:
  // An empty profile: every key is missing, as in a file that does not exist.
  ProfileFile() = default;
  // Reads the file once; a file that cannot be read reads as empty.
  explicit ProfileFile(const std::wstring& path);
  // The same, from the file's bytes.
  static ProfileFile FromBytes(const std::string& bytes);

  // As ReadProfileString below.
  int ReadString(const std::wstring& section, const std::wstring& key,
                 std::wstring& destination) const;
  // As ReadProfileInteger below.
  int ReadInteger(const std::wstring& section, const std::wstring& key, int missingValue) const;

 private:
  struct Key {
    std::wstring name;
    std::wstring value;
    bool hasValue;  // the line had a '='
  };
  struct Section {
    std::wstring name;
    std::vector<Key> keys;
  };
  const Key* Find(const std::wstring& section, const std::wstring& key) const;

  std::vector<Section> sections_;
};

// 0 when a non-empty value was read into destination; 1 when nothing was read (missing file,
// section or key, or an empty value), destination unchanged. Values longer than 1023
// characters arrive cut to 1023. Each call reads the file: a caller of several keys of one file
// holds a ProfileFile.
int ReadProfileString(const std::wstring& path, const std::wstring& section,
                      const std::wstring& key, std::wstring& destination);

// A key is written by the caller as a new file that takes the old one's place (the profile
// API writes by name, through whatever link a user put there): the file's bytes decoded, the
// value set in the text, the text encoded as the file was.

// The text of an INI file's bytes: UTF-16 LE after its byte-order mark (`wide` true), else the
// system's ANSI code page, as the profile API reads them.
std::wstring DecodeProfileText(const std::string& bytes, bool& wide);
// The bytes of `text` in the encoding DecodeProfileText found.
std::string EncodeProfileText(const std::wstring& text, bool wide);
// `text` with `key` of `section` set to `value`: the key's line replaced where it stands, else a
// line added after the section's last entry, else the section added at the end. Section and key
// names compare as ProfileFile compares them; every other line is kept as it is.
std::wstring WithProfileValue(const std::wstring& text, const std::wstring& section,
                              const std::wstring& key, const std::wstring& value);

// An integer key read leniently (see TextToIntLenient) from the value ReadProfileString gives;
// missingValue when the key is missing or empty.
int ReadProfileInteger(const std::wstring& path, const std::wstring& section,
                       const std::wstring& key, int missingValue);

// The whole-file INI reader. It detects the text encoding by the byte-order mark, splits the
// text into lines and the lines into sections of ordered entries. Names are compared exactly
// (case-sensitive, no trimming) and the text around '=' is kept as it stands. Read only.
// No Windows headers here: this code also builds natively.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace REGINI_MGR {

enum IniTextEncoding : int {
  Ansi = 0,
  Utf8 = 1,
  Utf16Le = 2,
  Utf16Be = 3,
  Utf32Le = 4,
  Utf32Be = 5,
};

// One entry of a section: the text before the first '=' (never empty) and the text after it.
struct VALUE_NAME_DEFINE {
  std::wstring name;
  std::wstring value;
};

struct CIniSection {
  std::wstring name;
  std::vector<VALUE_NAME_DEFINE> values;  // file order, repeated names kept
};

// One section as found in the file; lookups use name, lines starts with the header line.
struct CIniSectionDefine {
  std::wstring name;
  CIniSection section;
  std::vector<std::wstring> lines;
};

// OpenFromFile results.
constexpr int kIniOk = 0;
constexpr int kIniCannotOpen = 1;
constexpr int kIniNoLength = 2;
// Memory that cannot be had is no result: it ends the program (base/fault.h). 3 and 6 unused.
constexpr int kIniReadError = 4;
constexpr int kIniCannotDecode = 5;
constexpr int kIniTooLarge = 7;  // past kLargestIniBytes

constexpr unsigned long kLargestIniBytes = 64UL * 1024 * 1024;

class CIniMgr {
 public:
  CIniMgr() = default;
  ~CIniMgr() { Clear(); }
  CIniMgr(const CIniMgr&) = delete;
  CIniMgr& operator=(const CIniMgr&) = delete;

  // 0 read; 1 cannot open; 2 no length; 3 no memory for the file; 4 read error (1-4 keep the
  // previous content); 5 cannot decode (content empty); 6 no memory for a section record.
  int OpenFromFile(const std::wstring& path);
  void Clear();

  bool HasSection(const std::wstring& section) const;
  // Empties names and fills it from the first section of that name; with no such section the
  // list is left as it was.
  void GetValueNames(const std::wstring& section, std::vector<std::wstring>& names) const;
  // The first entry's value, or the empty string.
  std::wstring GetValue(const std::wstring& section, const std::wstring& name) const;

  // Parses bytes as the content of a file (what OpenFromFile does once the file is read);
  // results 0, 5 or 6.
  int LoadFromBytes(const unsigned char* bytes, size_t count);

  IniTextEncoding Encoding() const { return encoding_; }
  const std::wstring& FileName() const { return fileName_; }
  const std::vector<std::wstring>& Lines() const { return lines_; }
  size_t SectionCount() const { return sections_.size(); }

 private:
  const CIniSectionDefine* FindSection(const std::wstring& section) const;
  bool DecodeLines(const unsigned char* bytes, size_t count);
  void ParseSections();

  IniTextEncoding encoding_ = Ansi;
  std::wstring fileName_;
  std::vector<std::wstring> lines_;
  std::vector<std::unique_ptr<CIniSectionDefine>> sections_;
};

// Encoding by byte-order mark, and the mark's length.
IniTextEncoding DetectIniEncoding(const unsigned char* bytes, size_t count, size_t& markLength);

// The decoders, each to UTF-16 units in a wide string; false when the text cannot be decoded.
bool DecodeUtf8(const unsigned char* bytes, size_t count, std::wstring& text);

}  // namespace REGINI_MGR

#include "config/ini_mgr.h"

#include <cstdint>
#include <cstdio>

#include "config/file_open.h"
#include "config/text.h"

namespace REGINI_MGR {

namespace {

bool StartsWith(const unsigned char* bytes, size_t count, const unsigned char* mark,
                size_t markLength) {
  if (count < markLength) return false;
  for (size_t i = 0; i < markLength; ++i) {
    if (bytes[i] != mark[i]) return false;
  }
  return true;
}

bool IsHeader(const std::wstring& line) {
  return !line.empty() && line.front() == L'[' && line.back() == L']';
}

// The text between '[' and ']' of a header line (possibly empty; "[" alone is not a header
// since its first and last character are the same '[').
std::wstring HeaderName(const std::wstring& line) {
  return line.size() >= 2 ? line.substr(1, line.size() - 2) : std::wstring();
}

bool DecodeUtf16(const unsigned char* bytes, size_t count, bool bigEndian, std::wstring& text) {
  const size_t units = count / 2;  // a final odd byte is ignored
  text.resize(units);
  for (size_t i = 0; i < units; ++i) {
    const unsigned int first = bytes[2 * i];
    const unsigned int second = bytes[2 * i + 1];
    const unsigned int unit = bigEndian ? (first << 8) | second : (second << 8) | first;
    text[i] = static_cast<wchar_t>(unit);
  }
  return true;
}

bool DecodeUtf32(const unsigned char* bytes, size_t count, bool bigEndian, std::wstring& text) {
  if (count % 4 != 0) return false;
  const size_t units = count / 4;
  text.resize(units);
  for (size_t i = 0; i < units; ++i) {
    const unsigned char* p = bytes + 4 * i;
    std::uint32_t unit = 0;
    for (int k = 0; k < 4; ++k) {
      const unsigned char byte = bigEndian ? p[k] : p[3 - k];
      unit = (unit << 8) | byte;
    }
    if (unit > 0xFFFF) return false;
    text[i] = static_cast<wchar_t>(unit);
  }
  return true;
}

void DecodeAnsi(const unsigned char* bytes, size_t count, std::wstring& text) {
  text.resize(count);
  for (size_t i = 0; i < count; ++i) text[i] = WidenSignedByte(bytes[i]);
}

}  // namespace

IniTextEncoding DetectIniEncoding(const unsigned char* bytes, size_t count, size_t& markLength) {
  static const unsigned char kUtf32Le[] = {0xFF, 0xFE, 0x00, 0x00};
  static const unsigned char kUtf32Be[] = {0x00, 0x00, 0xFE, 0xFF};
  static const unsigned char kUtf8[] = {0xEF, 0xBB, 0xBF};
  static const unsigned char kUtf16Le[] = {0xFF, 0xFE};
  static const unsigned char kUtf16Be[] = {0xFE, 0xFF};
  struct Mark {
    const unsigned char* bytes;
    size_t length;
    IniTextEncoding encoding;
  };
  // The four-byte marks first: FF FE 00 00 also begins with the UTF-16 LE mark.
  const Mark marks[] = {{kUtf32Le, 4, Utf32Le},
                        {kUtf32Be, 4, Utf32Be},
                        {kUtf8, 3, Utf8},
                        {kUtf16Le, 2, Utf16Le},
                        {kUtf16Be, 2, Utf16Be}};
  for (const Mark& mark : marks) {
    if (StartsWith(bytes, count, mark.bytes, mark.length)) {
      markLength = mark.length;
      return mark.encoding;
    }
  }
  markLength = 0;
  return Ansi;
}

bool DecodeUtf8(const unsigned char* bytes, size_t count, std::wstring& text) {
  text.clear();
  size_t pos = 0;
  while (pos < count) {
    const unsigned char lead = bytes[pos];
    size_t length = 0;
    std::uint32_t cp = 0;
    if (lead < 0x80) {
      length = 1;
      cp = lead;
    } else if (lead >= 0xC0 && lead <= 0xDF) {
      length = 2;
      cp = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      cp = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF7) {
      length = 4;
      cp = lead & 0x07u;
    } else if (lead >= 0xF8 && lead <= 0xFB) {
      length = 5;
      cp = lead & 0x03u;
    } else if (lead >= 0xFC && lead <= 0xFD) {
      length = 6;
      cp = lead & 0x01u;
    } else {
      return false;  // a continuation byte, FE or FF as a lead byte
    }
    if (length > count - pos) return false;
    for (size_t k = 1; k < length; ++k) {
      const unsigned char next = bytes[pos + k];
      if ((next & 0xC0u) != 0x80u) return false;
      cp = (cp << 6) | (next & 0x3Fu);
    }
    // Only the Basic Multilingual Plane; overlong forms are accepted with their value.
    if (cp > 0xFFFF) return false;
    text.push_back(static_cast<wchar_t>(cp));
    pos += length;
  }
  return true;
}

int CIniMgr::OpenFromFile(const std::wstring& path) {
  fileName_ = path;
  UniqueFile file = OpenFileForBinaryRead(path);
  if (!file) return kIniCannotOpen;
  if (std::fseek(file.get(), 0, SEEK_END) != 0) return kIniNoLength;
  const long length = std::ftell(file.get());
  if (length < 0 || std::fseek(file.get(), 0, SEEK_SET) != 0) return kIniNoLength;
  // Bounded before anything is allocated: memory that cannot be had ends the program
  // (base/fault.h), and no configuration or language file comes near this.
  if (static_cast<unsigned long>(length) > kLargestIniBytes) return kIniTooLarge;
  std::vector<unsigned char> buffer(static_cast<size_t>(length));
  const size_t read = buffer.empty() ? 0 : std::fread(buffer.data(), 1, buffer.size(), file.get());
  // A file that shrank after its length was taken counts as a read error too.
  if (read != buffer.size() || std::ferror(file.get())) return kIniReadError;
  file.reset();
  return LoadFromBytes(buffer.data(), buffer.size());
}

int CIniMgr::LoadFromBytes(const unsigned char* bytes, size_t count) {
  Clear();
  if (!DecodeLines(bytes, count)) {
    Clear();
    return kIniCannotDecode;
  }
  ParseSections();
  return kIniOk;
}

void CIniMgr::Clear() {
  lines_.clear();
  sections_.clear();
}

bool CIniMgr::DecodeLines(const unsigned char* bytes, size_t count) {
  size_t markLength = 0;
  encoding_ = DetectIniEncoding(bytes, count, markLength);
  const unsigned char* body = bytes + markLength;
  const size_t bodyCount = count - markLength;
  std::wstring text;
  bool decoded = true;
  switch (encoding_) {
    case Ansi: DecodeAnsi(body, bodyCount, text); break;
    case Utf8: decoded = DecodeUtf8(body, bodyCount, text); break;
    case Utf16Le:
    case Utf16Be: decoded = DecodeUtf16(body, bodyCount, encoding_ == Utf16Be, text); break;
    case Utf32Le:
    case Utf32Be: decoded = DecodeUtf32(body, bodyCount, encoding_ == Utf32Be, text); break;
  }
  if (!decoded) return false;
  const size_t nul = text.find(L'\0');
  if (nul != std::wstring::npos) text.resize(nul);
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(L'\n', start);
    if (end == std::wstring::npos) end = text.size();
    if (end > start) {
      std::wstring line = text.substr(start, end - start);
      TrimChar(line, L' ');
      TrimChar(line, L'\r');
      lines_.push_back(std::move(line));
    }
    start = end + 1;
  }
  return true;
}

void CIniMgr::ParseSections() {
  CIniSectionDefine* open = nullptr;
  for (const std::wstring& line : lines_) {
    if (line.empty() || line.front() == L';') continue;
    if (IsHeader(line)) {
      auto record = std::make_unique<CIniSectionDefine>();
      record->name = HeaderName(line);
      record->lines.push_back(line);
      open = record.get();
      sections_.push_back(std::move(record));
    } else if (open != nullptr) {
      open->lines.push_back(line);
    }
  }
  for (const std::unique_ptr<CIniSectionDefine>& record : sections_) {
    for (std::wstring line : record->lines) {
      TrimChar(line, L' ');
      TrimChar(line, L'\r');
      TrimChar(line, L'\n');
      if (line.empty() || line.front() == L';') continue;
      if (IsHeader(line)) {
        record->section.name = HeaderName(line);
        continue;
      }
      const size_t equals = line.find(L'=');
      if (equals == std::wstring::npos || equals == 0) continue;
      record->section.values.push_back({line.substr(0, equals), line.substr(equals + 1)});
    }
  }
}

const CIniSectionDefine* CIniMgr::FindSection(const std::wstring& section) const {
  for (const std::unique_ptr<CIniSectionDefine>& record : sections_) {
    if (record->name == section) return record.get();
  }
  return nullptr;
}

bool CIniMgr::HasSection(const std::wstring& section) const {
  return FindSection(section) != nullptr;
}

void CIniMgr::GetValueNames(const std::wstring& section, std::vector<std::wstring>& names) const {
  const CIniSectionDefine* record = FindSection(section);
  if (record == nullptr) return;
  names.clear();
  for (const VALUE_NAME_DEFINE& entry : record->section.values) names.push_back(entry.name);
}

std::wstring CIniMgr::GetValue(const std::wstring& section, const std::wstring& name) const {
  if (name.empty()) return std::wstring();
  const CIniSectionDefine* record = FindSection(section);
  if (record == nullptr) return std::wstring();
  for (const VALUE_NAME_DEFINE& entry : record->section.values) {
    if (entry.name == name) return entry.value;
  }
  return std::wstring();
}

}  // namespace REGINI_MGR

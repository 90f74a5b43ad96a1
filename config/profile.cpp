#include "config/profile.h"

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "base/handles.h"
#include "config/text.h"

namespace {

// The buffer the reads used to pass to GetPrivateProfileStringW, whose cut they keep.
constexpr size_t kProfileBufferChars = 1024;
// Far above any configuration or language file; a larger file reads as empty rather than
// holding the setup on a file that is not one.
constexpr LONGLONG kLargestProfileBytes = 64LL * 1024 * 1024;

// The profile reader's white space: the ASCII blanks and ^Z, which ends old DOS text files. A
// no-break space or any other Unicode space stays part of a name or value.
bool IsProfileSpace(wchar_t c) { return c == L' ' || (c >= 0x09 && c <= 0x0D) || c == 0x1A; }

// The text between first and last without the white space at either end.
std::wstring TrimmedRange(const wchar_t* first, const wchar_t* last) {
  while (first < last && IsProfileSpace(*first)) ++first;
  while (last > first && IsProfileSpace(last[-1])) --last;
  return std::wstring(first, last);
}

// A name as the profile functions compare it: up to its first NUL.
std::wstring UpToNul(const std::wstring& text) { return text.substr(0, text.find(L'\0')); }

wchar_t AsciiLower(wchar_t c) {
  return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c;
}

// Names compare with only the ASCII letters folded: "\u00C4" and "\u00E4" are two names to it.
bool SameProfileName(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (size_t index = 0; index < a.size(); ++index) {
    if (AsciiLower(a[index]) != AsciiLower(b[index])) return false;
  }
  return true;
}

std::wstring DecodeCodePage(UINT codePage, const char* bytes, size_t count) {
  if (count == 0) return std::wstring();
  const int needed = MultiByteToWideChar(codePage, 0, bytes, static_cast<int>(count), nullptr, 0);
  if (needed <= 0) return std::wstring();
  std::wstring text(static_cast<size_t>(needed), L'\0');
  MultiByteToWideChar(codePage, 0, bytes, static_cast<int>(count), text.data(), needed);
  return text;
}

std::wstring DecodeUtf16(const std::string& bytes, bool bigEndian) {
  std::wstring text((bytes.size() - 2) / 2, L'\0');  // a last odd byte is not a character
  for (size_t index = 0; index < text.size(); ++index) {
    const unsigned first = static_cast<unsigned char>(bytes[2 + 2 * index]);
    const unsigned second = static_cast<unsigned char>(bytes[3 + 2 * index]);
    text[index] = static_cast<wchar_t>(bigEndian ? first << 8 | second : second << 8 | first);
  }
  return text;
}

// The file's text, by its byte-order mark as the profile reader takes it.
std::wstring ProfileFileText(const std::string& bytes) {
  const auto starts = [&bytes](const char* mark, size_t length) {
    return bytes.size() >= length && bytes.compare(0, length, mark, length) == 0;
  };
  if (starts("\xEF\xBB\xBF", 3)) return DecodeCodePage(CP_UTF8, bytes.data() + 3, bytes.size() - 3);
  if (starts("\xFF\xFE", 2)) return DecodeUtf16(bytes, false);
  if (starts("\xFE\xFF", 2)) return DecodeUtf16(bytes, true);
  return DecodeCodePage(CP_ACP, bytes.data(), bytes.size());
}

}  // namespace

ProfileFile::ProfileFile(const std::wstring& path) {
  // The sharing the profile API opens with: a file another program writes is still read.
  FileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  LARGE_INTEGER size{};
  if (!file || !GetFileSizeEx(file.Get(), &size) || size.QuadPart <= 0 ||
      size.QuadPart > kLargestProfileBytes) {
    return;
  }
  std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
  DWORD read = 0;
  if (!ReadFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr)) {
    return;
  }
  bytes.resize(read);
  *this = FromBytes(bytes);
}

ProfileFile ProfileFile::FromBytes(const std::string& bytes) {
  ProfileFile profile;
  const std::wstring text = ProfileFileText(bytes);
  std::vector<Section>& sections = profile.sections_;
  sections.push_back(Section{std::wstring(), {}});  // the keys before the first section
  const wchar_t* next = text.data();
  const wchar_t* const end = text.data() + text.size();
  while (next < end) {
    const wchar_t* first = next;
    while (next < end && *next != L'\n' && *next != L'\r') ++next;
    const wchar_t* last = next;
    while (next < end && (*next == L'\n' || *next == L'\r')) ++next;
    while (first < last && IsProfileSpace(*first)) ++first;
    while (last > first && IsProfileSpace(last[-1])) --last;
    if (first == last) continue;

    if (*first == L'[') {
      const wchar_t* close = std::find(first + 1, last, L']');
      if (close != last) {
        sections.push_back(Section{TrimmedRange(first + 1, close), {}});
        continue;
      }
      // Without its ']' the line is a key like any other.
    }
    const wchar_t* equals = std::find(first, last, L'=');
    Key key{TrimmedRange(first, equals), std::wstring(), equals != last};
    if (key.hasValue) key.value = TrimmedRange(equals + 1, last);
    // The reader keeps no second key without a name right after one.
    std::vector<Key>& keys = sections.back().keys;
    if (!key.name.empty() || keys.empty() || !keys.back().name.empty()) {
      keys.push_back(std::move(key));
    }
  }
  return profile;
}

const ProfileFile::Key* ProfileFile::Find(const std::wstring& section,
                                          const std::wstring& key) const {
  const std::wstring sectionName = TrimmedRange(section.data(), section.data() + section.size());
  const std::wstring keyName = TrimmedRange(key.data(), key.data() + key.size());
  for (const Section& candidate : sections_) {
    if (!SameProfileName(UpToNul(candidate.name), sectionName)) continue;
    // Only the first section of a name is searched.
    for (const Key& entry : candidate.keys) {
      if (SameProfileName(UpToNul(entry.name), keyName)) return &entry;
    }
    return nullptr;
  }
  return nullptr;
}

int ProfileFile::ReadString(const std::wstring& section, const std::wstring& key,
                            std::wstring& destination) const {
  const Key* entry = Find(section, key);
  if (entry == nullptr || !entry->hasValue) return 1;
  std::wstring value = UpToNul(entry->value);
  // The quote pair goes as the API takes it off: the opening quote before the cut to the
  // buffer, the closing one only when the cut left it (or one character less) in place.
  bool quoted = false;
  if (value.size() >= 2 && (value.front() == L'"' || value.front() == L'\'') &&
      value.back() == value.front()) {
    value.erase(0, 1);
    quoted = true;
  }
  const size_t kept = value.size() < kProfileBufferChars ? value.size() : kProfileBufferChars - 1;
  const bool closingGoes = quoted && kProfileBufferChars >= value.size();
  value.resize(kept);
  if (closingGoes && !value.empty()) value.pop_back();
  if (value.empty()) return 1;
  destination = std::move(value);
  return 0;
}

int ProfileFile::ReadInteger(const std::wstring& section, const std::wstring& key,
                             int missingValue) const {
  std::wstring text;
  if (ReadString(section, key, text) != 0) return missingValue;
  return TextToIntLenient(text);
}

int ReadProfileString(const std::wstring& path, const std::wstring& section,
                      const std::wstring& key, std::wstring& destination) {
  return ProfileFile(path).ReadString(section, key, destination);
}

namespace {

std::wstring Trimmed(const std::wstring& text) {
  const size_t first = text.find_first_not_of(L" \t");
  if (first == std::wstring::npos) return std::wstring();
  return text.substr(first, text.find_last_not_of(L" \t") - first + 1);
}

// The line without its line end.
std::wstring Content(const std::wstring& line) {
  size_t end = line.size();
  while (end > 0 && (line[end - 1] == L'\n' || line[end - 1] == L'\r')) --end;
  return line.substr(0, end);
}

}  // namespace

std::wstring DecodeProfileText(const std::string& bytes, bool& wide) {
  wide = bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
         static_cast<unsigned char>(bytes[1]) == 0xFE;
  if (wide) {
    std::wstring text((bytes.size() - 2) / 2, L'\0');
    for (size_t index = 0; index < text.size(); ++index) {
      text[index] = static_cast<wchar_t>(static_cast<unsigned char>(bytes[2 + 2 * index]) |
                                         static_cast<unsigned char>(bytes[3 + 2 * index]) << 8);
    }
    return text;
  }
  if (bytes.empty()) return std::wstring();
  const int needed =
      MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring text(static_cast<size_t>(needed > 0 ? needed : 0), L'\0');
  if (needed > 0) {
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(),
                        needed);
  }
  return text;
}

std::string EncodeProfileText(const std::wstring& text, bool wide) {
  if (wide) {
    std::string bytes = "\xFF\xFE";
    for (wchar_t c : text) {
      bytes.push_back(static_cast<char>(c & 0xFF));
      bytes.push_back(static_cast<char>((c >> 8) & 0xFF));
    }
    return bytes;
  }
  if (text.empty()) return std::string();
  const int needed = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<size_t>(needed > 0 ? needed : 0), '\0');
  if (needed > 0) {
    WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), bytes.data(), needed,
                        nullptr, nullptr);
  }
  return bytes;
}

std::wstring WithProfileValue(const std::wstring& text, const std::wstring& section,
                              const std::wstring& key, const std::wstring& value) {
  std::vector<std::wstring> lines;
  for (size_t start = 0; start < text.size();) {
    const size_t end = text.find(L'\n', start);
    const size_t next = end == std::wstring::npos ? text.size() : end + 1;
    lines.push_back(text.substr(start, next - start));
    start = next;
  }
  const std::wstring entry = key + L"=" + value;
  bool inSection = false;
  size_t lastEntry = lines.size();  // the line after which a new key goes
  for (size_t index = 0; index < lines.size(); ++index) {
    const std::wstring content = Trimmed(Content(lines[index]));
    if (!content.empty() && content.front() == L'[') {
      if (inSection) break;
      const size_t close = content.find(L']');
      inSection = close != std::wstring::npos &&
                  SameProfileName(Trimmed(content.substr(1, close - 1)), section);
      if (inSection) lastEntry = index;
      continue;
    }
    if (!inSection || content.empty()) continue;
    lastEntry = index;
    const size_t equals = content.find(L'=');
    if (equals != std::wstring::npos && SameProfileName(Trimmed(content.substr(0, equals)), key)) {
      lines[index] = entry + lines[index].substr(Content(lines[index]).size());
      std::wstring result;
      for (const std::wstring& line : lines) result += line;
      return result;
    }
  }
  // A last line without its line end gets one before anything follows it.
  if (!lines.empty() && Content(lines.back()).size() == lines.back().size())
    lines.back() += L"\r\n";
  if (lastEntry < lines.size()) {
    lines.insert(lines.begin() + static_cast<ptrdiff_t>(lastEntry) + 1, entry + L"\r\n");
  } else {
    lines.push_back(L"[" + section + L"]\r\n");
    lines.push_back(entry + L"\r\n");
  }
  std::wstring result;
  for (const std::wstring& line : lines) result += line;
  return result;
}

int ReadProfileInteger(const std::wstring& path, const std::wstring& section,
                       const std::wstring& key, int missingValue) {
  return ProfileFile(path).ReadInteger(section, key, missingValue);
}

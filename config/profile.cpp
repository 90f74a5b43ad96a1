#include "config/profile.h"

#include <cstddef>
#include <vector>

#include "config/text.h"

namespace {
constexpr DWORD kProfileBufferChars = 1024;
}

int ReadProfileString(const std::wstring& path, const std::wstring& section,
                      const std::wstring& key, std::wstring& destination) {
  std::wstring buffer(kProfileBufferChars, L'\0');
  const DWORD copied = GetPrivateProfileStringW(section.c_str(), key.c_str(), L"", buffer.data(),
                                                kProfileBufferChars, path.c_str());
  if (copied == 0) return 1;
  // A value too long for the buffer is cut and reported as size - 1 characters.
  buffer.resize(copied < kProfileBufferChars ? copied : kProfileBufferChars - 1);
  destination = buffer;
  return 0;
}

namespace {

std::wstring Trimmed(const std::wstring& text) {
  const size_t first = text.find_first_not_of(L" \t");
  if (first == std::wstring::npos) return std::wstring();
  return text.substr(first, text.find_last_not_of(L" \t") - first + 1);
}

bool SameName(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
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
    WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), bytes.data(),
                        needed, nullptr, nullptr);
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
                  SameName(Trimmed(content.substr(1, close - 1)), section);
      if (inSection) lastEntry = index;
      continue;
    }
    if (!inSection || content.empty()) continue;
    lastEntry = index;
    const size_t equals = content.find(L'=');
    if (equals != std::wstring::npos && SameName(Trimmed(content.substr(0, equals)), key)) {
      lines[index] = entry + lines[index].substr(Content(lines[index]).size());
      std::wstring result;
      for (const std::wstring& line : lines) result += line;
      return result;
    }
  }
  // A last line without its line end gets one before anything follows it.
  if (!lines.empty() && Content(lines.back()).size() == lines.back().size()) lines.back() += L"\r\n";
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
  std::wstring text;
  if (ReadProfileString(path, section, key, text) != 0) return missingValue;
  return TextToIntLenient(text);
}

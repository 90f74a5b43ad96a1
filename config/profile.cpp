#include "config/profile.h"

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

int WriteProfileString(const std::wstring& path, const std::wstring& section,
                       const std::wstring& key, const std::wstring& value) {
  return WritePrivateProfileStringW(section.c_str(), key.c_str(), value.c_str(), path.c_str())
             ? 0
             : 1;
}

int ReadProfileInteger(const std::wstring& path, const std::wstring& section,
                       const std::wstring& key, int missingValue) {
  std::wstring text;
  if (ReadProfileString(path, section, key, text) != 0) return missingValue;
  return TextToIntLenient(text);
}

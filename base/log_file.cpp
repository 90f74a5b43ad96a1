#include "base/log_file.h"

#include <windows.h>

#include <string>

#include "base/handles.h"

std::wstring LogTimeStamp() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  wchar_t text[32] = {};
  wsprintfW(text, L"%04u-%02u-%02u %02u:%02u:%02u.%03u ", now.wYear, now.wMonth, now.wDay,
            now.wHour, now.wMinute, now.wSecond, now.wMilliseconds);
  return text;
}

std::wstring OneLogLine(const std::wstring& text) {
  std::wstring line;
  for (size_t at = 0; at < text.size(); ++at) {
    const wchar_t c = text[at];
    if (c == L'\r' && at + 1 < text.size() && text[at + 1] == L'\n') continue;
    if (c == L'\n' || c == L'\r') {
      line += L' ';
    } else if (c < 0x20 || c == 0x7F) {
      wchar_t escaped[8] = {};
      wsprintfW(escaped, L"\\x%02X", static_cast<unsigned>(c));
      line += escaped;
    } else {
      line += c;
    }
  }
  return line;
}

std::string Utf8Line(const std::wstring& line) {
  std::string bytes;
  if (!line.empty()) {
    const int length = static_cast<int>(line.size());
    const int needed =
        WideCharToMultiByte(CP_UTF8, 0, line.data(), length, nullptr, 0, nullptr, nullptr);
    if (needed > 0) {
      bytes.resize(static_cast<size_t>(needed));
      WideCharToMultiByte(CP_UTF8, 0, line.data(), length, bytes.data(), needed, nullptr, nullptr);
    }
  }
  return bytes + "\r\n";
}

std::wstring WideFromUtf8(const std::string& bytes) {
  std::wstring text;
  if (bytes.empty()) return text;
  const int length = static_cast<int>(bytes.size());
  const int needed =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), length, nullptr, 0);
  if (needed <= 0) return text;
  text.resize(static_cast<size_t>(needed));
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), length, text.data(), needed);
  return text;
}

bool AppendUtf8Line(const std::wstring& path, const std::wstring& line) {
  if (path.empty()) return false;
  FileHandle file(CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  const std::string bytes = Utf8Line(line);
  DWORD written = 0;
  return WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
         written == bytes.size();
}

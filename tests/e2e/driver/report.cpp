/*
 * Turns one event into one UTF-8 line and writes the same bytes to standard output and, if it
 * could be opened, the report file.
 */
#include "tests/e2e/driver/report.h"

#include <windows.h>

Report::Report(const std::wstring& filePath) {
  if (!filePath.empty()) file_ = _wfopen(filePath.c_str(), L"wb");
}

Report::~Report() {
  if (file_ != nullptr) std::fclose(file_);
}

void Report::Line(const wchar_t* key, const std::wstring& text) {
  // Built before the lock is taken, so only the writing is serialised between the two threads. The
  // key is written unescaped.
  std::string line = ToUtf8(std::wstring(key) + L" " + EscapeLine(text)) + "\n";
  std::lock_guard<std::mutex> guard(lock_);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
  if (file_ != nullptr) {
    std::fwrite(line.data(), 1, line.size(), file_);
    // Flushed line by line, so a script that waits for a SNAP line sees it at once.
    std::fflush(file_);
  }
}

std::string ToUtf8(const std::wstring& text) {
  if (text.empty()) return {};
  // The explicit length keeps the terminating null out of the count, so result fits the bytes
  // exactly.
  int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                   0, nullptr, nullptr);
  if (length <= 0) return {};
  std::string result(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &result[0], length,
                      nullptr, nullptr);
  return result;
}

std::wstring EscapeLine(const std::wstring& text) {
  std::wstring result;
  result.reserve(text.size());
  for (wchar_t c : text) {
    switch (c) {
      case L'\r': result += L"\\r"; break;
      case L'\n': result += L"\\n"; break;
      case L'\t': result += L"\\t"; break;
      default: result += c;
    }
  }
  return result;
}

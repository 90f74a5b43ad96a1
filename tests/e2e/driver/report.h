// The driver's report: one line per event ("TRACE ...", "PAGE ...", "BOX ...", "EXIT ..."), written
// as UTF-8 to standard output and to the report file. The debug loop and the UI thread both
// write, so every line is written whole under a lock.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>

class Report {
 public:
  explicit Report(const std::wstring& filePath);
  ~Report();
  Report(const Report&) = delete;
  Report& operator=(const Report&) = delete;

  bool IsOpen() const { return file_ != nullptr; }
  // key and text are joined with one space; CR, LF and TAB in text are escaped (as \r, \n, \t) so
  // that one event stays on one line.
  void Line(const wchar_t* key, const std::wstring& text);

 private:
  std::mutex lock_;
  std::FILE* file_ = nullptr;
};

std::string ToUtf8(const std::wstring& text);
std::wstring EscapeLine(const std::wstring& text);

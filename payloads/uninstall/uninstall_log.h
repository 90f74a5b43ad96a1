// The uninstaller's /LOG file, written as the setup writes its log (base/log_file.h): UTF-8, one
// line per event, each with the local date and time. Both processes of a run (the first and its
// copy in the temporary folder) append to it.
#pragma once

#include <string>

class UninstallLog {
 public:
  // An empty path writes nothing.
  explicit UninstallLog(std::wstring path) : path_(std::move(path)) {}
  void Line(const std::wstring& text) const;

 private:
  std::wstring path_;
};

// The uninstaller's /LOG file, written as the setup writes its log (base/log_file.h): UTF-8, one
// line per event, each with the local date and time. Both processes of a run (the first and its
// copy in the temporary folder) append to it, each through its own handle, opened once so that
// no link planted at the name is written through (system/files.h OpenLogFile).
#pragma once

#include <string>

#include "base/handles.h"

class UninstallLog {
 public:
  // An empty path writes nothing. Check Refusal().
  explicit UninstallLog(const std::wstring& path);
  UninstallLog(const UninstallLog&) = delete;
  UninstallLog& operator=(const UninstallLog&) = delete;

  // Why the log cannot be written where it was asked (a link at its name, say): the run must
  // not go on without the log it was given. Empty otherwise.
  const std::wstring& Refusal() const { return refusal_; }
  void Line(const std::wstring& text) const;

 private:
  FileHandle file_;
  std::wstring refusal_;
};

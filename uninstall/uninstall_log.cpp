#include "uninstall/uninstall_log.h"

#include <windows.h>

#include "base/log_file.h"
#include "system/files.h"

UninstallLog::UninstallLog(const std::wstring& path) {
  if (!path.empty()) file_ = OpenLogFile(path, refusal_);
}

void UninstallLog::Line(const std::wstring& text) const {
  if (!file_) return;
  // One write per line: the other process's lines stay whole between them.
  const std::string bytes = Utf8Line(LogTimeStamp() + OneLogLine(text));
  DWORD written = 0;
  WriteFile(file_.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

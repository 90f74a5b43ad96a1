#include "payloads/uninstall/uninstall_log.h"

#include "base/log_file.h"

void UninstallLog::Line(const std::wstring& text) const {
  if (!path_.empty()) AppendUtf8Line(path_, LogTimeStamp() + OneLogLine(text));
}

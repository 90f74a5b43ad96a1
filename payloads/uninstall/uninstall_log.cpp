#include "payloads/uninstall/uninstall_log.h"

#include <windows.h>

#include <cwchar>

#include "payloads/common/run_log.h"

std::wstring TimeStamp() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  wchar_t text[32];
  swprintf(text, sizeof(text) / sizeof(text[0]), L"%04u-%02u-%02u %02u:%02u:%02u.%03u ",
           now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond,
           now.wMilliseconds);
  return text;
}

void UninstallLog::Line(const std::wstring& text) const {
  if (path_.empty()) return;
  AppendLogLine(path_, TimeStamp() + text);
}

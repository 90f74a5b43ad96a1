#include "payloads/common/run_log.h"

#include <windows.h>

#include <vector>

#include "base/handles.h"

std::wstring OwnModulePath() {
  // GetModuleFileNameW cuts the path to the buffer without saying so except through the result
  // equal to the buffer size, so the buffer grows until the whole path fits.
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD capacity = static_cast<DWORD>(buffer.size());
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), capacity);
    if (length == 0) return std::wstring();
    if (length < capacity) return std::wstring(buffer.data(), length);
    if (buffer.size() >= 32768) return std::wstring();
    buffer.resize(buffer.size() * 2);
  }
}

std::wstring LogPathBeside(const std::wstring& modulePath) {
  const size_t slash = modulePath.find_last_of(L"\\/");
  const size_t dot = modulePath.find_last_of(L'.');
  const bool hasExtension =
      dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash);
  return (hasExtension ? modulePath.substr(0, dot) : modulePath) + L".log";
}

#include "base/trace.h"

#include <windows.h>

#include <cstdarg>
#include <cwchar>
#include <string>

#include "base/handles.h"
#include "base/log_file.h"

namespace {

// Set once, before the worker thread exists, and only read after: the two threads share it
// without a lock. Every line is one WriteFile on a handle opened for appending, which the
// system keeps whole even when both threads write at once.
HANDLE traceLog = INVALID_HANDLE_VALUE;

void WriteLogLine(const wchar_t* line) {
  if (traceLog == INVALID_HANDLE_VALUE) return;
  std::wstring text(line);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r')) text.pop_back();
  const std::string bytes = Utf8Line(LogTimeStamp() + OneLogLine(text));
  DWORD written = 0;
  WriteFile(traceLog, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

}  // namespace

void Trace(const wchar_t* format, ...) {
  wchar_t line[kTraceLineChars];
  va_list args;
  va_start(args, format);
  // _vsnwprintf returns a negative count and leaves the buffer unterminated when the text does
  // not fit; the line is then cut and still ends with its line feed.
  int written = _vsnwprintf(line, kTraceLineChars - 1, format, args);
  va_end(args);
  if (written < 0 || written >= kTraceLineChars - 1) {
    line[kTraceLineChars - 2] = L'\n';
    line[kTraceLineChars - 1] = L'\0';
  } else {
    line[written] = L'\0';
  }
  // The log first: it is the record a support person reads, and it must hold the line even when
  // the debug output's exception dispatch does not come back (under qemu-i386, the wizard's last
  // line died there once the platform's crypto libraries had been unloaded).
  WriteLogLine(line);
  OutputDebugStringW(line);
}

void TraceEnter(const wchar_t* qualifiedName) { Trace(L"==> %ls\n", qualifiedName); }

void SetTraceLog(FileHandle file) {
  // Never closed: a worker still running when the program ends may write its last lines.
  traceLog = file.Release();
}

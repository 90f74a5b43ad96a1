#include "base/trace.h"

#include <windows.h>

#include <cstdarg>
#include <cwchar>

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
  OutputDebugStringW(line);
}

void TraceEnter(const wchar_t* qualifiedName) { Trace(L"==> %ls\n", qualifiedName); }

// Collects the trace lines that the code under test sends to the debugger output, in process.
// OutputDebugStringW raises DBG_PRINTEXCEPTION_WIDE_C before any debugger sees the text; a
// vectored handler watches for it and lets the exception continue to the system's own handler.
#pragma once

#include <string>
#include <vector>

class TraceCapture {
 public:
  TraceCapture();
  ~TraceCapture();
  TraceCapture(const TraceCapture&) = delete;
  TraceCapture& operator=(const TraceCapture&) = delete;

  std::vector<std::wstring> Lines() const;
  bool Contains(const std::wstring& line) const;
  void Clear();
};

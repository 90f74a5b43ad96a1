#include "tests/support/trace_capture.h"

#include <windows.h>

#include <algorithm>
#include <mutex>

namespace {

constexpr DWORD kPrintWide = 0x4001000A;    // DBG_PRINTEXCEPTION_WIDE_C
constexpr DWORD kPrintNarrow = 0x40010006;  // DBG_PRINTEXCEPTION_C

// Windows 10 raises the wide exception and, when nobody takes it, the narrow one for the same
// line; Wine 8 raises only the narrow one. This drops the narrow echo of a wide line.
thread_local bool narrowEchoExpected = false;

// The handler is process-wide, and lines may come from a worker thread of the code under test.
struct CaptureState {
  CRITICAL_SECTION lock;
  std::vector<std::wstring> lines;
  PVOID handler = nullptr;
  CaptureState() { InitializeCriticalSection(&lock); }
};

CaptureState& State() {
  static CaptureState state;
  return state;
}

void Record(std::wstring line) {
  CaptureState& state = State();
  EnterCriticalSection(&state.lock);
  state.lines.push_back(std::move(line));
  LeaveCriticalSection(&state.lock);
}

LONG CALLBACK OnException(EXCEPTION_POINTERS* info) {
  const EXCEPTION_RECORD* record = info->ExceptionRecord;
  if (record->NumberParameters < 2) return EXCEPTION_CONTINUE_SEARCH;
  // Lengths count the terminator.
  auto length = static_cast<size_t>(record->ExceptionInformation[0]);
  size_t chars = length > 0 ? length - 1 : 0;
  if (record->ExceptionCode == kPrintWide) {
    Record(std::wstring(reinterpret_cast<const wchar_t*>(record->ExceptionInformation[1]), chars));
    narrowEchoExpected = true;
  } else if (record->ExceptionCode == kPrintNarrow) {
    if (narrowEchoExpected) {
      narrowEchoExpected = false;
    } else {
      auto text = reinterpret_cast<const char*>(record->ExceptionInformation[1]);
      int wide = MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(chars), nullptr, 0);
      std::wstring line(static_cast<size_t>(wide), L'\0');
      MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(chars), line.data(), wide);
      Record(std::move(line));
    }
  }
  return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

TraceCapture::TraceCapture() {
  CaptureState& state = State();
  Clear();
  state.handler = AddVectoredExceptionHandler(1, OnException);
}

TraceCapture::~TraceCapture() {
  CaptureState& state = State();
  if (state.handler) RemoveVectoredExceptionHandler(state.handler);
  state.handler = nullptr;
}

std::vector<std::wstring> TraceCapture::Lines() const {
  CaptureState& state = State();
  EnterCriticalSection(&state.lock);
  std::vector<std::wstring> copy = state.lines;
  LeaveCriticalSection(&state.lock);
  return copy;
}

bool TraceCapture::Contains(const std::wstring& line) const {
  std::vector<std::wstring> lines = Lines();
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

void TraceCapture::Clear() {
  CaptureState& state = State();
  EnterCriticalSection(&state.lock);
  state.lines.clear();
  LeaveCriticalSection(&state.lock);
}

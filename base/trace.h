// Diagnostic trace lines on the debugger output stream. Each line is formatted into 256 wide
// characters (longer lines are cut, never overflowed) and sent in one OutputDebugStringW call.
// Format strings use %ls for wide strings so that they mean the same in every printf family.
#pragma once

constexpr int kTraceLineChars = 256;

void Trace(const wchar_t* format, ...);

// The "==> Class::Method" line of a traced method.
void TraceEnter(const wchar_t* qualifiedName);

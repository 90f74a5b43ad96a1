// Diagnostic trace lines on the debugger output stream. Each line is formatted into 256 wide
// characters (longer lines are cut, never overflowed) and sent in one OutputDebugStringW call.
// Format strings use %ls for wide strings so that they mean the same in every printf family.
#pragma once

#include <string>

#include "base/handles.h"

constexpr int kTraceLineChars = 256;

void Trace(const wchar_t* format, ...);

// The "==> Class::Method" line of a traced method.
void TraceEnter(const wchar_t* qualifiedName);

// From now on every trace line also goes, with a time stamp, to `file` (opened for appending:
// system/files.h OpenLogFile, which follows no link planted at the log's name). Call it before a
// second thread starts; the file stays open until the process ends.
void SetTraceLog(FileHandle file);

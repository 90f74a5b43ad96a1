// Failure lines of the install steps for the payload lookups and file writes, which report
// their failures only through their results.
#pragma once

#include <windows.h>

#include <string>

void TracePayloadMissing(const wchar_t* typeName, WORD id);
void TraceFileWriteFailed(const std::wstring& path, int result);

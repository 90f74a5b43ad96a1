// Single keys of an INI file through the Windows profile-string functions, which follow the
// platform's rules (case-insensitive names, values trimmed of spaces and surrounding quotes).
#pragma once

// winbase.h maps WriteProfileString to the win.ini writer WriteProfileStringW; windows.h is
// taken in here first so that the macro is gone in every unit that sees the name below.
#include <windows.h>
#undef WriteProfileString

#include <string>

// 0 when a non-empty value was read into destination; 1 when nothing was read (missing file,
// section or key, or an empty value), destination unchanged. Values longer than 1023
// characters arrive cut to 1023.
int ReadProfileString(const std::wstring& path, const std::wstring& section,
                      const std::wstring& key, std::wstring& destination);

// 0 when written, 1 when the write failed.
int WriteProfileString(const std::wstring& path, const std::wstring& section,
                       const std::wstring& key, const std::wstring& value);

// An integer key read leniently (see TextToIntLenient); missingValue when the key is missing
// or empty.
int ReadProfileInteger(const std::wstring& path, const std::wstring& section,
                       const std::wstring& key, int missingValue);

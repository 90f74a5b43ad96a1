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

// A key is written by the caller as a new file that takes the old one's place (the profile
// API writes by name, through whatever link a user put there): the file's bytes decoded, the
// value set in the text, the text encoded as the file was.

// The text of an INI file's bytes: UTF-16 LE after its byte-order mark (`wide` true), else the
// system's ANSI code page, as the profile API reads them.
std::wstring DecodeProfileText(const std::string& bytes, bool& wide);
// The bytes of `text` in the encoding DecodeProfileText found.
std::string EncodeProfileText(const std::wstring& text, bool wide);
// `text` with `key` of `section` set to `value`: the key's line replaced where it stands, else a
// line added after the section's last entry, else the section added at the end. Section and key
// names compare without regard to case, as the profile API compares them; every other line is
// kept as it is.
std::wstring WithProfileValue(const std::wstring& text, const std::wstring& section,
                              const std::wstring& key, const std::wstring& value);

// An integer key read leniently (see TextToIntLenient); missingValue when the key is missing
// or empty.
int ReadProfileInteger(const std::wstring& path, const std::wstring& section,
                       const std::wstring& key, int missingValue);

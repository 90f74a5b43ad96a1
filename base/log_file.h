// The lines of the setup's and the uninstaller's logs: UTF-8, each beginning with the local date
// and time and ending in CR LF, each written in one call, so that two threads or two processes
// appending to one file keep their lines whole.
#pragma once

#include <string>

// "2026-12-15 08:40:14.123 ": the local date and time, the way an administrator reads a log.
std::wstring LogTimeStamp();

// The text as one line of a log: line breaks become spaces, and every other control character
// (a NUL read from a damaged file, say) is written as \xNN, so that nothing read from outside can
// break a log line or hide in it.
std::wstring OneLogLine(const std::wstring& text);

// `line` and CR LF in UTF-8: what one write adds to a log.
std::string Utf8Line(const std::wstring& line);

// The UTF-16 text of UTF-8 bytes; empty when they are not UTF-8 (no replacement characters).
std::wstring WideFromUtf8(const std::string& bytes);

// Appends Utf8Line(line) to the file at `path`, creating it; others may append to it at the same
// time. false when it cannot be opened or written.
bool AppendUtf8Line(const std::wstring& path, const std::wstring& line);

// A small text log beside a stand-in payload program: one UTF-8 line per event, appended with
// AppendUtf8Line (base/log_file.h). It records what the program received, so that an
// installation can be checked from outside. Writing is best effort: a program installed where
// its user may not write still runs.
#pragma once

#include <string>

// The running program's full path; empty when it cannot be read.
std::wstring OwnModulePath();

// The program's path with its extension replaced by ".log".
std::wstring LogPathBeside(const std::wstring& modulePath);

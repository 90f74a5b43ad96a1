// What the uninstaller asks the machine about a checked journal before it removes anything: a
// path that passes through a link names something elsewhere, and a shortcut or a Run value is
// ours only when it points into the install folder. A journal is text that whoever can write it
// can also seal again; the machine says whose a shortcut is.
#pragma once

#include <string>
#include <vector>

#include "install/journal/journal_file.h"
#include "system/trust.h"

// The first entry the machine shows is not the installation's; none found: no problem.
// `installFolder` canonical with its trailing backslash; `wow64`: a 32-bit uninstaller on 64-bit
// Windows, which looks at the paths of view 64 with the redirection off.
journal::Problem CheckOnMachine(const std::vector<journal::Entry>& entries,
                                const std::wstring& installFolder, bool wow64);

// Whether the install journal at `journalPath` may be used: it and every folder above it, up to
// Program Files, Program Files (x86) or the Windows folder (or the drive's root below none of
// them), can be written by administrators and SYSTEM alone. A journal a user could have written
// or replaced would steer what this elevated run removes.
TrustDecision CheckJournalWriters(const std::wstring& journalPath);

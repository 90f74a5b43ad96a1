// Ending the running device applications before their files are replaced or removed: the
// registered exit message broadcast to every top-level window, and a bounded wait for the
// processes that run a given program file.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// Broadcasts product::kAppExitMessageName; each top-level window gets
// product::kAppExitTimeoutMs to answer. The answers are not used.
void AskApplicationsToExit();

// Waits until no process runs any of `programPaths` (full paths, compared without case), at
// most `timeoutMs` in all. The number of such processes still running at the end.
size_t WaitForProgramsToEnd(const std::vector<std::wstring>& programPaths, DWORD timeoutMs);

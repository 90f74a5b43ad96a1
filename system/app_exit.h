// Ending the running device applications before their files are replaced or removed: the
// registered exit message broadcast to every top-level window, a bounded wait for the processes
// that run a given program file, and, where that is not enough, ending them by process id.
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

// Ends every process that runs one of `programPaths`, this process excepted: the broadcast, at
// most `waitMs` for them to exit on their own, then each one left is ended by its process id
// (TerminateProcess on a handle whose image was checked, so that a process id used again by
// another program is never ended) and waited for, each ending traced. The number still running
// at the end (one that cannot be opened to be ended, or that does not end).
size_t EndPrograms(const std::vector<std::wstring>& programPaths, DWORD waitMs);

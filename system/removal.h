// Taking off again what an installation wrote: files (now, or at the next restart when in
// use), empty folders, registry keys and values in a named view, a service, and a filter name
// from the devices' lower-filter lists. Each operation tells apart "removed", "was not there"
// and the ways it can fall short, so that running the uninstaller twice is quiet.
#pragma once

#include <windows.h>

#include <string>

enum class [[nodiscard]] Removal{
    kRemoved,
    kAbsent,     // nothing to remove
    kAtRestart,  // in use: Windows removes it at the next restart
    kNotEmpty,   // a folder that still holds something
    kFailed,
};

// Deletes the file; a file in use (held open by another program, or a running program's file)
// is scheduled for deletion at the next restart (MoveFileEx with MOVEFILE_DELAY_UNTIL_REBOOT).
// Any other refusal is kFailed, with GetLastError telling why.
Removal DeleteFileNowOrAtRestart(const std::wstring& path);

// Removes the folder when it is empty.
Removal RemoveEmptyFolder(const std::wstring& path);

// Schedules a file or an empty-by-then folder for removal at the next restart.
Removal RemoveAtRestart(const std::wstring& path);

// Moves `source` over `target` (same volume). A target in use, as for DeleteFileNowOrAtRestart,
// is replaced at the next restart instead (MOVEFILE_DELAY_UNTIL_REBOOT with
// MOVEFILE_REPLACE_EXISTING; `source` stays until then): kAtRestart. kAbsent without `source`.
Removal ReplaceFileNowOrAtRestart(const std::wstring& source, const std::wstring& target);

// Whether the next restart is to remove or move `path`: it is a source in the session manager's
// PendingFileRenameOperations.
bool PendingAtRestart(const std::wstring& path);

// Deletes a folder with everything in it (the per-user profile copy); files in use go at the
// next restart. A link inside (a symbolic link, junction or mount point, or a name whose file
// lies elsewhere) is left with what it points at, and keeps its folders: kNotEmpty.
Removal RemoveFolderTree(const std::wstring& path);

// HKEY_LOCAL_MACHINE\<keyPath> in `view` (KEY_WOW64_32KEY or KEY_WOW64_64KEY): the key with its
// subkeys and values, or one value of it.
Removal DeleteRegistryKeyTree(REGSAM view, const std::wstring& keyPath);
Removal DeleteRegistryValue(REGSAM view, const std::wstring& keyPath, const std::wstring& name);

// Stops the service (the bounded wait of ControlNamedService) and deletes it. A service that
// would not stop is marked for deletion and goes when it ends: kAtRestart.
Removal StopAndDeleteService(const std::wstring& name);

// Takes `filterName` out of the lower-filter list of every device that has it, by the rules of
// the setup's device code. kAbsent when no device had it.
Removal RemoveFilterFromAllDevices(const std::wstring& filterName);

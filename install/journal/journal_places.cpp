/*
 * Gathers the folders that CheckPlaces compares entries with: the install folder comes from the
 * caller, Program Files and the system folder from the machine facts, and the rest from the shell,
 * partly for the current user.
 */
#include "install/journal/journal_places.h"

#include <windows.h>
#include <shlobj.h>

#include <vector>

#include "system/paths.h"

journal::Places QueryJournalPlaces(const std::wstring& installFolder, const MachineFacts& machine) {
  journal::Places places;
  places.installFolder = installFolder;
  places.programFilesFolder = machine.ProgramFilesFolder;
  places.startMenuProgramFolders = {ShellFolderPath(CSIDL_COMMON_PROGRAMS),
                                    ShellFolderPath(CSIDL_PROGRAMS)};
  places.desktopFolders = {ShellFolderPath(CSIDL_COMMON_DESKTOPDIRECTORY),
                           ShellFolderPath(CSIDL_DESKTOPDIRECTORY)};
  places.systemFolder = machine.SystemFolder;
  places.appDataFolder = ShellFolderPath(CSIDL_APPDATA);
  return places;
}

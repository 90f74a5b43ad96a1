#include "install/journal_places.h"

#include <windows.h>
#include <shlobj.h>

#include <vector>

namespace {

std::wstring ShellFolder(int id) {
  std::vector<wchar_t> path(MAX_PATH);  // SHGetFolderPathW writes at most MAX_PATH characters
  if (FAILED(SHGetFolderPathW(nullptr, id, nullptr, SHGFP_TYPE_CURRENT, path.data()))) {
    return std::wstring();
  }
  std::wstring folder(path.data());
  if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
  return folder;
}

}  // namespace

journal::Places QueryJournalPlaces(const std::wstring& installFolder,
                                   const MachineFacts& machine) {
  journal::Places places;
  places.installFolder = installFolder;
  places.programFilesFolder = machine.ProgramFilesFolder;
  places.startMenuProgramFolders = {ShellFolder(CSIDL_COMMON_PROGRAMS), ShellFolder(CSIDL_PROGRAMS)};
  places.desktopFolders = {ShellFolder(CSIDL_COMMON_DESKTOPDIRECTORY),
                           ShellFolder(CSIDL_DESKTOPDIRECTORY)};
  places.systemFolder = machine.SystemFolder;
  places.appDataFolder = ShellFolder(CSIDL_APPDATA);
  return places;
}

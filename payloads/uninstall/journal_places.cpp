#include "payloads/uninstall/journal_places.h"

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

std::wstring SystemFolder() {
  const UINT needed = GetSystemDirectoryW(nullptr, 0);
  if (needed == 0) return std::wstring();
  std::vector<wchar_t> path(needed);
  const UINT length = GetSystemDirectoryW(path.data(), needed);
  if (length == 0 || length >= needed) return std::wstring();
  return std::wstring(path.data(), length) + L'\\';
}

}  // namespace

journal::Places QueryJournalPlaces(const std::wstring& installFolder) {
  journal::Places places;
  places.installFolder = installFolder;
  places.startMenuProgramFolders = {ShellFolder(CSIDL_COMMON_PROGRAMS), ShellFolder(CSIDL_PROGRAMS)};
  places.desktopFolders = {ShellFolder(CSIDL_COMMON_DESKTOPDIRECTORY),
                           ShellFolder(CSIDL_DESKTOPDIRECTORY)};
  places.systemFolder = SystemFolder();
  places.appDataFolder = ShellFolder(CSIDL_APPDATA);
  return places;
}

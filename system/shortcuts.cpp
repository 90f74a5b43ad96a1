#include "system/shortcuts.h"

#include <windows.h>
#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <vector>

#include "base/handles.h"

namespace {

// Folder and shortcut names come from the configuration file. Each must stay one name inside
// its special folder: a separator, a drive or stream colon, or a dot name would put the link
// (or a created folder) somewhere else.
bool IsSingleName(const std::wstring& name) {
  if (name == L"." || name == L"..") return false;
  return name.find_first_of(L"\\/:") == std::wstring::npos;
}

// The shell keeps link paths within MAX_PATH; a longer path would give a link that Explorer
// cannot open, so none is written.
bool FitsShellPath(const std::wstring& path) { return path.size() < MAX_PATH; }

bool SpecialFolder(int csidl, std::wstring& path) {
  wchar_t folder[MAX_PATH] = {};
  if (!SHGetSpecialFolderPathW(nullptr, folder, csidl, FALSE)) return false;
  path = folder;
  return true;
}

}  // namespace

Result StartMenuShortcutPlace(const std::wstring& folderName, const std::wstring& shortcutName,
                              const std::wstring& upperFolderName, ShortcutPlace& place) {
  if (!IsSingleName(upperFolderName) || !IsSingleName(folderName) || !IsSingleName(shortcutName)) {
    return Result::Failure(ERROR_INVALID_NAME);
  }
  std::wstring path;
  if (!SpecialFolder(CSIDL_COMMON_PROGRAMS, path)) return Result::Failure(ERROR_PATH_NOT_FOUND);
  place.folders.clear();
  if (!upperFolderName.empty()) {
    path += L"\\" + upperFolderName;
    place.folders.push_back(path);
  }
  path += L"\\" + folderName;
  place.folders.push_back(path);
  place.linkPath = path + L"\\" + shortcutName + L".lnk";
  return Result::Success();
}

Result DesktopShortcutPlace(const std::wstring& shortcutName, ShortcutPlace& place, bool allUsers) {
  if (!IsSingleName(shortcutName)) return Result::Failure(ERROR_INVALID_NAME);
  std::wstring path;
  if (!SpecialFolder(allUsers ? CSIDL_COMMON_DESKTOPDIRECTORY : CSIDL_DESKTOPDIRECTORY, path)) {
    return Result::Failure(ERROR_PATH_NOT_FOUND);
  }
  place.folders.clear();
  place.linkPath = path + L"\\" + shortcutName + L".lnk";
  return Result::Success();
}

void CreateShortcut(const ShortcutPlace& place, const std::wstring& targetPath) {
  if (!FitsShellPath(place.linkPath)) return;

  ComApartment com = InitializeComApartment();
  ComPtr<IShellLinkW> link;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(link.Receive())))) {
    return;
  }
  ComPtr<IPersistFile> file;
  if (FAILED(
          link.Get()->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(file.Receive())))) {
    return;
  }
  if (FAILED(link.Get()->SetPath(targetPath.c_str()))) return;

  for (const std::wstring& folder : place.folders) CreateDirectoryW(folder.c_str(), nullptr);
  file.Get()->Save(place.linkPath.c_str(), TRUE);
}

Result ReadShortcutTarget(const std::wstring& linkPath, std::wstring& target) {
  ComApartment com = InitializeComApartment();
  ComPtr<IShellLinkW> link;
  if (const Result made = Result::FromHresult(
          CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                           reinterpret_cast<void**>(link.Receive())));
      made.Failed()) {
    return made;
  }
  ComPtr<IPersistFile> file;
  if (const Result asked = Result::FromHresult(
          link.Get()->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(file.Receive())));
      asked.Failed()) {
    return asked;
  }
  if (const Result loaded = Result::FromHresult(file.Get()->Load(linkPath.c_str(), STGM_READ));
      loaded.Failed()) {
    return loaded;
  }
  // A shortcut's target is a classic path: IShellLinkW holds no longer one.
  std::vector<wchar_t> path(MAX_PATH + 1);
  const Result read = Result::FromHresult(
      link.Get()->GetPath(path.data(), static_cast<int>(path.size()), nullptr, SLGP_RAWPATH));
  if (read.Succeeded()) target = path.data();
  return read;
}

void CreateStartMenuShortcut(const std::wstring& folderName, const std::wstring& targetPath,
                             const std::wstring& shortcutName) {
  CreateNestedStartMenuShortcut(folderName, targetPath, shortcutName, std::wstring());
}

void CreateNestedStartMenuShortcut(const std::wstring& folderName, const std::wstring& targetPath,
                                   const std::wstring& shortcutName,
                                   const std::wstring& upperFolderName) {
  ShortcutPlace place;
  if (StartMenuShortcutPlace(folderName, shortcutName, upperFolderName, place).Succeeded()) {
    CreateShortcut(place, targetPath);
  }
}

void CreateDesktopShortcut(const std::wstring& targetPath, const std::wstring& shortcutName) {
  ShortcutPlace place;
  if (DesktopShortcutPlace(shortcutName, place).Succeeded()) CreateShortcut(place, targetPath);
}

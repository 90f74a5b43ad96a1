#include "system/shortcuts.h"

#include <windows.h>
#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <vector>

#include "system/handles.h"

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

// Writes the link at linkPath after creating `folders` (each a full path, outermost first).
void SaveLink(const std::wstring& targetPath, const std::wstring& linkPath,
              const std::vector<std::wstring>& folders) {
  if (!FitsShellPath(linkPath)) return;

  ComApartment com = InitializeComApartment();
  ComPtr<IShellLinkW> link;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(link.Receive())))) {
    return;
  }
  ComPtr<IPersistFile> file;
  if (FAILED(link.Get()->QueryInterface(IID_IPersistFile,
                                        reinterpret_cast<void**>(file.Receive())))) {
    return;
  }
  if (FAILED(link.Get()->SetPath(targetPath.c_str()))) return;

  for (const std::wstring& folder : folders) CreateDirectoryW(folder.c_str(), nullptr);
  file.Get()->Save(linkPath.c_str(), TRUE);
}

void CreateProgramsShortcut(const std::wstring& upperFolderName, const std::wstring& folderName,
                            const std::wstring& targetPath, const std::wstring& shortcutName) {
  if (!IsSingleName(upperFolderName) || !IsSingleName(folderName) ||
      !IsSingleName(shortcutName)) {
    return;
  }
  std::wstring path;
  if (!SpecialFolder(CSIDL_COMMON_PROGRAMS, path)) return;

  std::vector<std::wstring> folders;
  if (!upperFolderName.empty()) {
    path += L"\\" + upperFolderName;
    folders.push_back(path);
  }
  path += L"\\" + folderName;
  folders.push_back(path);
  path += L"\\" + shortcutName + L".lnk";
  SaveLink(targetPath, path, folders);
}

}  // namespace

void CreateStartMenuShortcut(const std::wstring& folderName, const std::wstring& targetPath,
                             const std::wstring& shortcutName) {
  CreateProgramsShortcut(std::wstring(), folderName, targetPath, shortcutName);
}

void CreateNestedStartMenuShortcut(const std::wstring& folderName,
                                   const std::wstring& targetPath,
                                   const std::wstring& shortcutName,
                                   const std::wstring& upperFolderName) {
  CreateProgramsShortcut(upperFolderName, folderName, targetPath, shortcutName);
}

void CreateDesktopShortcut(const std::wstring& targetPath, const std::wstring& shortcutName) {
  if (!IsSingleName(shortcutName)) return;
  std::wstring path;
  if (!SpecialFolder(CSIDL_DESKTOPDIRECTORY, path)) return;
  SaveLink(targetPath, path + L"\\" + shortcutName + L".lnk", {});
}

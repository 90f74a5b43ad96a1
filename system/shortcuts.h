// Shell shortcuts (.lnk) for the installed programs. A link carries only its target path. The
// operations report nothing: a failure means that no shortcut is written.
#pragma once

#include <string>
#include <vector>

#include "base/result.h"

// Where a shortcut goes: the .lnk file and the folders to create for it, outermost first.
struct ShortcutPlace {
  std::wstring linkPath;
  std::vector<std::wstring> folders;
};

// Programs\[upper\]folder\name.lnk in the all-users Start menu. Fails when a name is not one
// plain name (ERROR_INVALID_NAME: a separator, colon or dot name would put the link elsewhere)
// or the Start menu cannot be found (ERROR_PATH_NOT_FOUND).
Result StartMenuShortcutPlace(const std::wstring& folderName, const std::wstring& shortcutName,
                              const std::wstring& upperFolderName, ShortcutPlace& place);
// name.lnk on the desktop of the user who runs the setup, or with `allUsers` on the common
// desktop every user sees (a run as LocalSystem, whose own desktop nobody sees); fails as above.
Result DesktopShortcutPlace(const std::wstring& shortcutName, ShortcutPlace& place,
                            bool allUsers = false);
// Creates the place's folders and writes the link; a path the shell cannot open (MAX_PATH or
// longer) gets no link.
void CreateShortcut(const ShortcutPlace& place, const std::wstring& targetPath);

// The path the shortcut at `linkPath` points at; a failure (the shell's HRESULT) when it
// cannot be read.
Result ReadShortcutTarget(const std::wstring& linkPath, std::wstring& target);

// Programs\folder\name.lnk in the all-users Start menu, creating the folder.
void CreateStartMenuShortcut(const std::wstring& folderName, const std::wstring& targetPath,
                             const std::wstring& shortcutName);

// Programs\upper\folder\name.lnk in the all-users Start menu, or Programs\folder\name.lnk when
// the upper folder name is empty, creating the folders.
void CreateNestedStartMenuShortcut(const std::wstring& folderName, const std::wstring& targetPath,
                                   const std::wstring& shortcutName,
                                   const std::wstring& upperFolderName);

// name.lnk on the desktop of the user who runs the setup.
void CreateDesktopShortcut(const std::wstring& targetPath, const std::wstring& shortcutName);

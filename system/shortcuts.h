// Shell shortcuts (.lnk) for the installed programs. A link carries only its target path. The
// operations report nothing: a failure means that no shortcut is written.
#pragma once

#include <string>

// Programs\folder\name.lnk in the all-users Start menu, creating the folder.
void CreateStartMenuShortcut(const std::wstring& folderName, const std::wstring& targetPath,
                             const std::wstring& shortcutName);

// Programs\upper\folder\name.lnk in the all-users Start menu, or Programs\folder\name.lnk when
// the upper folder name is empty, creating the folders.
void CreateNestedStartMenuShortcut(const std::wstring& folderName,
                                   const std::wstring& targetPath,
                                   const std::wstring& shortcutName,
                                   const std::wstring& upperFolderName);

// name.lnk on the desktop of the user who runs the setup.
void CreateDesktopShortcut(const std::wstring& targetPath, const std::wstring& shortcutName);

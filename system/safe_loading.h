// Where the setup loads DLLs from. A setup usually runs elevated from a download folder, where
// anyone can leave a DLL named like a system one; every DLL it loads must come from the
// system folder.
//
// What the loader resolves before the program's code runs cannot be steered at run time: the
// import table of Setup.exe therefore names only Known DLLs (which the system always takes
// from its own folder, dependencies included) and COMCTL32, which the manifest binds to the
// side-by-side common controls before any folder is searched. Every other system DLL is loaded
// by LoadSystemLibrary.
#pragma once

#include <string>

#include "base/handles.h"

// The first thing the setup does: takes the program's folder and the current folder out of the
// search of every later load (SetDefaultDllDirectories with LOAD_LIBRARY_SEARCH_SYSTEM32, looked
// up by name since Windows 7 without KB2533623 lacks it), and the current folder out of the
// classic search order as well (SetDllDirectoryW with an empty text). Failures are traced.
enum class [[nodiscard]] DllSearch{
    kSystemFolderOnly = 0,
    kCurrentFolderOut = 1,  // SetDefaultDllDirectories is missing: only the current folder is out
    kFailed = 2,            // a call failed
};
DllSearch RestrictDllSearch();

// Loads `fileName` (a plain name such as L"version.dll") from the system folder by its full
// path, whatever the search order: on every Windows, with or without RestrictDllSearch. Its own
// dependencies are looked for in the system folder first. An empty owner (traced) when it
// cannot be loaded.
ModuleHandle LoadSystemLibrary(const std::wstring& fileName);

// A function of a loaded module, as the pointer type the caller names; null when missing.
template <typename Function>
Function ModuleFunction(const ModuleHandle& module, const char* name) {
  if (!module) return nullptr;
  // Through the generic function-pointer type, which GCC accepts as a cast source.
  return reinterpret_cast<Function>(
      reinterpret_cast<void (*)()>(GetProcAddress(module.Get(), name)));
}

#include "system/safe_loading.h"

#include <windows.h>

#include "base/trace.h"
#include "system/machine_facts.h"

namespace {

DllSearch SearchNotRestricted(DllSearch outcome, const wchar_t* what) {
  Trace(L"***** Restrict DLL search: %ls (error %lu) *****\n", what,
        static_cast<unsigned long>(GetLastError()));
  return outcome;
}

}  // namespace

DllSearch RestrictDllSearch() {
  DllSearch result = DllSearch::kSystemFolderOnly;
  using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
  const auto setDefaultDllDirectories =
      reinterpret_cast<SetDefaultDllDirectoriesFn>(reinterpret_cast<void (*)()>(
          GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories")));
  if (setDefaultDllDirectories == nullptr) {
    result =
        SearchNotRestricted(DllSearch::kCurrentFolderOut, L"SetDefaultDllDirectories is missing");
  } else if (!setDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32)) {
    result = SearchNotRestricted(DllSearch::kFailed, L"SetDefaultDllDirectories failed");
  }
  // Where the default search could not be set, this still keeps the current folder out of the
  // classic order.
  if (!SetDllDirectoryW(L"")) {
    result = SearchNotRestricted(DllSearch::kFailed, L"SetDllDirectoryW failed");
  }
  return result;
}

ModuleHandle LoadSystemLibrary(const std::wstring& fileName) {
  const std::wstring folder = SystemFolderPath();
  // A full path is never searched for. LOAD_WITH_ALTERED_SEARCH_PATH starts the search for the
  // DLL's own dependencies in its folder, the system folder, also where RestrictDllSearch could
  // not set the default search.
  ModuleHandle module;
  if (!folder.empty()) {
    module.Reset(
        LoadLibraryExW((folder + fileName).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
  }
  if (!module) {
    Trace(L"***** Load %ls from the system folder FAIL! (error %lu) *****\n", fileName.c_str(),
          static_cast<unsigned long>(GetLastError()));
  }
  return module;
}

#include "ui/folder_list.h"

#include <windows.h>
#include <shlwapi.h>

#include <algorithm>

#include "base/handles.h"
#include "base/trace.h"

namespace ui {
namespace {

std::wstring FullPath(const std::wstring& path) {
  const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return path;
  std::wstring full(needed, L'\0');
  const DWORD length = GetFullPathNameW(path.c_str(), needed, &full[0], nullptr);
  if (length == 0 || length >= needed) return path;
  full.resize(length);
  return full;
}

bool IsDotEntry(const wchar_t* name) {
  return lstrcmpW(name, L".") == 0 || lstrcmpW(name, L"..") == 0;
}

bool NameBefore(const std::wstring& left, const std::wstring& right) {
  return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, left.c_str(),
                        static_cast<int>(left.size()), right.c_str(),
                        static_cast<int>(right.size())) == CSTR_LESS_THAN;
}

std::vector<std::wstring> SubfolderNames(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found{};
  const std::wstring pattern = folder + (folder.back() == L'\\' ? L"*" : L"\\*");
  FindHandle search(FindFirstFileW(pattern.c_str(), &found));
  if (!search) {
    Trace(L"***** List Folder FAIL! (%lu) %ls *****\n", GetLastError(), folder.c_str());
    return names;
  }
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && !IsDotEntry(found.cFileName)) {
      names.emplace_back(found.cFileName);
    }
  } while (FindNextFileW(search.Get(), &found));
  std::stable_sort(names.begin(), names.end(), NameBefore);
  return names;
}

}  // namespace

FolderList ListFolderTree(const std::wstring& folder) {
  FolderList list;
  std::wstring full = FullPath(folder);
  if (full.empty()) return list;
  const wchar_t* afterRoot = PathSkipRootW(full.c_str());
  const size_t rootLength =
      afterRoot != nullptr ? static_cast<size_t>(afterRoot - full.c_str()) : 0;
  // The root keeps its backslash ("C:\"); every other entry goes without one.
  while (full.size() > rootLength && full.back() == L'\\') full.pop_back();

  std::wstring current = full.substr(0, rootLength);
  if (!current.empty()) list.paths.push_back(current);
  size_t start = rootLength;
  while (start < full.size()) {
    size_t end = full.find(L'\\', start);
    if (end == std::wstring::npos) end = full.size();
    if (end > start) {
      if (!current.empty() && current.back() != L'\\') current += L'\\';
      current += full.substr(start, end - start);
      list.paths.push_back(current);
    }
    start = end + 1;
  }
  list.firstSubfolder = list.paths.size();

  const std::wstring prefix = full.back() == L'\\' ? full : full + L'\\';
  for (const std::wstring& name : SubfolderNames(full)) list.paths.push_back(prefix + name);
  return list;
}

}  // namespace ui

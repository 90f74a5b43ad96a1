#include "system/paths.h"

#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

#include "base/handles.h"
#include "system/install_mgr.h"

namespace {

// CreateDirectoryW refuses classic paths of MAX_PATH - 12 characters and more (room for an 8.3
// file name), the other calls at MAX_PATH; one threshold for all keeps the rule simple.
constexpr size_t kClassicPathLimit = MAX_PATH - 12;

bool StartsWith(const std::wstring& text, const wchar_t* prefix) {
  return text.compare(0, std::wcslen(prefix), prefix) == 0;
}

}  // namespace

std::wstring ExtendedLengthPath(const std::wstring& path) {
  if (path.size() < kClassicPathLimit) return path;
  if (StartsWith(path, L"\\\\?\\") || StartsWith(path, L"\\\\.\\")) return path;

  // The prefix switches off the system's own normalisation (slashes, "." and ".."), so the path
  // is normalised here first.
  DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return path;
  std::wstring full(needed, L'\0');
  DWORD length = GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
  if (length == 0 || length >= needed) return path;
  full.resize(length);

  if (StartsWith(full, L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  if (full.size() >= 3 && full[1] == L':' && full[2] == L'\\') return L"\\\\?\\" + full;
  return path;
}

bool SamePath(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

bool PathStartsWith(const std::wstring& path, const std::wstring& prefix) {
  return path.size() >= prefix.size() &&
         CompareStringOrdinal(path.c_str(), static_cast<int>(prefix.size()), prefix.c_str(),
                              static_cast<int>(prefix.size()), TRUE) == CSTR_EQUAL;
}

bool PathExists(const std::wstring& path) {
  return GetFileAttributesW(ExtendedLengthPath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::vector<std::wstring> SubfolderNames(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found{};
  FindHandle search(FindFirstFileW(ExtendedLengthPath(folder + L"*").c_str(), &found));
  if (!search) return names;
  do {
    const std::wstring name = found.cFileName;
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 || name == L"." || name == L"..") {
      continue;
    }
    names.push_back(name);
  } while (FindNextFileW(search.Get(), &found));
  std::stable_sort(names.begin(), names.end(), [](const std::wstring& a, const std::wstring& b) {
    return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.c_str(),
                          static_cast<int>(a.size()), b.c_str(),
                          static_cast<int>(b.size())) == CSTR_LESS_THAN;
  });
  return names;
}

namespace {

// The attributes of the name itself, a link not followed: from the path, and from a handle
// opened on the link (Windows reports a link's own attributes on either; Wine only on the path).
DWORD OwnAttributes(const std::wstring& path) {
  const std::wstring longPath = ExtendedLengthPath(path);
  DWORD attributes = GetFileAttributesW(longPath.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return attributes;
  FileHandle handle(
      CreateFileW(longPath.c_str(), FILE_READ_ATTRIBUTES,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  BY_HANDLE_FILE_INFORMATION info{};
  if (handle && GetFileInformationByHandle(handle.Get(), &info)) {
    attributes |= info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT;
  }
  return attributes;
}

// Whether the whole path, opened without following a link at its end, resolves to another path:
// a link that no attribute shows leads elsewhere. Under Wine a Linux symbolic link to a file has
// no reparse-point attribute, and deleting it deletes the file it points at; the handle's final
// path names that file. On Windows the handle is the link's own, whose path is the same. Another
// spelling of the same path (a short 8.3 name) counts as elsewhere too: refusing it is safe.
bool ResolvesElsewhere(const std::wstring& path) {
  FileHandle handle(
      CreateFileW(ExtendedLengthPath(path).c_str(), 0,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!handle) return false;
  std::vector<wchar_t> buffer(32768);
  const DWORD length =
      GetFinalPathNameByHandleW(handle.Get(), buffer.data(), static_cast<DWORD>(buffer.size()),
                                FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (length == 0 || length >= buffer.size()) return false;
  std::wstring resolved(buffer.data(), length);
  if (StartsWith(resolved, L"\\\\?\\UNC\\")) {
    resolved = L"\\" + resolved.substr(7);
  } else if (StartsWith(resolved, L"\\\\?\\")) {
    resolved = resolved.substr(4);
  }
  const auto same = [](std::wstring a, std::wstring b) {
    while (a.size() > 3 && a.back() == L'\\') a.pop_back();
    while (b.size() > 3 && b.back() == L'\\') b.pop_back();
    return SamePath(a, b);
  };
  if (same(resolved, path)) return false;
  // A 32-bit program on 64-bit Windows with the redirection on: System32 is SysWOW64, where the
  // 32-bit setup's files of the system folder are (the update package, recorded in view 32).
  wchar_t system[MAX_PATH] = {};
  wchar_t wow64[MAX_PATH] = {};
  const UINT systemLength = GetSystemDirectoryW(system, MAX_PATH);
  const UINT wow64Length = GetSystemWow64DirectoryW(wow64, MAX_PATH);
  if (systemLength == 0 || systemLength >= MAX_PATH || wow64Length == 0 ||
      wow64Length >= MAX_PATH) {
    return true;
  }
  const std::wstring systemFolder = std::wstring(system, systemLength) + L"\\";
  if (!PathStartsWith(path, systemFolder)) return true;
  return !same(resolved,
               std::wstring(wow64, wow64Length) + L"\\" + path.substr(systemFolder.size()));
}

}  // namespace

PathLinks FindLinks(const std::wstring& path) {
  // The names after the root ("C:\" or "\\server\share\"), each checked as a prefix of the path.
  size_t next = path.compare(0, 2, L"\\\\") == 0 ? path.find(L'\\', path.find(L'\\', 2) + 1)
                                                 : path.find(L'\\');
  while (next != std::wstring::npos && next + 1 < path.size()) {
    const size_t end = path.find(L'\\', next + 1);
    const std::wstring prefix = path.substr(0, end);
    const DWORD attributes = OwnAttributes(prefix);
    if (attributes == INVALID_FILE_ATTRIBUTES) return PathLinks::kNone;
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      const bool last = end == std::wstring::npos || end + 1 >= path.size();
      return last ? PathLinks::kIsLink : PathLinks::kThrough;
    }
    next = end;
  }
  return ResolvesElsewhere(path) ? PathLinks::kThrough : PathLinks::kNone;
}

bool PassesNoLink(const std::wstring& path, bool redirectionOff) {
  INSTALL_MGR::FsRedirectionSwitch redirection =
      INSTALL_MGR::SwitchOffFsRedirection(redirectionOff);
  return FindLinks(path) != PathLinks::kThrough;
}

std::wstring ShellFolderPath(int csidl) {
  std::vector<wchar_t> path(MAX_PATH);  // SHGetFolderPathW writes at most MAX_PATH characters
  if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path.data()))) {
    return std::wstring();
  }
  std::wstring folder(path.data());
  if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
  return folder;
}

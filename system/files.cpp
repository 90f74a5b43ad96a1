// Folder creation, file copy and recursive folder copy. Paths are std::wstring throughout, and
// long ones reach the system with the extended-length prefix, so no path length overflows
// anything and trees deeper than MAX_PATH are copied like short ones.
#include "system/files.h"

#include <windows.h>

#include <atomic>
#include <cwchar>
#include <string>

#include "base/handles.h"
#include "base/trace.h"

namespace {

// CreateDirectoryW refuses classic paths of MAX_PATH - 12 characters and more (room for an 8.3
// file name), the other calls at MAX_PATH; one threshold for all keeps the rule simple.
constexpr size_t kClassicPathLimit = MAX_PATH - 12;

bool StartsWith(const std::wstring& text, const wchar_t* prefix) {
  return text.compare(0, std::wcslen(prefix), prefix) == 0;
}

bool EndsWithBackslash(const std::wstring& path) { return !path.empty() && path.back() == L'\\'; }

std::wstring WithBackslash(const std::wstring& path) {
  return EndsWithBackslash(path) ? path : path + L'\\';
}

// The last name of a path: the text after the last backslash, or, when that backslash ends the
// path, the text after the backslash before it together with the final backslash. False when
// the path has no such backslash.
bool LastName(const std::wstring& path, std::wstring& name) {
  size_t last = path.rfind(L'\\');
  if (last == std::wstring::npos) return false;
  if (last + 1 < path.size()) {
    name = path.substr(last + 1);
    return true;
  }
  if (last == 0) return false;
  size_t before = path.rfind(L'\\', last - 1);
  if (before == std::wstring::npos) return false;
  name = path.substr(before + 1);
  return true;
}

// Bounds the search for a free temporary name: names are unique per process and call, so only
// leftovers of earlier runs with the same process id can collide.
constexpr int kTemporaryNameTries = 64;

std::wstring FolderPart(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

// A short name, whatever the destination's name: a long file name plus a suffix could pass the
// length a single name may have.
std::wstring TemporaryName() {
  static std::atomic<unsigned long> counter{0};
  wchar_t name[48];
  swprintf(name, sizeof(name) / sizeof(name[0]), L"~setup-%lx-%lx.tmp",
           static_cast<unsigned long>(GetCurrentProcessId()), ++counter);
  return name;
}

void TraceCreateDirectory(const std::wstring& folder, BOOL created) {
  Trace(L"##### Create Directory = %ls\n", folder.c_str());
  if (!created) Trace(L"***** Create Directory FAIL! *****\n");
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

void CreateDirectoryPath(const std::wstring& path) {
  for (size_t slash = path.find(L'\\'); slash != std::wstring::npos;
       slash = path.find(L'\\', slash + 1)) {
    CreateDirectoryW(ExtendedLengthPath(path.substr(0, slash + 1)).c_str(), nullptr);
  }
}

void DeleteTemporaryFile(const wchar_t* path) noexcept {
  SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL);
  DeleteFileW(path);
}

ReplacementFile::ReplacementFile(const std::wstring& destination) : destination_(destination) {
  const std::wstring folder = FolderPart(destination);
  for (int attempt = 0; attempt < kTemporaryNameTries; ++attempt) {
    temporary_ = ExtendedLengthPath(folder + TemporaryName());
    file_.Reset(CreateFileW(temporary_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file_) {
      removal_.Reset(temporary_.c_str());
      return;
    }
    if (GetLastError() != ERROR_FILE_EXISTS) return;
  }
}

bool ReplacementFile::Commit() {
  if (!Created()) return false;
  if (file_) {
    // The rename may reach the disk before the data does; a power cut in between would leave
    // an empty file in the destination's place.
    if (!FlushFileBuffers(file_.Get())) return false;
    file_.Reset();
  }
  if (!MoveFileExW(temporary_.c_str(), ExtendedLengthPath(destination_).c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return false;
  }
  removal_.Release();
  return true;
}

BOOL CopyFileOverwrite(const std::wstring& source, const std::wstring& destination) {
  ReplacementFile replacement(destination);
  if (!replacement.Created()) return FALSE;
  replacement.CloseHandle();
  if (!CopyFileW(ExtendedLengthPath(source).c_str(), replacement.Path().c_str(), FALSE)) {
    return FALSE;
  }
  return replacement.Commit() ? TRUE : FALSE;
}

int CopyDirectory(const std::wstring& source, const std::wstring& destination,
                  const CopyObserver& before) {
  std::wstring sourceName;
  std::wstring destinationName;
  if (!LastName(source, sourceName) || !LastName(destination, destinationName)) return 0;

  std::wstring target =
      sourceName == destinationName ? destination : WithBackslash(destination) + sourceName;
  if (EndsWithBackslash(target)) target.pop_back();
  int result = 1;
  if (before && !before(target, true)) return 2;
  TraceCreateDirectory(target, CreateDirectoryW(ExtendedLengthPath(target).c_str(), nullptr));

  const std::wstring sourceFolder = WithBackslash(source);
  WIN32_FIND_DATAW entry{};
  FindHandle listing(
      FindFirstFileW(ExtendedLengthPath(sourceFolder + L"*").c_str(), &entry));
  if (!listing) return result;
  do {
    const std::wstring name = entry.cFileName;
    if (name == L"." || name == L"..") continue;
    const std::wstring from = sourceFolder + name;
    const std::wstring to = target + L'\\' + name;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      if (before && !before(to, true)) {
        result = 2;
        continue;
      }
      const std::wstring folder = ExtendedLengthPath(to);
      BOOL created = CreateDirectoryW(folder.c_str(), nullptr);
      SetFileAttributesW(folder.c_str(), FILE_ATTRIBUTE_NORMAL);
      TraceCreateDirectory(to, created);
      if (CopyDirectory(from, to, before) == 2) result = 2;
    } else {
      if (before && !before(to, false)) {
        result = 2;
        continue;
      }
      if (!CopyFileOverwrite(from, to)) result = 2;
      SetFileAttributesW(ExtendedLengthPath(to).c_str(), FILE_ATTRIBUTE_NORMAL);
    }
  } while (FindNextFileW(listing.Get(), &entry));
  return result;
}

// Folder creation, file copy and recursive folder copy. Paths are std::wstring throughout, and
// long ones reach the system with the extended-length prefix, so no path length overflows
// anything and trees deeper than MAX_PATH are copied like short ones.
#include "system/files.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <algorithm>
#include <atomic>
#include <cwchar>
#include <string>

#include "base/handles.h"
#include "base/trace.h"

namespace {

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

int WriteFailed(int code, const std::wstring& path) {
  static constexpr const wchar_t* kStages[] = {L"", L"open", L"write", L"replace"};
  Trace(L"***** Write %ls: %ls FAIL! (error %lu) *****\n", path.c_str(), kStages[code],
        static_cast<unsigned long>(GetLastError()));
  return code;
}

// Whether the destination can be written as before: absent, or open for writing. Checked
// first, so that a locked file costs no temporary copy of the payload.
bool DestinationWritable(const std::wstring& path) {
  FileHandle existing(CreateFileW(path.c_str(), GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  return existing.Valid() || GetLastError() == ERROR_FILE_NOT_FOUND;
}

// A folder that is there already is no failure: a re-install copies over its own tree.
void TraceCreateDirectory(const std::wstring& folder, BOOL created, DWORD error) {
  if (!created && error == ERROR_ALREADY_EXISTS) {
    Trace(L"##### Directory exists = %ls\n", folder.c_str());
    return;
  }
  Trace(L"##### Create Directory = %ls\n", folder.c_str());
  if (!created) Trace(L"***** Create Directory FAIL! *****\n");
}

}  // namespace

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

ReplacementFile::ReplacementFile(const std::wstring& destination,
                                 const TemporaryObserver& beforeTemporary)
    : destination_(destination) {
  const std::wstring folder = FolderPart(destination);
  for (int attempt = 0; attempt < kTemporaryNameTries; ++attempt) {
    const std::wstring name = folder + TemporaryName();
    if (beforeTemporary && !beforeTemporary(name)) return;
    temporary_ = ExtendedLengthPath(name);
    file_.Reset(CreateFileW(temporary_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file_) {
      removal_.Reset(temporary_.c_str());
      Trace(L"##### Temporary file = %ls\n", name.c_str());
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

BOOL CopyFileOverwrite(const std::wstring& source, const std::wstring& destination,
                       const TemporaryObserver& beforeTemporary) {
  ReplacementFile replacement(destination, beforeTemporary);
  if (!replacement.Created()) return FALSE;
  replacement.CloseHandle();
  if (!CopyFileW(ExtendedLengthPath(source).c_str(), replacement.Path().c_str(), FALSE)) {
    return FALSE;
  }
  return replacement.Commit() ? TRUE : FALSE;
}

bool CopyAside(const std::wstring& path, const std::wstring& asidePath) {
  const std::wstring part = ExtendedLengthPath(asidePath + kCopyAsidePartSuffix);
  if (!CopyFileW(ExtendedLengthPath(path).c_str(), part.c_str(), FALSE)) {
    const DWORD error = GetLastError();
    DeleteTemporaryFile(part.c_str());
    SetLastError(error);
    return false;
  }
  if (!MoveFileExW(part.c_str(), ExtendedLengthPath(asidePath).c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const DWORD error = GetLastError();
    DeleteTemporaryFile(part.c_str());
    SetLastError(error);
    return false;
  }
  return true;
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
  if (before && !before(target, CopyItem::kFolder)) return 2;
  const BOOL made = CreateDirectoryW(ExtendedLengthPath(target).c_str(), nullptr);
  const DWORD error = GetLastError();
  SetFileAttributesW(ExtendedLengthPath(target).c_str(), FILE_ATTRIBUTE_NORMAL);
  TraceCreateDirectory(target, made, error);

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
      // The names agree, so the call copies into the folder, which it makes (and traces) itself.
      if (CopyDirectory(from, to, before) == 2) result = 2;
    } else {
      if (before && !before(to, CopyItem::kFile)) {
        result = 2;
        continue;
      }
      const TemporaryObserver temporary =
          before ? TemporaryObserver([&before](const std::wstring& path) {
            return before(path, CopyItem::kTemporary);
          })
                 : TemporaryObserver();
      if (!CopyFileOverwrite(from, to, temporary)) result = 2;
      SetFileAttributesW(ExtendedLengthPath(to).c_str(), FILE_ATTRIBUTE_NORMAL);
    }
  } while (FindNextFileW(listing.Get(), &entry));
  return result;
}

int WriteBufferToFile(const std::wstring& path, const void* bytes, size_t size,
                      const TemporaryObserver& beforeTemporary) {
  if (!DestinationWritable(ExtendedLengthPath(path))) return WriteFailed(1, path);
  ReplacementFile file(path, beforeTemporary);
  if (!file.Created()) return WriteFailed(1, path);
  // WriteFile takes at most a DWORD per call.
  const auto* next = static_cast<const BYTE*>(bytes);
  size_t left = size;
  while (left > 0) {
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(left, 0x40000000));
    DWORD written = 0;
    if (!WriteFile(file.Handle(), next, chunk, &written, nullptr) || written == 0) {
      return WriteFailed(2, path);
    }
    next += written;
    left -= written;
  }
  if (!file.Commit()) return WriteFailed(3, path);
  return 0;
}

bool MakeProtectedFolder(const std::wstring& folder) {
  if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
    Trace(L"***** Create Directory %ls FAIL!, %lu *****\n", folder.c_str(), GetLastError());
    return false;
  }
  if (FindLinks(folder) != PathLinks::kNone) {
    Trace(L"***** %ls is a link: not used *****\n", folder.c_str());
    return false;
  }
  // Owner Administrators; the list not inherited from above, inherited by what is made inside.
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(
          L"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FRFX;;;BU)", SDDL_REVISION_1,
          &descriptor, nullptr)) {
    Trace(L"***** Access list FAIL!, %lu *****\n", GetLastError());
    return false;
  }
  const LocalMemory owned(descriptor);
  PSID owner = nullptr;
  PACL access = nullptr;
  BOOL defaulted = FALSE;
  BOOL present = FALSE;
  GetSecurityDescriptorOwner(descriptor, &owner, &defaulted);
  GetSecurityDescriptorDacl(descriptor, &present, &access, &defaulted);
  std::wstring name = folder;
  const DWORD set = SetNamedSecurityInfoW(
      name.data(), SE_FILE_OBJECT,
      OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
      owner, nullptr, access, nullptr);
  if (set != ERROR_SUCCESS) {
    Trace(L"***** Protect %ls FAIL!, %lu *****\n", folder.c_str(), set);
    return false;
  }
  return true;
}

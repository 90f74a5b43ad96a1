#include "uninstall/copy_folder.h"

#include <windows.h>
#include <bcrypt.h>
#include <sddl.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/hex.h"
#include "install/transaction/run_journal.h"
#include "system/files.h"
#include "system/paths.h"
#include "system/safe_loading.h"

namespace {

// Owner Administrators; SYSTEM and Administrators full control, inherited by the copy inside;
// nothing inherited from above.
constexpr const wchar_t* kAdministratorsOnly = L"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";
// A random name is taken only by someone who plants folders; a few new draws, then give up.
constexpr int kNameAttempts = 8;
constexpr size_t kRandomBytes = 16;

// The system's random numbers through CNG, loaded from the system folder by its full path (a
// static import of RtlGenRandom would be a forwarder to CRYPTBASE.dll, resolved before the
// program's first line).
bool RandomBytes(unsigned char* bytes, ULONG size) {
  using GenRandomFn = NTSTATUS(WINAPI*)(BCRYPT_ALG_HANDLE, PUCHAR, ULONG, ULONG);
  const ModuleHandle cng = LoadSystemLibrary(L"bcrypt.dll");
  const auto genRandom = ModuleFunction<GenRandomFn>(cng, "BCryptGenRandom");
  return genRandom != nullptr &&
         genRandom(nullptr, bytes, size, BCRYPT_USE_SYSTEM_PREFERRED_RNG) >= 0;
}

std::wstring RandomName() {
  unsigned char bytes[kRandomBytes] = {};
  if (!RandomBytes(bytes, sizeof(bytes))) return std::wstring();
  return kCopyFolderPrefix + hex::Lower<std::wstring>(bytes, sizeof(bytes));
}

// A plain folder: there, a folder, and no link anywhere on its path.
bool IsPlainFolder(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
         FindLinks(path) == PathLinks::kNone;
}

std::wstring WithoutSlash(const std::wstring& folder) {
  return !folder.empty() && folder.back() == L'\\' ? folder.substr(0, folder.size() - 1) : folder;
}

}  // namespace

bool RunsElevated() {
  KernelHandle token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.Receive())) return false;
  TOKEN_ELEVATION elevation{};
  DWORD size = 0;
  return GetTokenInformation(token.Get(), TokenElevation, &elevation, sizeof(elevation), &size) &&
         elevation.TokenIsElevated != 0;
}

std::vector<CopyFolderPlace> CopyFolderPlaces(bool elevated) {
  std::vector<CopyFolderPlace> places;
  if (!elevated) {
    std::vector<wchar_t> buffer(MAX_PATH + 1);
    const DWORD length = GetTempPathW(static_cast<DWORD>(buffer.size()), buffer.data());
    if (length != 0 && length < buffer.size()) {
      places.push_back({std::wstring(buffer.data(), length), false});
    }
    return places;
  }
  std::vector<wchar_t> windows(MAX_PATH + 1);
  const UINT length = GetSystemWindowsDirectoryW(windows.data(), static_cast<UINT>(windows.size()));
  if (length != 0 && length < windows.size()) {
    const std::wstring systemTemp =
        WithoutSlash(std::wstring(windows.data(), length)) + L"\\SystemTemp";
    if (IsPlainFolder(systemTemp)) places.push_back({systemTemp + L"\\", true});
  }
  const std::wstring records = install::RecordsFolder();
  if (!records.empty() && MakeProtectedFolder(WithoutSlash(records)).Succeeded()) {
    places.push_back({records, true});
  }
  return places;
}

std::wstring CopyFolderOf(const std::wstring& programPath) {
  const size_t slash = programPath.find_last_of(L'\\');
  if (slash == std::wstring::npos || slash == 0) return std::wstring();
  const std::wstring folder = programPath.substr(0, slash);
  const size_t nameStart = folder.find_last_of(L'\\') + 1;
  const std::wstring prefix = kCopyFolderPrefix;
  return SamePath(folder.substr(nameStart, prefix.size()), prefix) ? folder : std::wstring();
}

bool CopyFolder::Create(const CopyFolderPlace& place) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (place.protect &&
      !ConvertStringSecurityDescriptorToSecurityDescriptorW(kAdministratorsOnly, SDDL_REVISION_1,
                                                            &descriptor, nullptr)) {
    return false;
  }
  const LocalMemory ownedDescriptor(descriptor);
  SECURITY_ATTRIBUTES security{};
  security.nLength = sizeof(security);
  security.lpSecurityDescriptor = descriptor;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::wstring name = RandomName();
    if (name.empty()) return false;
    const std::wstring path = place.parent + name;
    // Never an existing folder: whoever made it first may have put anything in it.
    if (!CreateDirectoryW(path.c_str(), place.protect ? &security : nullptr)) {
      if (GetLastError() == ERROR_ALREADY_EXISTS) continue;
      return false;
    }
    // Held without delete sharing: the folder cannot be renamed, removed or replaced by a link
    // until the copy has started from it.
    folder_.Reset(CreateFileW(path.c_str(), FILE_LIST_DIRECTORY | SYNCHRONIZE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    BY_HANDLE_FILE_INFORMATION information{};
    if (!folder_ || !GetFileInformationByHandle(folder_.Get(), &information) ||
        (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
        (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      folder_.Reset();
      SetLastError(ERROR_ACCESS_DENIED);
      return false;
    }
    path_ = path + L"\\";
    return true;
  }
  SetLastError(ERROR_ALREADY_EXISTS);
  return false;
}

bool CopyFolder::PlaceProgram(const std::vector<char>& bytes) {
  const std::wstring path = ProgramPath();
  {
    const FileHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    DWORD written = 0;
    if (!WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
        written != bytes.size() || !FlushFileBuffers(file.Get())) {
      return false;
    }
  }
  // Read sharing only: the copy can be started (the loader opens it for reading and execution)
  // but nobody can open it to write, rename or delete it while it is held.
  program_.Reset(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!program_) return false;
  std::vector<char> held(bytes.size() + 1);
  DWORD read = 0;
  if (!ReadFile(program_.Get(), held.data(), static_cast<DWORD>(held.size()), &read, nullptr) ||
      read != bytes.size() || std::memcmp(held.data(), bytes.data(), bytes.size()) != 0) {
    program_.Reset();
    SetLastError(ERROR_FILE_CORRUPT);
    return false;
  }
  return true;
}

bool ReadWholeFile(const std::wstring& path, std::vector<char>& bytes) {
  const FileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  LARGE_INTEGER size{};
  // A program of the uninstaller's size; anything near 4 GB is not one.
  if (!file || !GetFileSizeEx(file.Get(), &size) || size.QuadPart <= 0 ||
      size.QuadPart >= 0x40000000) {
    return false;
  }
  bytes.resize(static_cast<size_t>(size.QuadPart));
  DWORD read = 0;
  return ReadFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) &&
         read == bytes.size();
}

// The install journal's file read from the disk: apart from the parser, so that the parser builds
// without Windows (the fuzz target, tests/fuzz).
#include <windows.h>

#include <string>

#include "base/handles.h"
#include "install/journal/journal_file.h"
#include "system/paths.h"

namespace journal {

namespace {

// A journal is a few hundred lines; a file near this size is not one.
constexpr LONGLONG kLargestJournalBytes = 16 << 20;

}  // namespace

FileState ReadJournalFile(const std::wstring& path, std::string& bytes) {
  FileHandle file(CreateFileW(ExtendedLengthPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? FileState::kMissing
                                                                          : FileState::kUnreadable;
  }
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.Get(), &size) || size.QuadPart > kLargestJournalBytes) {
    return FileState::kUnreadable;
  }
  bytes.assign(static_cast<size_t>(size.QuadPart), '\0');
  DWORD read = 0;
  if (!bytes.empty() &&
      (!ReadFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) ||
       read != bytes.size())) {
    return FileState::kUnreadable;
  }
  return FileState::kRead;
}

}  // namespace journal

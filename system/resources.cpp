// Payload resources: found, loaded and locked in the program's own module, then written out.
#include "system/resources.h"

#include <windows.h>

#include <algorithm>
#include <string>

#include "base/handles.h"
#include "base/trace.h"
#include "system/files.h"

namespace {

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

}  // namespace

const void* LoadPayloadResource(WORD id, const std::wstring& typeName, DWORD* size) {
  HMODULE self = GetModuleHandleW(nullptr);
  HRSRC found = FindResourceW(self, MAKEINTRESOURCEW(id), typeName.c_str());
  if (!found) return nullptr;
  DWORD bytes = SizeofResource(self, found);
  if (bytes == 0) return nullptr;
  HGLOBAL loaded = LoadResource(self, found);
  if (!loaded) return nullptr;
  const void* data = LockResource(loaded);
  if (!data) return nullptr;
  if (size) *size = bytes;
  return data;
}

int WriteBufferToFile(const std::wstring& path, const void* bytes, size_t size) {
  if (!DestinationWritable(ExtendedLengthPath(path))) return WriteFailed(1, path);
  ReplacementFile file(path);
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

// Payload resources: found, loaded and locked in the program's own module, then written out.
#include "system/resources.h"

#include <windows.h>

#include <algorithm>
#include <string>

#include "system/files.h"
#include "system/handles.h"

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
  FileHandle file(CreateFileW(ExtendedLengthPath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return 1;
  // WriteFile takes at most a DWORD per call.
  const auto* next = static_cast<const BYTE*>(bytes);
  size_t left = size;
  while (left > 0) {
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(left, 0x40000000));
    DWORD written = 0;
    if (!WriteFile(file.Get(), next, chunk, &written, nullptr) || written == 0) return 2;
    next += written;
    left -= written;
  }
  return 0;
}

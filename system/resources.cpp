// Payload resources: found, loaded and locked in the program's own module.
#include "system/resources.h"

#include <windows.h>

#include <string>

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

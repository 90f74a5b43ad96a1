// Payload resources of the setup program's own module and their writing to files.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

// The bytes of the custom resource `id` of type `typeName` (matched without regard to case) in
// the program's own module, or nullptr when it is missing, empty or cannot be loaded. `size`
// is written only on success. The memory belongs to the program image and is never freed.
const void* LoadPayloadResource(WORD id, const std::wstring& typeName, DWORD* size);

// Creates or truncates the file and writes the bytes. 0 written, 1 the file could not be
// opened, 2 fewer bytes were written than given (the partial file stays). Attributes are not
// touched.
int WriteBufferToFile(const std::wstring& path, const void* bytes, size_t size);

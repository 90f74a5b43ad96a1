// Payload resources of the setup program's own module (system/files.h writes them out).
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

// The bytes of the custom resource `id` of type `typeName` (matched without regard to case) in
// the program's own module, or nullptr when it is missing, empty or cannot be loaded. `size`
// is written only on success. The memory belongs to the program image and is never freed.
const void* LoadPayloadResource(WORD id, const std::wstring& typeName, DWORD* size);

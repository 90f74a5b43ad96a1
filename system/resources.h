// Payload resources of the setup program's own module and their writing to files.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

// The bytes of the custom resource `id` of type `typeName` (matched without regard to case) in
// the program's own module, or nullptr when it is missing, empty or cannot be loaded. `size`
// is written only on success. The memory belongs to the program image and is never freed.
const void* LoadPayloadResource(WORD id, const std::wstring& typeName, DWORD* size);

// Writes the bytes as the file's whole content. An existing file is never emptied or half
// written: the bytes go to a temporary file in the same folder, which then replaces the file in
// one rename (see ReplacementFile in system/files.h). Results, each traced with the system's
// error code:
//   0 written;
//   1 the file could not be opened for writing (held open without write sharing, a folder of
//     that name, no access, a missing folder): nothing was written;
//   2 fewer bytes were written than given (a full disk, for instance): the old file as it was;
//   3 the written file could not take the old file's place (held open without delete sharing,
//     read-only on Windows): the old file as it was.
// After 1, 2 and 3 no temporary file is left. The new file has normal attributes; the old
// file's attributes are not carried over.
int WriteBufferToFile(const std::wstring& path, const void* bytes, size_t size);

// Writing a payload resource of the setup program to a file, and the failures of the steps
// that do: each kind traces its one line and gives back the step's code for it. Every payload
// the setup installs is written here, so a check of its bytes before they are written goes
// here too.
#pragma once

#include <windows.h>

#include <string>

#include "install/recorder.h"

namespace install {

// The codes a step returns for its payload: the resource is missing or empty, or the file
// could not be written.
struct PayloadCodes {
  DWORD missing;
  DWORD notWritten;
};

// Writes the resource `id` of type `typeName` to `path` through the recorder (`native` as for
// Recorder::WriteFile). 0, or one of `codes`.
DWORD WritePayload(Recorder& recorder, WORD id, const wchar_t* typeName, const std::wstring& path,
                   const PayloadCodes& codes, bool native);

}  // namespace install

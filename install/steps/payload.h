// Writing a payload resource of the setup program to a file, and the failures of the steps
// that do: each kind traces its one line and gives back the step's code for it. Every payload
// the setup installs is written here: the resource is a cabinet of the file, unpacked as it is
// written, and what it unpacks to is checked against the SHA-256 the build recorded before the
// file takes its name (install/distribution/integrity.h).
#pragma once

#include <windows.h>

#include <string>

#include "install/distribution/integrity.h"
#include "install/transaction/recorder.h"
#include "system/machine_facts.h"

namespace install {

// The detail code of a step whose payload's bytes are not the ones the build recorded: the
// distribution is damaged (exit code 1620), whichever step found it.
constexpr DWORD kPayloadDamaged = 0x80000F01;

// The codes a step returns for its payload: the resource is missing or empty, or the file
// could not be written.
struct PayloadCodes {
  DWORD missing;
  DWORD notWritten;
};

// The x64 driver and service, written into the real system folder with redirection off: the
// 32-bit setup on 64-bit Windows, and the 64-bit build of the tests, which takes its paths.
inline bool TakesX64Payloads(const MachineFacts& machine) { return machine.IsWow64 != 0; }

// Unpacks the resource `id` of type `typeName` to `path` through the recorder (`native` as for
// Recorder::WriteFile); the file takes its name once `check` has found what it unpacked to to be
// the recorded file. 0, one of `codes` (also when the system's decoder cannot be loaded), or
// kPayloadDamaged (the cabinet does not unpack, or to other bytes: the old file stays).
DWORD WritePayload(Recorder& recorder, PayloadCheck& check, WORD id, const wchar_t* typeName,
                   const std::wstring& path, const PayloadCodes& codes, bool native);

}  // namespace install

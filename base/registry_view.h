// Which registry view each key of the setup lives in. The setup is a 32-bit program: its own
// keys under HKEY_LOCAL_MACHINE\SOFTWARE are the ones a 32-bit process sees there, which on
// 64-bit Windows is the WOW64 branch. Naming the view explicitly keeps that true for a 64-bit
// build of the same code; on 32-bit Windows the flags are ignored.
#pragma once

#include <windows.h>

// HKLM\SOFTWARE keys of the setup: the software values, Run, uninstall, device-ID groups.
constexpr REGSAM kSetupSoftwareView = KEY_WOW64_32KEY;
// Windows' own servicing data, read as 64-bit Windows keeps it.
constexpr REGSAM kNativeView = KEY_WOW64_64KEY;

// The WOW64 redirection switch.
#include "system/install_mgr.h"

#include <windows.h>

#include <string>

namespace INSTALL_MGR {

namespace {

// The redirection pair is missing before Windows XP x64 and Server 2003 SP1; looking it up at
// every call keeps the program loadable there.
FARPROC Kernel32Export(const char* name) {
  HMODULE kernel32 = GetModuleHandleW(L"kernel32");
  return kernel32 ? GetProcAddress(kernel32, name) : nullptr;
}

// Through the generic function-pointer type, which GCC accepts as a cast source.
template <typename Function>
Function AsFunction(FARPROC proc) {
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(proc));
}

}  // namespace

Result DisableFsRedirection(PVOID* savedState) {
  using DisableFn = BOOL(WINAPI*)(PVOID*);
  FARPROC proc = Kernel32Export("Wow64DisableWow64FsRedirection");
  if (proc == nullptr) return Result::Failure(ERROR_PROC_NOT_FOUND);
  return AsFunction<DisableFn>(proc)(savedState) ? Result::Success() : Result::LastError();
}

Result RevertFsRedirection(PVOID savedState) {
  using RevertFn = BOOL(WINAPI*)(PVOID);
  FARPROC proc = Kernel32Export("Wow64RevertWow64FsRedirection");
  if (proc == nullptr) return Result::Failure(ERROR_PROC_NOT_FOUND);
  return AsFunction<RevertFn>(proc)(savedState) ? Result::Success() : Result::LastError();
}

FsRedirectionSwitch SwitchOffFsRedirection(bool wow64) {
  if (!wow64) return FsRedirectionSwitch();
  FsRedirectionState state;
  if (DisableFsRedirection(&state.saved).Failed()) return FsRedirectionSwitch();
  state.switchedOff = true;
  return FsRedirectionSwitch(state);
}

}  // namespace INSTALL_MGR

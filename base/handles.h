// Owners for the system resources the setup and its payload programs hold, one line each on the
// one UniqueOwner template: the value type, its close function and, where it is not a null
// pointer, what "none" is.
#pragma once

#include <windows.h>
#include <objbase.h>
#include <setupapi.h>
#include <wincrypt.h>

#include "base/unique_owner.h"

// Handles for which both null and INVALID_HANDLE_VALUE mean "none": system calls report failure
// with either, depending on the call. `kEmpty` is the one an empty owner holds.
enum class NoHandle { kNull, kInvalid };
template <typename T, auto CloseFn, NoHandle kEmpty = NoHandle::kNull>
struct HandleTraits {
  using Value = T;
  static Value Empty() noexcept {
    return kEmpty == NoHandle::kNull ? Value{} : reinterpret_cast<Value>(INVALID_HANDLE_VALUE);
  }
  static bool IsValid(Value v) noexcept {
    return v != Value{} && v != reinterpret_cast<Value>(INVALID_HANDLE_VALUE);
  }
  static void Close(Value v) noexcept { CloseFn(v); }
};

inline void ReleaseCryptContext(HCRYPTPROV provider) noexcept { CryptReleaseContext(provider, 0); }
template <typename Interface>
void ReleaseInterface(Interface* pointer) noexcept {
  pointer->Release();
}
// The value is whether this thread's COM initialisation succeeded (S_OK or S_FALSE); only then is
// it balanced. RPC_E_CHANGED_MODE leaves nothing to release.
inline void LeaveComApartment(bool) noexcept { CoUninitialize(); }

using KernelHandle = UniqueOwner<HandleTraits<HANDLE, &CloseHandle>>;  // processes, threads, events
using FileHandle = UniqueOwner<HandleTraits<HANDLE, &CloseHandle, NoHandle::kInvalid>>;
using FindHandle = UniqueOwner<HandleTraits<HANDLE, &FindClose, NoHandle::kInvalid>>;
using DeviceInfoSet =
    UniqueOwner<HandleTraits<HDEVINFO, &SetupDiDestroyDeviceInfoList, NoHandle::kInvalid>>;
using RegKey = UniqueOwner<NullEmptyTraits<HKEY, &RegCloseKey>>;
using ServiceHandle = UniqueOwner<NullEmptyTraits<SC_HANDLE, &CloseServiceHandle>>;
using ModuleHandle = UniqueOwner<NullEmptyTraits<HMODULE, &FreeLibrary>>;
// Memory that a system call allocated for its caller with LocalAlloc.
using LocalMemory = UniqueOwner<NullEmptyTraits<HLOCAL, &LocalFree>>;
using CryptProvider = UniqueOwner<NullEmptyTraits<HCRYPTPROV, &ReleaseCryptContext>>;
using CryptKey = UniqueOwner<NullEmptyTraits<HCRYPTKEY, &CryptDestroyKey>>;
template <typename Interface>
using ComPtr = UniqueOwner<NullEmptyTraits<Interface*, &ReleaseInterface<Interface>>>;
using ComApartment = UniqueOwner<NullEmptyTraits<bool, &LeaveComApartment>>;

inline ComApartment InitializeComApartment() noexcept {
  return ComApartment(SUCCEEDED(CoInitialize(nullptr)));
}

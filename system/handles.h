// Owners for the system resources the setup holds, all on the one UniqueOwner template.
#pragma once

#include <windows.h>
#include <objbase.h>
#include <setupapi.h>
#include <wincrypt.h>

#include "base/unique_owner.h"

namespace handle_traits {

// Empty is the value of an owner that holds nothing, IsValid decides whether there is something to
// release, and Close releases it. IsValid also refuses INVALID_HANDLE_VALUE, which has the same
// bits as the pseudo-handle of GetCurrentProcess, so neither reaches CloseHandle.
struct Kernel {  // handles whose "none" is a null pointer: processes, threads, events
  using Value = HANDLE;
  static Value Empty() noexcept { return nullptr; }
  static bool IsValid(Value v) noexcept { return v != nullptr && v != INVALID_HANDLE_VALUE; }
  static void Close(Value v) noexcept { CloseHandle(v); }
};

// Accepts the same values as Kernel and differs only in Empty, so an empty owner reads as a failed
// CreateFileW.
struct File {  // CreateFileW reports failure as INVALID_HANDLE_VALUE
  using Value = HANDLE;
  static Value Empty() noexcept { return INVALID_HANDLE_VALUE; }
  static bool IsValid(Value v) noexcept { return v != INVALID_HANDLE_VALUE && v != nullptr; }
  static void Close(Value v) noexcept { CloseHandle(v); }
};

// Search handles from FindFirstFileW need FindClose; CloseHandle is the wrong call for them, hence
// a type apart from File.
struct Find {
  using Value = HANDLE;
  static Value Empty() noexcept { return INVALID_HANDLE_VALUE; }
  static bool IsValid(Value v) noexcept { return v != INVALID_HANDLE_VALUE && v != nullptr; }
  static void Close(Value v) noexcept { FindClose(v); }
};

struct RegKey {
  using Value = HKEY;
  static Value Empty() noexcept { return nullptr; }
  static bool IsValid(Value v) noexcept { return v != nullptr; }
  static void Close(Value v) noexcept { RegCloseKey(v); }
};

// The service manager and a single service both come as SC_HANDLE and close the same way, so one
// owner type serves both.
struct Service {
  using Value = SC_HANDLE;
  static Value Empty() noexcept { return nullptr; }
  static bool IsValid(Value v) noexcept { return v != nullptr; }
  static void Close(Value v) noexcept { CloseServiceHandle(v); }
};

// SetupDiGetClassDevsW fails with INVALID_HANDLE_VALUE, not null. Destroying the set ends the use
// of each SP_DEVINFO_DATA taken from it, so the owner must outlive them.
struct DeviceInfoSet {
  using Value = HDEVINFO;
  static Value Empty() noexcept { return INVALID_HANDLE_VALUE; }
  static bool IsValid(Value v) noexcept { return v != INVALID_HANDLE_VALUE && v != nullptr; }
  static void Close(Value v) noexcept { SetupDiDestroyDeviceInfoList(v); }
};

// For modules from LoadLibrary, whose reference FreeLibrary gives back. GetModuleHandleW adds no
// reference, so its result must not be owned here.
struct Module {
  using Value = HMODULE;
  static Value Empty() noexcept { return nullptr; }
  static bool IsValid(Value v) noexcept { return v != nullptr; }
  static void Close(Value v) noexcept { FreeLibrary(v); }
};

struct LocalMemory {  // memory that a system call allocated for its caller with LocalAlloc
  using Value = HLOCAL;
  static Value Empty() noexcept { return nullptr; }
  static bool IsValid(Value v) noexcept { return v != nullptr; }
  static void Close(Value v) noexcept { LocalFree(v); }
};

// HCRYPTPROV is an integer rather than a pointer, so none is 0.
struct CryptProvider {
  using Value = HCRYPTPROV;
  static Value Empty() noexcept { return 0; }
  static bool IsValid(Value v) noexcept { return v != 0; }
  static void Close(Value v) noexcept { CryptReleaseContext(v, 0); }
};

// A key belongs to its provider and must be destroyed first: declare the CryptKey after the
// CryptProvider, since destruction runs in reverse order.
struct CryptKey {
  using Value = HCRYPTKEY;
  static Value Empty() noexcept { return 0; }
  static bool IsValid(Value v) noexcept { return v != 0; }
  static void Close(Value v) noexcept { CryptDestroyKey(v); }
};

// Close gives back one reference and nothing here calls AddRef, so the pointer handed in must
// carry a reference of its own.
template <typename Interface>
struct Com {
  using Value = Interface*;
  static Value Empty() noexcept { return nullptr; }
  static bool IsValid(Value v) noexcept { return v != nullptr; }
  static void Close(Value v) noexcept { v->Release(); }
};

// Holds whether this thread's COM initialisation succeeded (S_OK or S_FALSE); only then is it
// balanced by CoUninitialize. RPC_E_CHANGED_MODE leaves nothing to release.
struct ComApartment {
  using Value = bool;
  static Value Empty() noexcept { return false; }
  static bool IsValid(Value v) noexcept { return v; }
  // CoUninitialize acts on the calling thread, so the owner must end on the thread that
  // initialised COM, and after the interface pointers used there are released.
  static void Close(Value) noexcept { CoUninitialize(); }
};

}  // namespace handle_traits

using KernelHandle = UniqueOwner<handle_traits::Kernel>;
using FileHandle = UniqueOwner<handle_traits::File>;
using FindHandle = UniqueOwner<handle_traits::Find>;
using RegKey = UniqueOwner<handle_traits::RegKey>;
using ServiceHandle = UniqueOwner<handle_traits::Service>;
using DeviceInfoSet = UniqueOwner<handle_traits::DeviceInfoSet>;
using ModuleHandle = UniqueOwner<handle_traits::Module>;
using LocalMemory = UniqueOwner<handle_traits::LocalMemory>;
using CryptProvider = UniqueOwner<handle_traits::CryptProvider>;
using CryptKey = UniqueOwner<handle_traits::CryptKey>;
template <typename Interface>
using ComPtr = UniqueOwner<handle_traits::Com<Interface>>;
using ComApartment = UniqueOwner<handle_traits::ComApartment>;

// Keep the returned owner for as long as COM is needed: a discarded result would uninitialise COM
// at once.
inline ComApartment InitializeComApartment() noexcept {
  return ComApartment(SUCCEEDED(CoInitialize(nullptr)));
}

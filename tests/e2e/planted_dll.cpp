// A DLL planted beside Setup.exe under the name of a system DLL (version.dll, comctl32.dll,
// bcrypt.dll), as a download folder can hold one. Loaded, it leaves "<its path>.loaded"; each of
// its functions fails and, called from the program's own code, leaves "<its path>.called". (Calls
// from other DLLs leave nothing: Wine's own user32.dll and setupapi.dll import VERSION.dll.) It
// exports what the setup would take from the real DLL, so that a static import would bind to it
// and the process would run on with the marks left.
#include <windows.h>
#include <bcrypt.h>

#include <string>
#include <vector>

#include "base/handles.h"

namespace {

HMODULE planted = nullptr;
// STATUS_NOT_SUPPORTED, the answer of each CNG function here: no digest can be made through it.
constexpr NTSTATUS kNotSupported = static_cast<NTSTATUS>(0xC00000BB);

void LeaveMark(const wchar_t* suffix) {
  std::vector<wchar_t> path(32768);
  const DWORD length = GetModuleFileNameW(planted, path.data(), static_cast<DWORD>(path.size()));
  if (length == 0 || length >= path.size()) return;
  const std::wstring mark = std::wstring(path.data(), length) + suffix;
  FileHandle file(CreateFileW(mark.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
}

void Called(void* returnAddress) {
  HMODULE caller = nullptr;
  if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                             GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         static_cast<LPCWSTR>(returnAddress), &caller) &&
      caller == GetModuleHandleW(nullptr)) {
    LeaveMark(L".called");
  }
}

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    planted = self;
    LeaveMark(L".loaded");
  }
  return TRUE;
}

DWORD WINAPI PlantedGetFileVersionInfoSizeW(LPCWSTR, LPDWORD) {
  Called(__builtin_return_address(0));
  return 0;
}
BOOL WINAPI PlantedGetFileVersionInfoW(LPCWSTR, DWORD, DWORD, LPVOID) {
  Called(__builtin_return_address(0));
  return FALSE;
}
BOOL WINAPI PlantedVerQueryValueW(LPCVOID, LPCWSTR, LPVOID*, PUINT) {
  Called(__builtin_return_address(0));
  return FALSE;
}

BOOL WINAPI PlantedInitCommonControlsEx(const void*) {
  Called(__builtin_return_address(0));
  return FALSE;
}
BOOL WINAPI PlantedSetWindowSubclass(HWND, void*, UINT_PTR, DWORD_PTR) {
  Called(__builtin_return_address(0));
  return FALSE;
}
BOOL WINAPI PlantedRemoveWindowSubclass(HWND, void*, UINT_PTR) {
  Called(__builtin_return_address(0));
  return FALSE;
}
LRESULT WINAPI PlantedDefSubclassProc(HWND, UINT, WPARAM, LPARAM) {
  Called(__builtin_return_address(0));
  return 0;
}

NTSTATUS WINAPI PlantedBCryptOpenAlgorithmProvider(BCRYPT_ALG_HANDLE*, LPCWSTR, LPCWSTR, ULONG) {
  Called(__builtin_return_address(0));
  return kNotSupported;
}
NTSTATUS WINAPI PlantedBCryptCloseAlgorithmProvider(BCRYPT_ALG_HANDLE, ULONG) {
  Called(__builtin_return_address(0));
  return kNotSupported;
}
NTSTATUS WINAPI PlantedBCryptGetProperty(BCRYPT_HANDLE, LPCWSTR, PUCHAR, ULONG, ULONG*, ULONG) {
  Called(__builtin_return_address(0));
  return kNotSupported;
}
NTSTATUS WINAPI PlantedBCryptCreateHash(BCRYPT_ALG_HANDLE, BCRYPT_HASH_HANDLE*, PUCHAR, ULONG,
                                        PUCHAR, ULONG, ULONG) {
  Called(__builtin_return_address(0));
  return kNotSupported;
}
NTSTATUS WINAPI PlantedBCryptHashData(BCRYPT_HASH_HANDLE, PUCHAR, ULONG, ULONG) {
  Called(__builtin_return_address(0));
  return kNotSupported;
}
NTSTATUS WINAPI PlantedBCryptFinishHash(BCRYPT_HASH_HANDLE, PUCHAR, ULONG, ULONG) {
  Called(__builtin_return_address(0));
  return kNotSupported;
}
NTSTATUS WINAPI PlantedBCryptDestroyHash(BCRYPT_HASH_HANDLE) {
  Called(__builtin_return_address(0));
  return kNotSupported;
}

}  // extern "C"

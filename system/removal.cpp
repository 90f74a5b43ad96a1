#include "system/removal.h"

#include <windows.h>
#include <setupapi.h>

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

#include "base/handles.h"
#include "base/product_names.h"
#include "system/devices.h"
#include "system/files.h"
#include "system/paths.h"
#include "system/services.h"

namespace {

bool IsMissing(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

bool IsInUse(const std::wstring& longPath) {
  // A running program's file refuses deletion with ERROR_ACCESS_DENIED, as a file without the
  // right to delete it does; only the program's file also refuses being opened for writing, with
  // a sharing violation. A file another program holds open without delete sharing says so at
  // once.
  FileHandle probe(CreateFileW(longPath.c_str(), GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  const DWORD error = GetLastError();
  return !probe && (error == ERROR_SHARING_VIOLATION || error == ERROR_USER_MAPPED_FILE ||
                    error == ERROR_LOCK_VIOLATION);
}

}  // namespace

Removal RemoveAtRestart(const std::wstring& path) {
  return MoveFileExW(ExtendedLengthPath(path).c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT)
             ? Removal::kAtRestart
             : Removal::kFailed;
}

Removal ReplaceFileNowOrAtRestart(const std::wstring& source, const std::wstring& target) {
  const std::wstring longSource = ExtendedLengthPath(source);
  const std::wstring longTarget = ExtendedLengthPath(target);
  if (MoveFileExW(longSource.c_str(), longTarget.c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return Removal::kRemoved;
  }
  const DWORD error = GetLastError();
  if (IsMissing(error) && GetFileAttributesW(longSource.c_str()) == INVALID_FILE_ATTRIBUTES) {
    return Removal::kAbsent;
  }
  const bool inUse = error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
                     (error == ERROR_ACCESS_DENIED && IsInUse(longTarget));
  if (!inUse) {
    SetLastError(error);
    return Removal::kFailed;
  }
  return MoveFileExW(longSource.c_str(), longTarget.c_str(),
                     MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_REPLACE_EXISTING)
             ? Removal::kAtRestart
             : Removal::kFailed;
}

bool PendingAtRestart(const std::wstring& path) {
  RegKey key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Control\\Session Manager", 0,
                    KEY_QUERY_VALUE | KEY_WOW64_64KEY, key.Receive()) != ERROR_SUCCESS) {
    return false;
  }
  DWORD type = 0, size = 0;
  const wchar_t* const kValue = L"PendingFileRenameOperations";
  if (RegQueryValueExW(key.Get(), kValue, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
      type != REG_MULTI_SZ) {
    return false;
  }
  std::vector<wchar_t> text(size / sizeof(wchar_t) + 2, L'\0');
  if (RegQueryValueExW(key.Get(), kValue, nullptr, &type, reinterpret_cast<BYTE*>(text.data()),
                       &size) != ERROR_SUCCESS) {
    return false;
  }
  // Pairs of strings, each a source in the kernel's form ("\??\C:\...") and its target (empty for
  // a removal, "!" before it for a replacement): an empty string is no end here.
  const size_t count = std::min<size_t>(size / sizeof(wchar_t), text.size() - 1);
  bool isSource = true;
  for (size_t at = 0; at < count; at += wcslen(&text[at]) + 1) {
    std::wstring name(&text[at]);
    if (isSource) {
      if (name.compare(0, 4, L"\\??\\") == 0) name.erase(0, 4);
      if (SamePath(name, path)) return true;
    }
    isSource = !isSource;
  }
  return false;
}

Removal DeleteFileNowOrAtRestart(const std::wstring& path) {
  const std::wstring longPath = ExtendedLengthPath(path);
  if (DeleteFileW(longPath.c_str())) return Removal::kRemoved;
  DWORD error = GetLastError();
  if (IsMissing(error)) return Removal::kAbsent;
  // A read-only file refuses deletion until the attribute is cleared.
  if (error == ERROR_ACCESS_DENIED && SetFileAttributesW(longPath.c_str(), FILE_ATTRIBUTE_NORMAL)) {
    if (DeleteFileW(longPath.c_str())) return Removal::kRemoved;
    error = GetLastError();
  }
  // Only a file in use waits for the restart; any other refusal (no right, a bad or over-long
  // name) is a failure to report now.
  const bool inUse = error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
                     (error == ERROR_ACCESS_DENIED && IsInUse(longPath));
  if (!inUse) {
    SetLastError(error);
    return Removal::kFailed;
  }
  return RemoveAtRestart(path);
}

Removal RemoveEmptyFolder(const std::wstring& path) {
  if (RemoveDirectoryW(ExtendedLengthPath(path).c_str())) return Removal::kRemoved;
  const DWORD error = GetLastError();
  if (IsMissing(error)) return Removal::kAbsent;
  return error == ERROR_DIR_NOT_EMPTY ? Removal::kNotEmpty : Removal::kFailed;
}

Removal RemoveFolderTree(const std::wstring& path) {
  const std::wstring folder = path.back() == L'\\' ? path : path + L'\\';
  WIN32_FIND_DATAW found{};
  FindHandle search(FindFirstFileW(ExtendedLengthPath(folder + L"*").c_str(), &found));
  if (!search) return IsMissing(GetLastError()) ? Removal::kAbsent : Removal::kFailed;
  Removal result = Removal::kRemoved;
  bool linksLeft = false;
  do {
    const std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    // A link inside the tree is left as it is, and what it points at stays: under Wine a Linux
    // link to a file shows no link attribute, and deleting it deletes the file it points at.
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
        FindLinks(folder + name) != PathLinks::kNone) {
      linksLeft = true;
      continue;
    }
    const bool isFolder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const Removal part = isFolder ? RemoveFolderTree(folder + name + L'\\')
                                  : DeleteFileNowOrAtRestart(folder + name);
    if (part == Removal::kFailed) result = Removal::kFailed;
    if (part == Removal::kNotEmpty && result == Removal::kRemoved) result = Removal::kNotEmpty;
    if (part == Removal::kAtRestart && result == Removal::kRemoved) result = Removal::kAtRestart;
  } while (FindNextFileW(search.Get(), &found));
  search.Reset();
  const Removal self = RemoveEmptyFolder(folder);
  if (self == Removal::kRemoved || self == Removal::kAbsent) return result;
  if (self == Removal::kNotEmpty && (linksLeft || result == Removal::kNotEmpty)) {
    return result == Removal::kFailed ? result : Removal::kNotEmpty;
  }
  if (result == Removal::kAtRestart) return RemoveAtRestart(folder);
  return Removal::kFailed;
}

Removal DeleteRegistryKeyTree(REGSAM view, const std::wstring& keyPath) {
  RegKey key;
  const LONG opened =
      RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_ALL_ACCESS | view, key.Receive());
  if (opened == ERROR_FILE_NOT_FOUND) return Removal::kAbsent;
  if (opened != ERROR_SUCCESS) return Removal::kFailed;
  // Emptied through the handle, which is opened in the named view, then the key itself.
  if (RegDeleteTreeW(key.Get(), nullptr) != ERROR_SUCCESS) return Removal::kFailed;
  key.Reset();
  return RegDeleteKeyExW(HKEY_LOCAL_MACHINE, keyPath.c_str(), view, 0) == ERROR_SUCCESS
             ? Removal::kRemoved
             : Removal::kFailed;
}

Removal DeleteRegistryValue(REGSAM view, const std::wstring& keyPath, const std::wstring& name) {
  RegKey key;
  const LONG opened =
      RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_SET_VALUE | view, key.Receive());
  if (opened == ERROR_FILE_NOT_FOUND) return Removal::kAbsent;
  if (opened != ERROR_SUCCESS) return Removal::kFailed;
  const LONG deleted = RegDeleteValueW(key.Get(), name.c_str());
  if (deleted == ERROR_FILE_NOT_FOUND) return Removal::kAbsent;
  return deleted == ERROR_SUCCESS ? Removal::kRemoved : Removal::kFailed;
}

Removal StopAndDeleteService(const std::wstring& name) {
  ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
  if (!manager) return Removal::kFailed;
  ServiceHandle service(OpenServiceW(manager.Get(), name.c_str(), SERVICE_ALL_ACCESS));
  if (!service) {
    return GetLastError() == ERROR_SERVICE_DOES_NOT_EXIST ? Removal::kAbsent : Removal::kFailed;
  }
  const bool stopped = ControlNamedService(name, product::kServiceStop) == ServiceControl::kDone;
  if (!DeleteService(service.Get()) && GetLastError() != ERROR_SERVICE_MARKED_FOR_DELETE) {
    return Removal::kFailed;
  }
  return stopped ? Removal::kRemoved : Removal::kAtRestart;
}

Removal RemoveFilterFromAllDevices(const std::wstring& filterName) {
  // Every device the system knows, present or not: a device that is unplugged now would load
  // the filter again when it comes back.
  DeviceInfoSet devices(SetupDiGetClassDevsW(nullptr, nullptr, nullptr, DIGCF_ALLCLASSES));
  if (!devices) return Removal::kFailed;
  Removal result = Removal::kAbsent;
  SP_DEVINFO_DATA device{};
  device.cbSize = sizeof(device);
  for (DWORD index = 0; SetupDiEnumDeviceInfo(devices.Get(), index, &device); ++index) {
    if (!INSTALL_MGR::PropertyListContains(devices.Get(), &device, filterName,
                                           SPDRP_LOWERFILTERS)) {
      continue;
    }
    if (INSTALL_MGR::RemoveNameFromPropertyList(devices.Get(), &device, filterName,
                                                SPDRP_LOWERFILTERS)
            .Failed()) {
      result = Removal::kFailed;
    } else if (result == Removal::kAbsent) {
      result = Removal::kRemoved;
    }
  }
  return result;
}

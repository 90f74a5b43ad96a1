#include "tests/install/install_test_support.h"

#include <windows.h>

#include <string>
#include <vector>

#include "system/handles.h"

namespace install_test {

std::wstring UniqueName(const std::wstring& tag) {
  return L"NvqInstallTest_" + tag + L"_" + std::to_wstring(GetCurrentProcessId());
}

bool Exists(const std::wstring& path) { return Attributes(path) != INVALID_FILE_ATTRIBUTES; }

DWORD Attributes(const std::wstring& path) { return GetFileAttributesW(path.c_str()); }

void WriteText(const std::wstring& path, const std::string& text) {
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  FileHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD written = 0;
  if (file) WriteFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

std::string ReadText(const std::wstring& path) {
  FileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return "<missing>";
  std::string text;
  char chunk[4096];
  DWORD got = 0;
  while (ReadFile(file.Get(), chunk, sizeof(chunk), &got, nullptr) && got > 0) {
    text.append(chunk, got);
  }
  return text;
}

void RemoveTree(const std::wstring& folder) {
  std::wstring base = folder;
  if (!base.empty() && base.back() == L'\\') base.pop_back();
  WIN32_FIND_DATAW entry{};
  {
    FindHandle listing(FindFirstFileW((base + L"\\*").c_str(), &entry));
    if (listing) {
      do {
        const std::wstring name = entry.cFileName;
        if (name == L"." || name == L"..") continue;
        const std::wstring path = base + L"\\" + name;
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
          RemoveTree(path);
        } else {
          DeleteFileW(path.c_str());
        }
      } while (FindNextFileW(listing.Get(), &entry));
    }
  }
  SetFileAttributesW(base.c_str(), FILE_ATTRIBUTE_NORMAL);
  RemoveDirectoryW(base.c_str());
}

ScratchFolder::ScratchFolder(const std::wstring& tag) {
  std::wstring temp(MAX_PATH + 1, L'\0');
  temp.resize(GetTempPathW(static_cast<DWORD>(temp.size()), temp.data()));
  path_ = temp + UniqueName(tag) + L"\\";
  RemoveTree(path_);
  CreateDirectoryW(path_.c_str(), nullptr);
}

ScratchFolder::~ScratchFolder() { RemoveTree(path_); }

namespace {

RegKey OpenForRead(const std::wstring& key, REGSAM view) {
  RegKey opened;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ | view, opened.Receive()) !=
      ERROR_SUCCESS) {
    return RegKey();
  }
  return opened;
}

}  // namespace

std::optional<DWORD> ReadDword(const std::wstring& key, const std::wstring& name, REGSAM view) {
  RegKey opened = OpenForRead(key, view);
  if (!opened) return std::nullopt;
  DWORD type = 0;
  DWORD data = 0;
  DWORD size = sizeof(data);
  if (RegQueryValueExW(opened.Get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&data),
                       &size) != ERROR_SUCCESS ||
      type != REG_DWORD || size != sizeof(data)) {
    return std::nullopt;
  }
  return data;
}

std::optional<std::wstring> ReadString(const std::wstring& key, const std::wstring& name,
                                       REGSAM view) {
  RegKey opened = OpenForRead(key, view);
  if (!opened) return std::nullopt;
  DWORD type = 0;
  DWORD size = 0;
  if (RegQueryValueExW(opened.Get(), name.c_str(), nullptr, &type, nullptr, &size) !=
          ERROR_SUCCESS ||
      type != REG_SZ) {
    return std::nullopt;
  }
  std::vector<wchar_t> data(size / sizeof(wchar_t) + 1, L'\0');
  if (RegQueryValueExW(opened.Get(), name.c_str(), nullptr, &type,
                       reinterpret_cast<BYTE*>(data.data()), &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  return std::wstring(data.data());
}

bool KeyExists(const std::wstring& key, REGSAM view) { return OpenForRead(key, view).Valid(); }

void DeleteKeyTree(const std::wstring& key, REGSAM view) {
  RegKey opened;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_ALL_ACCESS | view,
                    opened.Receive()) != ERROR_SUCCESS) {
    return;
  }
  RegDeleteTreeW(opened.Get(), nullptr);
  opened.Reset();
  RegDeleteKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), view, 0);
}

}  // namespace install_test

#include "tests/support/scratch_files.h"

#include "base/handles.h"

namespace test_files {

std::wstring Long(const std::wstring& absolutePath) { return L"\\\\?\\" + absolutePath; }

bool Exists(const std::wstring& path) { return Attributes(path) != INVALID_FILE_ATTRIBUTES; }

DWORD Attributes(const std::wstring& path) { return GetFileAttributesW(Long(path).c_str()); }

void WriteText(const std::wstring& path, const std::string& text) {
  SetFileAttributesW(Long(path).c_str(), FILE_ATTRIBUTE_NORMAL);
  FileHandle file(CreateFileW(Long(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD written = 0;
  if (file) WriteFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

std::wstring ProgramFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  return path.substr(0, path.rfind(L'\\') + 1);
}

std::string ReadText(const std::wstring& path) {
  FileHandle file(CreateFileW(Long(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return "<missing>";
  std::string text;
  char chunk[4096];
  DWORD got = 0;
  while (ReadFile(file.Get(), chunk, sizeof(chunk), &got, nullptr) && got > 0)
    text.append(chunk, got);
  return text;
}

void RemoveTree(const std::wstring& folder) {
  std::wstring base = folder;
  if (!base.empty() && base.back() == L'\\') base.pop_back();
  WIN32_FIND_DATAW entry{};
  {
    FindHandle listing(FindFirstFileW(Long(base + L"\\*").c_str(), &entry));
    if (listing) {
      do {
        const std::wstring name = entry.cFileName;
        if (name == L"." || name == L"..") continue;
        const std::wstring path = base + L"\\" + name;
        SetFileAttributesW(Long(path).c_str(), FILE_ATTRIBUTE_NORMAL);
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
          RemoveTree(path);
        } else {
          DeleteFileW(Long(path).c_str());
        }
      } while (FindNextFileW(listing.Get(), &entry));
    }
  }
  SetFileAttributesW(Long(base).c_str(), FILE_ATTRIBUTE_NORMAL);
  RemoveDirectoryW(Long(base).c_str());
}

ScratchFolder::ScratchFolder(const std::wstring& tag) {
  std::wstring temp(MAX_PATH + 1, L'\0');
  temp.resize(GetTempPathW(static_cast<DWORD>(temp.size()), temp.data()));
  path_ = temp + L"NvqTest_" + tag + L"_" + std::to_wstring(GetCurrentProcessId()) + L"\\";
  RemoveTree(path_);
  CreateDirectoryW(path_.c_str(), nullptr);
}

ScratchFolder::~ScratchFolder() { RemoveTree(path_); }

}  // namespace test_files

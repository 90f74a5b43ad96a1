// Small helpers of the install-step tests: scratch folders, files and registry values in a
// named view.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace install_test {

// "NvqInstallTest_<tag>_<process id>": unique per test program run in the shared prefix.
std::wstring UniqueName(const std::wstring& tag);

bool Exists(const std::wstring& path);
DWORD Attributes(const std::wstring& path);
void WriteText(const std::wstring& path, const std::string& text);
std::string ReadText(const std::wstring& path);
void RemoveTree(const std::wstring& folder);

// A fresh folder under the temporary folder, removed with everything in it at the end. The
// tag may contain spaces.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::wstring& tag);
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::wstring& Path() const { return path_; }  // with a trailing backslash

 private:
  std::wstring path_;
};

// HKEY_LOCAL_MACHINE values read through an explicit view (KEY_WOW64_32KEY or _64KEY).
std::optional<DWORD> ReadDword(const std::wstring& key, const std::wstring& name, REGSAM view);
std::optional<std::wstring> ReadString(const std::wstring& key, const std::wstring& name,
                                       REGSAM view);
bool KeyExists(const std::wstring& key, REGSAM view);
void DeleteKeyTree(const std::wstring& key, REGSAM view);

}  // namespace install_test

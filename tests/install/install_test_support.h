// Small helpers of the install-step tests: scratch folders, files and registry values in a
// named view.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "tests/support/scratch_files.h"

namespace install_test {

// "NvqInstallTest_<tag>_<process id>": unique per test program run in the shared prefix.
std::wstring UniqueName(const std::wstring& tag);

using test_files::Attributes;
using test_files::Exists;
using test_files::ReadText;
using test_files::RemoveTree;
using test_files::ScratchFolder;
using test_files::WriteText;

// HKEY_LOCAL_MACHINE values read through an explicit view (KEY_WOW64_32KEY or _64KEY).
std::optional<DWORD> ReadDword(const std::wstring& key, const std::wstring& name, REGSAM view);
std::optional<std::wstring> ReadString(const std::wstring& key, const std::wstring& name,
                                       REGSAM view);
bool KeyExists(const std::wstring& key, REGSAM view);
void DeleteKeyTree(const std::wstring& key, REGSAM view);

}  // namespace install_test

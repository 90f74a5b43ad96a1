// Small helpers of the core system tests: unique names, scratch folders, files and a child
// process whose standard output is collected.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "base/handles.h"
#include "tests/support/scratch_files.h"

namespace core_test {

// "NvqCoreTest_<tag>_<process id>": unique per test program run in the shared prefix.
std::wstring UniqueName(const std::wstring& tag);

// What FILE_ATTRIBUTE_NORMAL clears; Wine reports plain files as archive files.
constexpr DWORD kRestrictingAttributes =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

using test_files::Attributes;
using test_files::Exists;
using test_files::Long;
using test_files::ProgramFolder;
using test_files::ReadText;
using test_files::RemoveTree;
using test_files::ScratchFolder;
using test_files::WriteText;

// The names of a folder's entries (without "." and ".."), sorted: what a failed write leaves
// must be exactly what was there before.
std::vector<std::wstring> FolderNames(const std::wstring& folder);

// Holds an existing file open for reading with the given sharing, as another program can.
FileHandle HoldOpen(const std::wstring& path, DWORD share);

// Runs the program to its end and returns what it wrote to its standard output.
std::string RunAndCapture(const std::wstring& program);

}  // namespace core_test

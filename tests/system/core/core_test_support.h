// Small helpers of the core system tests: unique names, scratch folders, files and a child
// process whose standard output is collected.
#pragma once

#include <windows.h>

#include <string>

namespace core_test {

// "NvqCoreTest_<tag>_<process id>": unique per test program run in the shared prefix.
std::wstring UniqueName(const std::wstring& tag);

// The folder of this test program, with a trailing backslash.
std::wstring ProgramFolder();

// The path with the extended-length prefix, so the helpers reach paths of any length.
std::wstring Long(const std::wstring& absolutePath);

// What FILE_ATTRIBUTE_NORMAL clears; Wine reports plain files as archive files.
constexpr DWORD kRestrictingAttributes =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

bool Exists(const std::wstring& path);
DWORD Attributes(const std::wstring& path);
void WriteText(const std::wstring& path, const std::string& text);
std::string ReadText(const std::wstring& path);
// Removes a folder tree, clearing read-only attributes on the way.
void RemoveTree(const std::wstring& folder);

// A fresh folder under the temporary folder, removed with everything in it at the end.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::wstring& tag);
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  // With a trailing backslash.
  const std::wstring& Path() const { return path_; }

 private:
  std::wstring path_;
};

// Runs the program to its end and returns what it wrote to its standard output.
std::string RunAndCapture(const std::wstring& program);

}  // namespace core_test

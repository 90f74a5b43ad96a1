// Files and scratch folders of the tests: each test program works in folders of its own under
// the temporary folder and removes them again, whatever their attributes or path lengths.
#pragma once

#include <windows.h>

#include <string>

namespace test_files {

// The path with the extended-length prefix, so the helpers reach paths of any length.
std::wstring Long(const std::wstring& absolutePath);

bool Exists(const std::wstring& path);
DWORD Attributes(const std::wstring& path);
// Replaces the file, read-only or not.
void WriteText(const std::wstring& path, const std::string& text);
// "<missing>" when the file cannot be opened.
std::string ReadText(const std::wstring& path);
// The folder of this test program, with a trailing backslash.
std::wstring ProgramFolder();
// Removes a folder tree, clearing read-only attributes on the way.
void RemoveTree(const std::wstring& folder);

// A fresh folder "NvqTest_<tag>_<process id>" under the temporary folder, removed with
// everything in it at the end. The tag may contain spaces.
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

}  // namespace test_files

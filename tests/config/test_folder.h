// A scratch folder of this test program under the Wine prefix's temp folder, removed with
// everything in it when the owner goes; and writing raw bytes to a file in it.
#pragma once

#include <string>

class TestFolder {
 public:
  explicit TestFolder(const std::wstring& name);
  ~TestFolder();
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;

  // The folder, ending in a backslash.
  const std::wstring& Path() const { return path_; }
  // Writes bytes to Path() + fileName and returns that full path.
  std::wstring Write(const std::wstring& fileName, const std::string& bytes) const;

 private:
  std::wstring path_;
};

// The UTF-16 LE bytes of a wide text (no byte-order mark).
std::string Utf16LeBytes(const std::wstring& text);

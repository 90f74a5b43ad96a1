/*
 * Creates a scratch folder on construction and deletes it on destruction; the process id in its
 * name keeps test programs running side by side apart.
 */
#include "tests/config/test_folder.h"

#include <windows.h>

#include <filesystem>
#include <fstream>

TestFolder::TestFolder(const std::wstring& name) {
  std::wstring temp(MAX_PATH + 1, L'\0');
  // GetTempPathW returns the length without the NUL, so this drops the unused rest of the buffer.
  temp.resize(GetTempPathW(MAX_PATH + 1, temp.data()));
  path_ = temp + name + L"_" + std::to_wstring(GetCurrentProcessId()) + L"\\";
  std::filesystem::create_directories(path_);
}

TestFolder::~TestFolder() {
  // Taking an error code keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::wstring TestFolder::Write(const std::wstring& fileName, const std::string& bytes) const {
  const std::wstring path = path_ + fileName;
  std::ofstream out(std::filesystem::path(path), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path;
}

std::string Utf16LeBytes(const std::wstring& text) {
  std::string bytes;
  for (wchar_t ch : text) {
    const auto unit = static_cast<unsigned int>(ch);
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>((unit >> 8) & 0xFF);
  }
  return bytes;
}

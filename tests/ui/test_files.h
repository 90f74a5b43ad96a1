// Small files the window-layer tests write into the temporary folder.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

inline std::wstring TempPath(const wchar_t* name) {
  // GetTempPathW ends its result with a backslash, so the name can follow directly.
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  return std::wstring(temp) + name;
}

inline bool WriteBytes(const std::wstring& path, const std::vector<uint8_t>& bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const BOOL ok =
      WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
  // A write that stored fewer bytes than asked counts as a failure too.
  return ok && written == bytes.size();
}

// Appends the value's bytes in memory order, which is little-endian on Windows: 0x4D42 becomes 42
// 4D, the letters "BM".
template <typename T>
void Append(std::vector<uint8_t>& bytes, T value) {
  const auto* raw = reinterpret_cast<const uint8_t*>(&value);
  bytes.insert(bytes.end(), raw, raw + sizeof(T));
}

#include <windows.h>

#include <string>
#include <vector>

#include "base/handles.h"

int main() {
  Sleep(300);
  std::vector<wchar_t> self(32768);
  DWORD length = GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
  if (length == 0 || length >= self.size()) return 1;
  std::wstring marker(self.data(), length);
  marker += L".done";
  FileHandle file(CreateFileW(marker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  return file ? 0 : 2;
}

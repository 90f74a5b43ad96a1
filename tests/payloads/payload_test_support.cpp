#include "payload_test_support.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/handles.h"
#include "system/cabinet.h"

std::wstring BuildPathInWine(const char* linuxPath) {
  std::wstring path = L"Z:";
  for (const char* at = linuxPath; *at != '\0'; ++at) {
    path += *at == '/' ? L'\\' : static_cast<wchar_t>(static_cast<unsigned char>(*at));
  }
  return path;
}

std::vector<char> ReadWholeFile(const std::wstring& path) {
  std::ifstream file(std::filesystem::path(path), std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::string ReadTextFile(const std::wstring& path) {
  const std::vector<char> bytes = ReadWholeFile(path);
  return std::string(bytes.begin(), bytes.end());
}

std::vector<char> OwnResource(const wchar_t* type, unsigned short id) {
  HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(id), type);
  if (found == nullptr) return {};
  const DWORD size = SizeofResource(nullptr, found);
  HGLOBAL loaded = LoadResource(nullptr, found);
  const char* bytes = loaded == nullptr ? nullptr : static_cast<const char*>(LockResource(loaded));
  if (bytes == nullptr) return {};
  return std::vector<char>(bytes, bytes + size);
}

std::vector<char> OwnPayload(const wchar_t* type, unsigned short id) {
  const std::vector<char> cabinet = OwnResource(type, id);
  std::vector<char> file;
  const Unpacked unpacked =
      UnpackCabinet(cabinet.data(), cabinet.size(), [&file](const void* bytes, size_t size) {
        file.insert(file.end(), static_cast<const char*>(bytes),
                    static_cast<const char*>(bytes) + size);
        return true;
      });
  return unpacked == Unpacked::kDone ? file : std::vector<char>();
}

bool WriteOwnResource(const wchar_t* type, unsigned short id, const std::wstring& path) {
  const std::vector<char> bytes = OwnPayload(type, id);
  if (bytes.empty()) return false;
  std::ofstream file(std::filesystem::path(path), std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(file);
}

long RunAndWait(const std::wstring& commandLine) {
  std::wstring writable = commandLine;
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(nullptr, &writable[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    return -1;
  }
  KernelHandle processHandle(process.hProcess);
  KernelHandle threadHandle(process.hThread);
  if (WaitForSingleObject(processHandle.Get(), 100000) != WAIT_OBJECT_0) return -1;
  DWORD exitCode = 0;
  if (!GetExitCodeProcess(processHandle.Get(), &exitCode)) return -1;
  return static_cast<long>(exitCode);
}

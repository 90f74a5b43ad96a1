#include "tests/support/test_distribution.h"

#include <windows.h>

#include <vector>

#include "base/handles.h"
#include "base/product_names.h"
#include "base/registry_view.h"
#include "tests/install/install_test_support.h"
#include "tools/devid_codec.h"

namespace test_dist {

namespace {

std::wstring Widen(const std::string& text) { return std::wstring(text.begin(), text.end()); }

std::string ReadAll(const std::wstring& path) {
  FileHandle file(
      CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  std::string bytes;
  if (!file) return bytes;
  char chunk[4096];
  DWORD got = 0;
  while (ReadFile(file.Get(), chunk, sizeof(chunk), &got, nullptr) && got > 0)
    bytes.append(chunk, got);
  return bytes;
}

std::wstring HostPathToWine(const char* hostPath) {
  std::wstring path = L"Z:" + Widen(hostPath);
  for (wchar_t& ch : path) {
    if (ch == L'/') ch = L'\\';
  }
  return path;
}

}  // namespace

std::wstring GroupEntry(const std::string& hardwareId) {
  return Widen(hardwareId + "," + EncipherDeviceId(hardwareId));
}

std::string BaseConfig(const std::string& installFolderName) {
  auto entry = [](const std::string& id) { return id + "," + EncipherDeviceId(id); };
  return "[Language]\r\nLanguageFolderName=Language\r\n"
         "[Install]\r\nInstallAppTitle=NVQ Test Setup\r\nInstallIconFileName=Setup.ico\r\n"
         "InstallFolderName=" +
         installFolderName +
         "\r\n"
         "APPFileName=NvqApp\r\n"
         "[Uninstall]\r\nUninstallFileName=NvqUninstall\r\nPublisher=NVQ\r\n"
         "UninstallDisplayName=NVQ Audio\r\n"
         "[MultiLanguageFolderMap]\r\nEnglish=English (UK)\r\nDeutsch=Deutsch\r\n"
         "[USB_VID_PID]\r\n1=" +
         entry("USB\\VID_0D5E&PID_73XX&REV_0100&MI_00") +
         "\r\n"
         "[HID_VID_PID]\r\n1=" +
         entry("HID\\VID_0D5E&PID_73XX&REV_0100&MI_03") + "\r\n";
}

void WriteFile(const std::wstring& path, const std::string& bytes) {
  FileHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD written = 0;
  if (file)
    ::WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

ScratchDistribution::ScratchDistribution(const std::wstring& scratch, const std::string& config)
    : dist_(scratch + L"dist\\"), appData_(scratch + L"appdata") {
  CreateDirectoryW(scratch.c_str(), nullptr);
  CreateDirectoryW(dist_.c_str(), nullptr);
  CreateDirectoryW(appData_.c_str(), nullptr);
  WriteFile(dist_ + L"AudioConfig.cfg", config);
  WriteFile(dist_ + L"Setup.ico", ReadAll(HostPathToWine(SETUP_TEST_ICON)));
  // One language with the texts the wizard cannot do without: a setup needs one to come up.
  CreateDirectoryW((dist_ + L"Language").c_str(), nullptr);
  CreateDirectoryW((dist_ + L"Language\\English").c_str(), nullptr);
  WriteFile(dist_ + L"Language\\English\\Language.ini", kButtonTexts);

  std::vector<wchar_t> saved(32768);
  DWORD length =
      GetEnvironmentVariableW(L"APPDATA", saved.data(), static_cast<DWORD>(saved.size()));
  savedAppData_.assign(saved.data(), length < saved.size() ? length : 0);
  SetEnvironmentVariableW(L"APPDATA", appData_.c_str());
}

ScratchDistribution::~ScratchDistribution() {
  for (const wchar_t* key : {product::kUsbGroupKey, product::kHidGroupKey, product::kSoftwareKey}) {
    install_test::DeleteKeyTree(std::wstring(L"SOFTWARE\\") + key, kSetupSoftwareView);
  }
  SetEnvironmentVariableW(L"APPDATA", savedAppData_.empty() ? nullptr : savedAppData_.c_str());
}

}  // namespace test_dist

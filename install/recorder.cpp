#include "install/recorder.h"

#include <windows.h>

#include <algorithm>
#include <string>

#include "base/product_names.h"
#include "base/registry_view.h"
#include "config/profile.h"
#include "system/files.h"
#include "system/install_mgr.h"
#include "system/registry.h"
#include "system/services.h"
#include "system/shortcuts.h"

namespace install {

namespace {

// The key below HKLM\SOFTWARE that the first name of `subkey` names, which the installation owns
// whole.
std::wstring OwnedSoftwareKey(const std::wstring& subkey) {
  return L"SOFTWARE\\" + subkey.substr(0, subkey.find(L'\\'));
}

}  // namespace

void Recorder::BeforeChange(const journal::Entry&) {}

void Recorder::Keep(const journal::Entry& change) {
  BeforeChange(change);
  kept_.push_back(change);
}

// ---- files and folders ----

int Recorder::WriteFile(const std::wstring& path, const void* bytes, size_t size, bool native) {
  if (!transaction_.BeforeFileWrite(path, native)) return kNotRecorded;
  BeforeChange(FileEntry(path, native));
  INSTALL_MGR::FsRedirectionSwitch redirection = INSTALL_MGR::SwitchOffFsRedirection(native);
  return WriteBufferToFile(path, bytes, size);
}

int Recorder::CopyFile(const std::wstring& source, const std::wstring& destination) {
  if (!transaction_.BeforeFileWrite(destination, false)) return kNotRecorded;
  BeforeChange(FileEntry(destination, false));
  const bool copied = CopyFileOverwrite(source, destination) != FALSE;
  SetFileAttributesW(ExtendedLengthPath(destination).c_str(), FILE_ATTRIBUTE_NORMAL);
  return copied ? 0 : 1;
}

int Recorder::CopyTree(const std::wstring& source, const std::wstring& destination) {
  const int copied =
      CopyDirectory(source, destination, [this](const std::wstring& target, bool isFolder) {
        if (isFolder) {
          transaction_.BeforeFolders(target + L"\\", false);
          BeforeChange(FolderEntry(target + L"\\", false));
          return true;
        }
        if (!transaction_.BeforeFileWrite(target, false)) return false;
        BeforeChange(FileEntry(target, false));
        return true;
      });
  SetFileAttributesW(ExtendedLengthPath(destination).c_str(), FILE_ATTRIBUTE_NORMAL);
  return copied == 2 ? 2 : 0;
}

void Recorder::MakeFolders(const std::wstring& path) {
  transaction_.BeforeFolders(path, false);
  BeforeChange(FolderEntry(path.substr(0, path.rfind(L'\\') + 1), false));
  CreateDirectoryPath(path);
}

void Recorder::MakeShortcut(const ShortcutPlace& place, const std::wstring& targetPath) {
  for (const std::wstring& folder : place.folders) {
    transaction_.BeforeFolders(folder + L"\\", false);
    BeforeChange(FolderEntry(folder + L"\\", false));
  }
  if (!transaction_.BeforeFileWrite(place.linkPath, false)) return;
  BeforeChange(FileEntry(place.linkPath, false));
  CreateShortcut(place, targetPath);
}

void Recorder::MakeStartMenuShortcut(const std::wstring& folderName,
                                     const std::wstring& shortcutName,
                                     const std::wstring& upperFolderName,
                                     const std::wstring& targetPath) {
  ShortcutPlace place;
  if (!StartMenuShortcutPlace(folderName, shortcutName, upperFolderName, place)) return;
  MakeShortcut(place, targetPath);
}

void Recorder::MakeDesktopShortcut(const std::wstring& shortcutName,
                                   const std::wstring& targetPath) {
  ShortcutPlace place;
  if (!DesktopShortcutPlace(shortcutName, place)) return;
  MakeShortcut(place, targetPath);
}

// ---- registry ----

int Recorder::WriteDriverServiceKey(const std::wstring& driverName) {
  const std::wstring key = std::wstring(product::kServicesKeyPath) + driverName;
  transaction_.BeforeKeyChange(key, KEY_WOW64_64KEY);
  // The installed driver puts itself into the devices' lower-filter lists.
  transaction_.Own(NamedEntry(journal::Kind::kFilter, driverName));
  BeforeChange(KeyEntry(key, KEY_WOW64_64KEY));
  return ::WriteDriverServiceKey(driverName);
}

int Recorder::WriteSoftwareString(const std::wstring& subkey, const std::wstring& name,
                                  const std::wstring& data) {
  const std::wstring key = OwnedSoftwareKey(subkey);
  transaction_.BeforeKeyChange(key, kSetupSoftwareView);
  BeforeChange(KeyEntry(key, kSetupSoftwareView));
  return ::WriteSoftwareString(subkey, name, data);
}

int Recorder::AddRunEntry(const std::wstring& name, const std::wstring& commandLine) {
  transaction_.BeforeValueChange(product::kRunKeyPath, kSetupSoftwareView, name);
  BeforeChange(ValueEntry(product::kRunKeyPath, kSetupSoftwareView, name));
  return ::AddRunEntry(name, commandLine);
}

int Recorder::WriteUninstallEntry(const INSTALL_MGR::_REG_UNINSTALL_INFO& info) {
  transaction_.BeforeKeyChange(info.KeyPath, kSetupSoftwareView);
  BeforeChange(KeyEntry(info.KeyPath, kSetupSoftwareView));
  return ::WriteUninstallEntry(info) ? 0 : 1;
}

// ---- services ----

int Recorder::ControlService(const std::wstring& name, DWORD control) {
  if (std::find(controlledServices_.begin(), controlledServices_.end(), name) ==
      controlledServices_.end()) {
    transaction_.BeforeServiceChange(name);
    controlledServices_.push_back(name);
  }
  BeforeChange(NamedEntry(journal::Kind::kService, name));
  return ControlNamedService(name, control);
}

int Recorder::RegisterService(const std::wstring& name, const std::wstring& programPath,
                              bool native, DWORD timeoutMs) {
  transaction_.BeforeServiceRegistration(name);
  BeforeChange(NamedEntry(journal::Kind::kService, name));
  INSTALL_MGR::FsRedirectionSwitch redirection = INSTALL_MGR::SwitchOffFsRedirection(native);
  const int result = RunServiceInstallation(programPath, timeoutMs);
  // The caller's failure trace reads the system's reason after redirection is back on.
  const DWORD error = GetLastError();
  redirection.Reset();
  SetLastError(error);
  return result;
}

// ---- not undone ----

void Recorder::DetachFilterAndRestartDevices(const GUID& classGuid, DWORD hardwareIdLength,
                                             const DEVICEID_MGR::CDeviceIdMgr& probe,
                                             const std::wstring& filterName, DWORD property) {
  BeforeChange(NamedEntry(journal::Kind::kFilter, filterName));
  INSTALL_MGR::CInstallMgr(machine_).DetachFilterAndRestartDevices(
      classGuid, hardwareIdLength,
      [&probe](const std::wstring& hardwareId) { return probe.IsMatch(hardwareId); },
      filterName, property);
}

int Recorder::InstallWindowsUpdate(bool* installerRan) {
  BeforeChange(FileEntry(machine_.SystemFolder + product::kUpdatePackageFileName, true));
  return INSTALL_MGR::CInstallMgr(machine_).InstallWindowsUpdate(installerRan);
}

// ---- what the wizard writes when it is shown ----

int Recorder::PublishGroup(const std::wstring& keyName, const std::vector<std::wstring>& values) {
  Keep(KeyEntry(L"SOFTWARE\\" + keyName, kSetupSoftwareView));
  return PublishNumberedValues(keyName, values);
}

int Recorder::WriteDefault(const std::wstring& subkey, const std::wstring& name, DWORD data) {
  Keep(KeyEntry(OwnedSoftwareKey(subkey), kSetupSoftwareView));
  return WriteSoftwareDword(subkey, name, data);
}

void Recorder::SeedProfile(const std::wstring& profileFolder, const std::wstring& sourceFolder,
                           const std::wstring& configFileName,
                           const std::vector<std::wstring>& fileNames) {
  Keep(NamedEntry(journal::Kind::kProfile, profileFolder));
  // A present copy keeps the user's language choice: the folder is seeded only when it is
  // missing, whatever else the folder holds.
  if (PathExists(profileFolder + configFileName)) return;
  CreateDirectoryPath(profileFolder);
  for (const std::wstring& name : fileNames) {
    const std::wstring target = profileFolder + name;
    CopyFileOverwrite(sourceFolder + name, target);
    SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}

int Recorder::RememberLanguage(const std::wstring& profileConfig, const std::wstring& language) {
  BeforeChange(NamedEntry(journal::Kind::kLanguage, language));
  return WriteProfileString(profileConfig, L"Language", L"DefaultLanguage", language);
}

// ---- the end of the run ----

void Recorder::Own(const journal::Entry& entry) { kept_.push_back(entry); }

void Recorder::Rollback() { transaction_.Rollback(); }

int Recorder::Commit(const std::wstring& journalPath) {
  for (const journal::Entry& entry : kept_) transaction_.Own(entry);
  kept_.clear();
  return transaction_.Commit(journalPath);
}

}  // namespace install

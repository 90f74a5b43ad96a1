#include "install/recorder.h"

#include <windows.h>

#include <algorithm>
#include <string>

#include "base/product_names.h"
#include "base/registry_view.h"
#include "base/trace.h"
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

namespace {

// Unique among the runs of this computer: the start time and the process.
std::wstring NewRunId() {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  wchar_t text[48] = {};
  wsprintfW(text, L"%08lx%08lx-%lx", now.dwHighDateTime, now.dwLowDateTime,
            GetCurrentProcessId());
  return text;
}

}  // namespace

bool Recorder::BeforeChange() {
  if (!runJournal_.Active()) return true;
  return runJournal_.Append(transaction_.TakeRecords());
}

std::function<bool(const std::wstring&)> Recorder::Temporaries(bool native) {
  return [this, native](const std::wstring& path) {
    transaction_.BeforeTemporaryFile(path, native);
    return BeforeChange();
  };
}

bool Recorder::Begin(const std::wstring& journalPath) {
  runId_ = NewRunId();
  return runJournal_.Begin(runId_, journalPath) && BeforeChange();
}

void Recorder::Keep(const journal::Entry& change) {
  transaction_.Keep(change);
  BeforeChange();
  kept_.push_back(change);
}

// ---- files and folders ----

int Recorder::WriteFile(const std::wstring& path, const void* bytes, size_t size, bool native) {
  if (!transaction_.BeforeFileWrite(path, native) || !BeforeChange()) return kNotRecorded;
  INSTALL_MGR::FsRedirectionSwitch redirection = INSTALL_MGR::SwitchOffFsRedirection(native);
  return WriteBufferToFile(path, bytes, size, Temporaries(native));
}

int Recorder::CopyFile(const std::wstring& source, const std::wstring& destination) {
  if (!transaction_.BeforeFileWrite(destination, false) || !BeforeChange()) return kNotRecorded;
  const bool copied = CopyFileOverwrite(source, destination, Temporaries(false)) != FALSE;
  SetFileAttributesW(ExtendedLengthPath(destination).c_str(), FILE_ATTRIBUTE_NORMAL);
  return copied ? 0 : 1;
}

int Recorder::CopyTree(const std::wstring& source, const std::wstring& destination) {
  const int copied =
      CopyDirectory(source, destination, [this](const std::wstring& target, CopyItem item) {
        switch (item) {
          case CopyItem::kFolder:
            transaction_.BeforeFolders(target + L"\\", false);
            break;
          case CopyItem::kFile:
            if (!transaction_.BeforeFileWrite(target, false)) return false;
            break;
          case CopyItem::kTemporary:
            transaction_.BeforeTemporaryFile(target, false);
            break;
        }
        return BeforeChange();
      });
  SetFileAttributesW(ExtendedLengthPath(destination).c_str(), FILE_ATTRIBUTE_NORMAL);
  return copied == 2 ? 2 : 0;
}

void Recorder::MakeFolders(const std::wstring& path) {
  transaction_.BeforeFolders(path, false);
  if (BeforeChange()) CreateDirectoryPath(path);
}

void Recorder::MakeShortcut(const ShortcutPlace& place, const std::wstring& targetPath) {
  for (const std::wstring& folder : place.folders) {
    transaction_.BeforeFolders(folder + L"\\", false);
  }
  if (!transaction_.BeforeFileWrite(place.linkPath, false) || !BeforeChange()) return;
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
  if (!BeforeChange()) return kNotRecorded;
  return ::WriteDriverServiceKey(driverName);
}

int Recorder::WriteSoftwareString(const std::wstring& subkey, const std::wstring& name,
                                  const std::wstring& data) {
  const std::wstring key = OwnedSoftwareKey(subkey);
  transaction_.BeforeKeyChange(key, kSetupSoftwareView);
  if (!BeforeChange()) return kNotRecorded;
  return ::WriteSoftwareString(subkey, name, data);
}

int Recorder::AddRunEntry(const std::wstring& name, const std::wstring& commandLine) {
  transaction_.BeforeValueChange(product::kRunKeyPath, kSetupSoftwareView, name);
  if (!BeforeChange()) return kNotRecorded;
  return ::AddRunEntry(name, commandLine);
}

int Recorder::WriteUninstallEntry(const INSTALL_MGR::_REG_UNINSTALL_INFO& info) {
  transaction_.BeforeKeyChange(info.KeyPath, kSetupSoftwareView);
  if (!BeforeChange()) return kNotRecorded;
  return ::WriteUninstallEntry(info) ? 0 : 1;
}

int Recorder::WriteUninstallSize(const std::wstring& keyPath) {
  ULONGLONG bytes = 0;
  for (const journal::Entry& entry : transaction_.Entries()) {
    if (entry.kind != journal::Kind::kFile) continue;
    INSTALL_MGR::FsRedirectionSwitch redirection =
        INSTALL_MGR::SwitchOffFsRedirection(entry.view == 64);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (GetFileAttributesExW(entry.target.c_str(), GetFileExInfoStandard, &data)) {
      bytes += (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    }
  }
  const ULONGLONG kilobytes = (bytes + 1023) / 1024;
  if (!BeforeChange()) return kNotRecorded;
  return ::WriteUninstallEstimatedSize(keyPath, static_cast<DWORD>(std::min<ULONGLONG>(
                                                    kilobytes, MAXDWORD)))
             ? 0
             : 1;
}

// ---- services ----

int Recorder::ControlService(const std::wstring& name, DWORD control) {
  if (std::find(controlledServices_.begin(), controlledServices_.end(), name) ==
      controlledServices_.end()) {
    transaction_.BeforeServiceChange(name);
    controlledServices_.push_back(name);
  }
  if (!BeforeChange()) return kNotRecorded;
  return ControlNamedService(name, control);
}

int Recorder::RegisterService(const std::wstring& name, const std::wstring& programPath,
                              bool native, DWORD timeoutMs) {
  transaction_.BeforeServiceRegistration(name);
  if (!BeforeChange()) return kNotRecorded;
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
  if (!BeforeChange()) return;
  INSTALL_MGR::CInstallMgr(machine_).DetachFilterAndRestartDevices(
      classGuid, hardwareIdLength,
      [&probe](const std::wstring& hardwareId) { return probe.IsMatch(hardwareId); },
      filterName, property);
}

int Recorder::InstallWindowsUpdate(bool* installerRan) {
  if (!BeforeChange()) return kNotRecorded;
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
    CopyFileOverwrite(sourceFolder + name, target, Temporaries(false));
    SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}

int Recorder::RememberLanguage(const std::wstring& profileConfig, const std::wstring& language) {
  return WriteProfileString(profileConfig, L"Language", L"DefaultLanguage", language);
}

// ---- the end of the run ----

void Recorder::Own(const journal::Entry& entry) { kept_.push_back(entry); }

Undone Recorder::Rollback() {
  const Undone undone = transaction_.Rollback();
  runJournal_.End(undone);
  TraceUndone(undone);
  return undone;
}

int Recorder::Commit(const std::wstring& journalPath) {
  for (const journal::Entry& entry : kept_) transaction_.Own(entry);
  kept_.clear();
  const std::string text = transaction_.JournalText(journalPath, runId_);
  if (text.empty()) {
    Trace(L"***** Seal %ls FAIL!, %lu *****\n", journalPath.c_str(), GetLastError());
    return 4;
  }
  ReplacementFile journal(journalPath, Temporaries(false));
  if (!journal.Created()) return 1;
  DWORD written = 0;
  if (!::WriteFile(journal.Handle(), text.data(), static_cast<DWORD>(text.size()), &written,
                   nullptr) ||
      written != text.size()) {
    return 2;
  }
  Trace(L"##### Install journal %ls written, committing run %ls #####\n", journalPath.c_str(),
        runId_.c_str());
  // The one step after which the run is installed: the journal sealed with this run's id is
  // there, and a recovery rolls the run forward instead of back.
  if (!journal.Commit()) return 3;
  Trace(L"##### Committed run %ls #####\n", runId_.c_str());
  transaction_.Drop();
  runJournal_.End();
  return 0;
}

}  // namespace install

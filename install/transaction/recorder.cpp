#include "install/transaction/recorder.h"

#include <windows.h>

#include <algorithm>
#include <string>

#include "base/handles.h"
#include "base/product_names.h"
#include "base/registry_view.h"
#include "base/trace.h"
#include "config/profile.h"
#include "system/files.h"
#include "system/install_mgr.h"
#include "system/paths.h"
#include "system/registry.h"
#include "system/removal.h"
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
  wsprintfW(text, L"%08lx%08lx-%lx", now.dwHighDateTime, now.dwLowDateTime, GetCurrentProcessId());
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

int Recorder::WriteFile(const std::wstring& path, const ContentSource& content, bool native) {
  if (!transaction_.BeforeFileWrite(path, native) || !BeforeChange()) return kNotRecorded;
  INSTALL_MGR::FsRedirectionSwitch redirection = INSTALL_MGR::SwitchOffFsRedirection(native);
  return static_cast<int>(WriteContentToFile(path, content, Temporaries(native)));
}

std::function<bool(const std::wstring&, uint64_t, const Sha256Digest&)> Recorder::SealCheck()
    const {
  if (!sealed_.Sealed()) return nullptr;
  return [this](const std::wstring& source, uint64_t size, const Sha256Digest& digest) {
    const std::wstring problem = sealed_.Problem(source, size, digest);
    if (problem.empty()) return true;
    Trace(L"***** %ls Not installed. *****\n", problem.c_str());
    return false;
  };
}

namespace {

// A system result passed on as the recorder's number: 0, or the Windows error.
int Passed(const Result& result) { return static_cast<int>(result.Error()); }

int CopyResult(CopyOutcome outcome, int notCopied) {
  switch (outcome) {
    case CopyOutcome::kCopied: return 0;
    case CopyOutcome::kContentRefused: return kSourceNotSealed;
    case CopyOutcome::kNotCopied: break;
  }
  return notCopied;
}

}  // namespace

int Recorder::CopyFile(const std::wstring& source, const std::wstring& destination) {
  if (!transaction_.BeforeFileWrite(destination, false) || !BeforeChange()) return kNotRecorded;
  return CopyResult(CopyFileChecked(source, destination, Temporaries(false), SealCheck()), 1);
}

int Recorder::CopyTree(const std::wstring& source, const std::wstring& destination) {
  // The files and temporary files of a batch are recorded one by one and go to the disk
  // together, at kBatch, before the first of them is made; a folder is made right after it is
  // recorded.
  const CopyOutcome copied = CopyDirectory(
      source, destination,
      [this](const std::wstring& target, CopyItem item) {
        switch (item) {
          case CopyItem::kFolder:
            transaction_.BeforeFolders(target + L"\\", false);
            return BeforeChange();
          case CopyItem::kFile: return transaction_.BeforeFileWrite(target, false);
          case CopyItem::kTemporary: transaction_.BeforeTemporaryFile(target, false); return true;
          case CopyItem::kBatch: break;
        }
        return BeforeChange();
      },
      SealCheck());
  SetFileAttributesW(ExtendedLengthPath(destination).c_str(), FILE_ATTRIBUTE_NORMAL);
  return CopyResult(copied, 2);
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
  if (StartMenuShortcutPlace(folderName, shortcutName, upperFolderName, place).Failed()) return;
  MakeShortcut(place, targetPath);
}

void Recorder::MakeDesktopShortcut(const std::wstring& shortcutName, const std::wstring& targetPath,
                                   bool allUsers) {
  ShortcutPlace place;
  if (DesktopShortcutPlace(shortcutName, place, allUsers).Failed()) return;
  MakeShortcut(place, targetPath);
}

// ---- registry ----

int Recorder::WriteDriverServiceKey(const std::wstring& driverName) {
  const std::wstring key = std::wstring(product::kServicesKeyPath) + driverName;
  transaction_.BeforeKeyChange(key, KEY_WOW64_64KEY);
  // The installed driver puts itself into the devices' lower-filter lists.
  transaction_.Own(NamedEntry(journal::Kind::kFilter, driverName));
  if (!BeforeChange()) return kNotRecorded;
  return Passed(::WriteDriverServiceKey(driverName));
}

int Recorder::WriteSoftwareString(const std::wstring& subkey, const std::wstring& name,
                                  const std::wstring& data) {
  const std::wstring key = OwnedSoftwareKey(subkey);
  transaction_.BeforeKeyChange(key, kSetupSoftwareView);
  if (!BeforeChange()) return kNotRecorded;
  return Passed(::WriteSoftwareString(subkey, name, data));
}

int Recorder::AddRunEntry(const std::wstring& name, const std::wstring& commandLine) {
  transaction_.BeforeValueChange(product::kRunKeyPath, kSetupSoftwareView, name);
  if (!BeforeChange()) return kNotRecorded;
  return Passed(::AddRunEntry(name, commandLine));
}

int Recorder::WriteUninstallEntry(const INSTALL_MGR::_REG_UNINSTALL_INFO& info) {
  transaction_.BeforeKeyChange(info.KeyPath, kSetupSoftwareView);
  if (!BeforeChange()) return kNotRecorded;
  return ::WriteUninstallEntry(info).Succeeded() ? 0 : 1;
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
  return ::WriteUninstallEstimatedSize(keyPath,
                                       static_cast<DWORD>(std::min<ULONGLONG>(kilobytes, MAXDWORD)))
                 .Succeeded()
             ? 0
             : 1;
}

int Recorder::WriteActiveSetupEntry(const std::wstring& displayName, const std::wstring& stubPath,
                                    const std::wstring& version) {
  const std::wstring key = product::kActiveSetupKeyPath;
  transaction_.BeforeKeyChange(key, kSetupSoftwareView);
  if (!BeforeChange()) return kNotRecorded;
  // WriteSoftwareString names keys below SOFTWARE\.
  const std::wstring subkey = key.substr(key.find(L'\\') + 1);
  for (const auto& [name, data] : {std::pair<const wchar_t*, const std::wstring&>{L"", displayName},
                                   {L"StubPath", stubPath},
                                   {L"Version", version}}) {
    if (const Result written = ::WriteSoftwareString(subkey, name, data); written.Failed()) {
      return Passed(written);
    }
  }
  return Passed(WriteSoftwareDword(subkey, L"IsInstalled", 1));
}

bool Recorder::RemoveEarlier(const journal::Entry& entry) {
  const REGSAM view = entry.view == 64 ? KEY_WOW64_64KEY : KEY_WOW64_32KEY;
  const std::wstring hive = L"HKLM\\";
  const std::wstring key = entry.target.compare(0, hive.size(), hive) == 0
                               ? entry.target.substr(hive.size())
                               : entry.target;
  Removal removal = Removal::kFailed;
  switch (entry.kind) {
    case journal::Kind::kFile: {
      const bool native = entry.view == 64;
      if (FindLinks(entry.target) != PathLinks::kNone) {
        Trace(L"***** %ls: a link stands on its path; not taken off *****\n", entry.target.c_str());
        return false;
      }
      if (!transaction_.BeforeFileWrite(entry.target, native) || !BeforeChange()) return false;
      INSTALL_MGR::FsRedirectionSwitch redirection = INSTALL_MGR::SwitchOffFsRedirection(native);
      removal = ::DeleteFileW(ExtendedLengthPath(entry.target).c_str()) ||
                        GetLastError() == ERROR_FILE_NOT_FOUND
                    ? Removal::kRemoved
                    : Removal::kFailed;
      break;
    }
    case journal::Kind::kKey:
      transaction_.BeforeKeyChange(key, view);
      if (!BeforeChange()) return false;
      removal = DeleteRegistryKeyTree(view, key);
      break;
    case journal::Kind::kValue:
      transaction_.BeforeValueChange(key, view, entry.valueName);
      if (!BeforeChange()) return false;
      removal = DeleteRegistryValue(view, key, entry.valueName);
      break;
    default: return false;
  }
  if (removal != Removal::kRemoved && removal != Removal::kAbsent) return false;
  removed_.push_back(entry);
  return true;
}

std::vector<journal::Entry> Recorder::Installed() const {
  std::vector<journal::Entry> installed = transaction_.Entries();
  installed.insert(installed.end(), kept_.begin(), kept_.end());
  return installed;
}

// ---- services ----

int Recorder::ControlService(const std::wstring& name, DWORD control) {
  if (std::find(controlledServices_.begin(), controlledServices_.end(), name) ==
      controlledServices_.end()) {
    transaction_.BeforeServiceChange(name);
    controlledServices_.push_back(name);
  }
  if (!BeforeChange()) return kNotRecorded;
  return static_cast<int>(ControlNamedService(name, control));
}

int Recorder::RegisterService(const std::wstring& name, const std::wstring& programPath,
                              bool native, DWORD timeoutMs) {
  transaction_.BeforeServiceRegistration(name);
  if (!BeforeChange()) return kNotRecorded;
  INSTALL_MGR::FsRedirectionSwitch redirection = INSTALL_MGR::SwitchOffFsRedirection(native);
  const int result = static_cast<int>(RunServiceInstallation(programPath, timeoutMs));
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
      [&probe](const std::wstring& hardwareId) { return probe.IsMatch(hardwareId); }, filterName,
      property);
}

int Recorder::InstallWindowsUpdate(bool* installerRan) {
  if (!BeforeChange()) return kNotRecorded;
  return Passed(INSTALL_MGR::CInstallMgr(machine_).InstallWindowsUpdate(installerRan));
}

// ---- what the wizard writes when it is shown ----

int Recorder::PublishGroup(const std::wstring& keyName, const std::vector<std::wstring>& values) {
  Keep(KeyEntry(L"SOFTWARE\\" + keyName, kSetupSoftwareView));
  return Passed(PublishNumberedValues(keyName, values));
}

int Recorder::WriteDefault(const std::wstring& subkey, const std::wstring& name, DWORD data) {
  Keep(KeyEntry(OwnedSoftwareKey(subkey), kSetupSoftwareView));
  return Passed(WriteSoftwareDword(subkey, name, data));
}

namespace {

// Far more than a configuration file holds; a larger file in its place is not read.
constexpr LONGLONG kLargestProfileBytes = 1 << 20;

// The per-user profile copy lies where the user who runs the setup can write: an elevated run
// writes or reads there only when no link stands anywhere on the path, the last name included,
// so that nothing it writes lands elsewhere. False is traced with the reason.
bool ProfilePathUsable(const std::wstring& path) {
  if (FindLinks(path) == PathLinks::kNone) return true;
  Trace(L"***** Profile copy %ls: a link stands on its path; not written *****\n", path.c_str());
  return false;
}

}  // namespace

void Recorder::SeedProfile(const std::wstring& profileFolder, const std::wstring& sourceFolder,
                           const std::wstring& configFileName,
                           const std::vector<std::wstring>& fileNames) {
  Keep(NamedEntry(journal::Kind::kProfile, profileFolder));
  // A present copy keeps the user's language choice: the folder is seeded only when it is
  // missing, whatever else the folder holds.
  if (PathExists(profileFolder + configFileName) || !ProfilePathUsable(profileFolder)) return;
  CreateDirectoryPath(profileFolder);
  for (const std::wstring& name : fileNames) {
    const std::wstring target = profileFolder + name;
    // Each copy is a new file that takes the name's place in one rename: a link planted at the
    // name is replaced, never written through.
    // A copy that fails is not reported: the language is then not remembered.
    if (ProfilePathUsable(target)) {
      static_cast<void>(CopyFileOverwrite(sourceFolder + name, target, Temporaries(false)));
    }
  }
}

int Recorder::RememberLanguage(const std::wstring& profileConfig, const std::wstring& language) {
  if (!ProfilePathUsable(profileConfig)) return 1;
  std::string bytes;
  if (PathExists(profileConfig)) {
    FileHandle file(CreateFileW(ExtendedLengthPath(profileConfig).c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    LARGE_INTEGER size{};
    if (!file || !GetFileSizeEx(file.Get(), &size) || size.QuadPart > kLargestProfileBytes) {
      return 1;
    }
    bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    if (!bytes.empty() &&
        (!::ReadFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) ||
         read != bytes.size())) {
      return 1;
    }
  }
  bool wide = false;
  const std::string written =
      EncodeProfileText(WithProfileValue(DecodeProfileText(bytes, wide), L"Language",
                                         L"DefaultLanguage", language),
                        wide);
  return WriteBufferToFile(profileConfig, written.data(), written.size(), Temporaries(false)) ==
                 Written::kWritten
             ? 0
             : 1;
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
  const std::string text = transaction_.JournalText(journalPath, runId_, removed_);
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
  if (journal.Commit().Failed()) return 3;
  Trace(L"##### Committed run %ls #####\n", runId_.c_str());
  transaction_.Drop();
  runJournal_.End();
  return 0;
}

}  // namespace install

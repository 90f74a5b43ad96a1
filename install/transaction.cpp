#include "install/transaction.h"

#include <windows.h>

#include <optional>
#include <utility>

#include "base/handles.h"
#include "base/product_names.h"
#include "base/trace.h"
#include "system/files.h"
#include "system/install_mgr.h"
#include "system/removal.h"
#include "system/resources.h"
#include "system/services.h"

namespace install {

namespace {

// How long a rollback waits for a folder it created to become empty, or for a file it removes or
// puts back to be let go by another program: 20 x 100 ms at most.
constexpr int kFolderRemovalTries = 20;
constexpr DWORD kFolderRemovalPauseMs = 100;

// Beside the file it keeps, so that putting it back is one rename on the same volume.
constexpr const wchar_t* kKeptAsideSuffix = L".nvq-rollback";

int ViewNumber(REGSAM view) { return view == KEY_WOW64_64KEY ? 64 : 32; }

journal::Entry Entry(journal::Kind kind, int view, const std::wstring& target,
                     const std::wstring& valueName = std::wstring()) {
  journal::Entry entry;
  entry.kind = kind;
  entry.view = view;
  entry.target = target;
  entry.valueName = valueName;
  return entry;
}

bool Exists(const std::wstring& path) {
  return GetFileAttributesW(ExtendedLengthPath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

void TraceUndoFailed(const wchar_t* what, const std::wstring& target) {
  Trace(L"***** Rollback: %ls %ls FAIL!, %lu *****\n", what, target.c_str(), GetLastError());
}

// ---- registry content, as it was ----

struct RegistryValue {
  std::wstring name;
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
};

struct KeyContent {
  std::vector<RegistryValue> values;
  std::vector<std::pair<std::wstring, KeyContent>> subkeys;
};

RegKey OpenKey(HKEY parent, const std::wstring& name, REGSAM access) {
  RegKey key;
  if (RegOpenKeyExW(parent, name.c_str(), 0, access, key.Receive()) != ERROR_SUCCESS) {
    return RegKey();
  }
  return key;
}

KeyContent ReadContent(HKEY key, REGSAM view) {
  KeyContent content;
  DWORD subkeyCount = 0, longestSubkey = 0, valueCount = 0, longestName = 0, longestData = 0;
  if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeyCount, &longestSubkey, nullptr,
                       &valueCount, &longestName, &longestData, nullptr, nullptr) !=
      ERROR_SUCCESS) {
    return content;
  }
  for (DWORD index = 0; index < valueCount; ++index) {
    std::vector<wchar_t> name(longestName + 1);
    RegistryValue value;
    value.data.resize(longestData);
    DWORD nameLength = static_cast<DWORD>(name.size());
    DWORD dataSize = static_cast<DWORD>(value.data.size());
    if (RegEnumValueW(key, index, name.data(), &nameLength, nullptr, &value.type,
                      value.data.data(), &dataSize) != ERROR_SUCCESS) {
      continue;
    }
    value.name.assign(name.data(), nameLength);
    value.data.resize(dataSize);
    content.values.push_back(std::move(value));
  }
  for (DWORD index = 0; index < subkeyCount; ++index) {
    std::vector<wchar_t> name(longestSubkey + 1);
    DWORD nameLength = static_cast<DWORD>(name.size());
    if (RegEnumKeyExW(key, index, name.data(), &nameLength, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS) {
      continue;
    }
    const std::wstring subkeyName(name.data(), nameLength);
    RegKey subkey = OpenKey(key, subkeyName, KEY_READ | view);
    if (subkey) content.subkeys.emplace_back(subkeyName, ReadContent(subkey.Get(), view));
  }
  return content;
}

bool WriteContent(HKEY parent, const std::wstring& name, const KeyContent& content, REGSAM view) {
  RegKey key;
  if (RegCreateKeyExW(parent, name.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_WRITE | view, nullptr, key.Receive(), nullptr) != ERROR_SUCCESS) {
    return false;
  }
  bool whole = true;
  for (const RegistryValue& value : content.values) {
    whole &= RegSetValueExW(key.Get(), value.name.c_str(), 0, value.type, value.data.data(),
                            static_cast<DWORD>(value.data.size())) == ERROR_SUCCESS;
  }
  for (const auto& [subkeyName, subkey] : content.subkeys) {
    whole &= WriteContent(key.Get(), subkeyName, subkey, view);
  }
  return whole;
}

bool ServiceState(const std::wstring& name, bool& running) {
  ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
  if (!manager) return false;
  ServiceHandle service(OpenServiceW(manager.Get(), name.c_str(), SERVICE_QUERY_STATUS));
  if (!service) return false;
  SERVICE_STATUS status{};
  running = QueryServiceStatus(service.Get(), &status) && status.dwCurrentState == SERVICE_RUNNING;
  return true;
}

}  // namespace

journal::Entry FileEntry(const std::wstring& path, bool native) {
  return Entry(journal::Kind::kFile, native ? 64 : 32, path);
}

journal::Entry FolderEntry(const std::wstring& path, bool native) {
  return Entry(journal::Kind::kFolder, native ? 64 : 32, path);
}

journal::Entry KeyEntry(const std::wstring& key, REGSAM view) {
  return Entry(journal::Kind::kKey, ViewNumber(view), L"HKLM\\" + key);
}

journal::Entry ValueEntry(const std::wstring& key, REGSAM view, const std::wstring& name) {
  return Entry(journal::Kind::kValue, ViewNumber(view), L"HKLM\\" + key, name);
}

journal::Entry NamedEntry(journal::Kind kind, const std::wstring& name) {
  return Entry(kind, 0, name);
}

// ---- what a rollback does for each kind of change ----

struct Transaction::Undo {
  virtual ~Undo() = default;
  virtual void Apply() = 0;
  // The run committed: what was kept aside goes.
  virtual void Drop() {}
};

namespace {

// Tries `change` again for a short while when another program holds the file open without
// sharing it for deletion: the shell reading the icon of a program a new shortcut points at, a
// virus scanner looking at a new file. false when it did not succeed.
template <typename Change>
bool WhileShared(const Change& change) {
  for (int attempt = 0; !change(); ++attempt) {
    if (GetLastError() != ERROR_SHARING_VIOLATION || attempt == kFolderRemovalTries) return false;
    Sleep(kFolderRemovalPauseMs);
  }
  return true;
}

class FileUndo final : public Transaction::Undo {
 public:
  FileUndo(std::wstring path, bool native, bool keptAside)
      : path_(std::move(path)), native_(native), keptAside_(keptAside) {}

  void Apply() override {
    INSTALL_MGR::FsRedirectionSwitch redirection = INSTALL_MGR::SwitchOffFsRedirection(native_);
    const std::wstring target = ExtendedLengthPath(path_);
    if (keptAside_) {
      const std::wstring aside = ExtendedLengthPath(KeptAside());
      if (!WhileShared([&] {
            return MoveFileExW(aside.c_str(), target.c_str(),
                               MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
          })) {
        TraceUndoFailed(L"restore", path_);
      }
    } else if (Exists(path_) &&
               !WhileShared([&] { return DeleteFileW(target.c_str()) != FALSE; })) {
      TraceUndoFailed(L"remove", path_);
    }
  }

  void Drop() override {
    if (!keptAside_) return;
    INSTALL_MGR::FsRedirectionSwitch redirection = INSTALL_MGR::SwitchOffFsRedirection(native_);
    DeleteFileW(ExtendedLengthPath(KeptAside()).c_str());
  }

  std::wstring KeptAside() const { return path_ + kKeptAsideSuffix; }

 private:
  std::wstring path_;
  bool native_;
  bool keptAside_;
};

class FolderUndo final : public Transaction::Undo {
 public:
  FolderUndo(std::wstring path, bool native) : path_(std::move(path)), native_(native) {}
  void Apply() override {
    INSTALL_MGR::FsRedirectionSwitch redirection = INSTALL_MGR::SwitchOffFsRedirection(native_);
    if (!Exists(path_)) return;
    // Only an empty folder goes: whatever else is in it was not made by this run. A file just
    // removed stays in its folder while another program (the shell reading a program's icon
    // for a new shortcut, a virus scanner) still has it open, so a folder that is not empty
    // yet gets a short while.
    const std::wstring folder = ExtendedLengthPath(path_);
    for (int attempt = 0; !RemoveDirectoryW(folder.c_str()); ++attempt) {
      if (GetLastError() != ERROR_DIR_NOT_EMPTY || attempt == kFolderRemovalTries) {
        TraceUndoFailed(L"remove folder", path_);
        return;
      }
      Sleep(kFolderRemovalPauseMs);
    }
  }

 private:
  std::wstring path_;
  bool native_;
};

class KeyUndo final : public Transaction::Undo {
 public:
  KeyUndo(std::wstring key, REGSAM view) : key_(std::move(key)), view_(view) {
    RegKey present = OpenKey(HKEY_LOCAL_MACHINE, key_, KEY_READ | view_);
    if (present) content_ = ReadContent(present.Get(), view_);
  }
  void Apply() override {
    DeleteRegistryKeyTree(view_, key_);
    if (content_ && !WriteContent(HKEY_LOCAL_MACHINE, key_, *content_, view_)) {
      TraceUndoFailed(L"restore key", key_);
    }
  }

 private:
  std::wstring key_;
  REGSAM view_;
  std::optional<KeyContent> content_;  // none: the key did not exist
};

class ValueUndo final : public Transaction::Undo {
 public:
  ValueUndo(std::wstring key, REGSAM view, std::wstring name)
      : key_(std::move(key)), view_(view), name_(std::move(name)) {
    RegKey present = OpenKey(HKEY_LOCAL_MACHINE, key_, KEY_READ | view_);
    if (!present) return;
    for (RegistryValue& value : ReadContent(present.Get(), view_).values) {
      if (_wcsicmp(value.name.c_str(), name_.c_str()) == 0) old_ = std::move(value);
    }
  }
  void Apply() override {
    if (!old_) {
      if (DeleteRegistryValue(view_, key_, name_) == Removal::kFailed) {
        TraceUndoFailed(L"remove value", key_ + L"\\" + name_);
      }
      return;
    }
    RegKey key = OpenKey(HKEY_LOCAL_MACHINE, key_, KEY_SET_VALUE | view_);
    if (!key || RegSetValueExW(key.Get(), old_->name.c_str(), 0, old_->type, old_->data.data(),
                               static_cast<DWORD>(old_->data.size())) != ERROR_SUCCESS) {
      TraceUndoFailed(L"restore value", key_ + L"\\" + name_);
    }
  }

 private:
  std::wstring key_;
  REGSAM view_;
  std::wstring name_;
  std::optional<RegistryValue> old_;  // none: the value did not exist
};

// Applied after every other undo: the service's program and keys are back, so it can run again.
class ServiceStateUndo final : public Transaction::Undo {
 public:
  explicit ServiceStateUndo(std::wstring name) : name_(std::move(name)) {
    ServiceState(name_, wasRunning_);
  }
  void Apply() override {
    bool running = false;
    if (!wasRunning_ || !ServiceState(name_, running) || running) return;
    if (ControlNamedService(name_, product::kServiceStart) != 0) {
      TraceUndoFailed(L"start service", name_);
    }
  }

 private:
  std::wstring name_;
  bool wasRunning_ = false;
};

// Applied before the service's program is put back or removed: a running program cannot be.
class ServiceRegistrationUndo final : public Transaction::Undo {
 public:
  explicit ServiceRegistrationUndo(std::wstring name) : name_(std::move(name)) {
    bool running = false;
    existed_ = ServiceState(name_, running);
  }
  void Apply() override {
    if (!existed_) {
      if (StopAndDeleteService(name_) == Removal::kFailed) {
        TraceUndoFailed(L"delete service", name_);
      }
      return;
    }
    bool running = false;
    if (ServiceState(name_, running) && running) {
      ControlNamedService(name_, product::kServiceStop);
    }
  }

 private:
  std::wstring name_;
  bool existed_ = false;
};

}  // namespace

Transaction::Transaction() = default;

// A transaction that was neither committed nor rolled back (the program is ending under a
// running step) leaves the system as it is: undoing from a destructor could race the step.
Transaction::~Transaction() = default;

bool Transaction::Record(journal::Entry entry) {
  for (const journal::Entry& known : entries_) {
    if (known == entry) return false;
  }
  entries_.push_back(std::move(entry));
  return true;
}

bool Transaction::BeforeFileWrite(const std::wstring& path, bool native) {
  // Kept aside once: a second write in the same run replaces this run's own file.
  for (const journal::Entry& known : entries_) {
    if (known.kind == journal::Kind::kFile && known.target == path) return true;
  }
  bool keptAside = false;
  {
    INSTALL_MGR::FsRedirectionSwitch redirection = INSTALL_MGR::SwitchOffFsRedirection(native);
    if (Exists(path)) {
      const std::wstring aside = path + kKeptAsideSuffix;
      if (!CopyFileW(ExtendedLengthPath(path).c_str(), ExtendedLengthPath(aside).c_str(), FALSE)) {
        Trace(L"***** Keep %ls aside FAIL!, %lu *****\n", path.c_str(), GetLastError());
        return false;
      }
      keptAside = true;
    }
  }
  undos_.push_back(std::make_unique<FileUndo>(path, native, keptAside));
  Record(FileEntry(path, native));
  return true;
}

void Transaction::BeforeFolders(const std::wstring& path, bool native) {
  INSTALL_MGR::FsRedirectionSwitch redirection = INSTALL_MGR::SwitchOffFsRedirection(native);
  // Skips the drive ("C:\") or the share ("\\server\share\") at the start: those are never
  // created.
  size_t at = path.size() > 2 && path[1] == L':' ? path.find(L'\\', 3) : std::wstring::npos;
  if (path.compare(0, 2, L"\\\\") == 0) {
    at = path.find(L'\\', 2);
    if (at != std::wstring::npos) at = path.find(L'\\', at + 1);
    if (at != std::wstring::npos) at = path.find(L'\\', at + 1);
  }
  for (; at != std::wstring::npos; at = path.find(L'\\', at + 1)) {
    const std::wstring folder = path.substr(0, at + 1);
    if (Exists(folder)) continue;
    undos_.push_back(std::make_unique<FolderUndo>(folder, native));
    Record(FolderEntry(folder, native));
  }
}

void Transaction::BeforeKeyChange(const std::wstring& key, REGSAM view) {
  if (Record(KeyEntry(key, view))) {
    undos_.push_back(std::make_unique<KeyUndo>(key, view));
  }
}

void Transaction::BeforeValueChange(const std::wstring& key, REGSAM view,
                                    const std::wstring& name) {
  if (Record(ValueEntry(key, view, name))) {
    undos_.push_back(std::make_unique<ValueUndo>(key, view, name));
  }
}

void Transaction::BeforeServiceChange(const std::wstring& name) {
  undos_.push_back(std::make_unique<ServiceStateUndo>(name));
}

void Transaction::BeforeServiceRegistration(const std::wstring& name) {
  // After the program's file in the journal: an uninstall stops and deletes the service before
  // it removes the program.
  if (Record(NamedEntry(journal::Kind::kService, name))) {
    undos_.push_back(std::make_unique<ServiceRegistrationUndo>(name));
  }
}

void Transaction::Own(const journal::Entry& entry) { Record(entry); }

void Transaction::Rollback() {
  Trace(L"##### Rollback: %d changes #####\n", static_cast<int>(undos_.size()));
  for (auto undo = undos_.rbegin(); undo != undos_.rend(); ++undo) (*undo)->Apply();
  undos_.clear();
}

int Transaction::Commit(const std::wstring& journalPath) {
  std::vector<journal::Entry> all;
  // An earlier journal that cannot be read, or is not ours, or is damaged: this run's entries
  // start it anew.
  std::string bytes;
  if (journal::ReadJournalFile(journalPath, bytes) == journal::FileState::kRead) {
    journal::ParseResult earlier = journal::ParseJournal(bytes);
    if (earlier.problem.Found()) {
      Trace(L"***** %ls is no install journal (%ls); written anew *****\n", journalPath.c_str(),
            earlier.problem.reason.c_str());
    } else {
      all = std::move(earlier.entries);
    }
  }
  // FormatJournal leaves out what the earlier installations recorded already.
  all.insert(all.end(), entries_.begin(), entries_.end());
  const std::string text = journal::FormatJournal(all);
  const int written = WriteBufferToFile(journalPath, text.data(), text.size());
  // Without its journal the installation cannot be taken off again: the caller rolls it back,
  // for which everything kept aside must still be there.
  if (written != 0) return written;
  for (const std::unique_ptr<Undo>& undo : undos_) undo->Drop();
  undos_.clear();
  return 0;
}

}  // namespace install

#include "install/transaction/transaction.h"

#include <windows.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "base/decimal.h"
#include "install/transaction/run_journal.h"
#include "install/transaction/run_records.h"

#include "base/handles.h"
#include "base/product_names.h"
#include "base/trace.h"
#include "system/files.h"
#include "system/install_mgr.h"
#include "system/paths.h"
#include "system/removal.h"
#include "system/resources.h"
#include "system/services.h"

namespace install {

namespace {

// How long a rollback waits for a folder it created to become empty, or for a file it removes or
// puts back to be let go by another program: 20 x 100 ms at most.
constexpr int kFolderRemovalTries = 20;
constexpr DWORD kFolderRemovalPauseMs = 100;

int ViewNumber(REGSAM view) { return view == KEY_WOW64_64KEY ? 64 : 32; }
REGSAM ViewOf(int number) { return number == 64 ? KEY_WOW64_64KEY : KEY_WOW64_32KEY; }

// A record's values: the view of a path or a key, what it is about, its word.
RecordData Fields(int view, const std::wstring& target, bool flag = false) {
  RecordData data;
  data.view = view;
  data.target = target;
  data.flag = flag;
  return data;
}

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

Undone UndoFailed(const wchar_t* what, const std::wstring& target) {
  Trace(L"***** Rollback: %ls %ls FAIL!, %lu *****\n", what, target.c_str(), GetLastError());
  return Undone::kFailed;
}

Undone UndoneAtRestart(const wchar_t* what, const std::wstring& target) {
  Trace(L"***** Rollback: %ls is in use: %ls at the next restart *****\n", target.c_str(), what);
  return Undone::kAtRestart;
}

// ---- registry content, as it was ----

struct RegistryValue {
  std::wstring name;
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
};

// A key and its subkeys, each by its path below HKEY_LOCAL_MACHINE with its values: the key
// itself first, then each subkey before its own subkeys.
struct KeyPart {
  std::wstring path;
  std::vector<RegistryValue> values;
};
using KeyContent = std::vector<KeyPart>;

RegKey OpenKey(HKEY parent, const std::wstring& name, REGSAM access) {
  RegKey key;
  if (RegOpenKeyExW(parent, name.c_str(), 0, access, key.Receive()) != ERROR_SUCCESS) {
    return RegKey();
  }
  return key;
}

void ReadContent(HKEY key, const std::wstring& path, REGSAM view, KeyContent& content) {
  content.push_back(KeyPart{path, {}});
  DWORD subkeyCount = 0, longestSubkey = 0, valueCount = 0, longestName = 0, longestData = 0;
  if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeyCount, &longestSubkey, nullptr,
                       &valueCount, &longestName, &longestData, nullptr,
                       nullptr) != ERROR_SUCCESS) {
    return;
  }
  for (DWORD index = 0; index < valueCount; ++index) {
    std::vector<wchar_t> name(longestName + 1);
    RegistryValue value;
    value.data.resize(longestData);
    DWORD nameLength = static_cast<DWORD>(name.size());
    DWORD dataSize = static_cast<DWORD>(value.data.size());
    if (RegEnumValueW(key, index, name.data(), &nameLength, nullptr, &value.type, value.data.data(),
                      &dataSize) != ERROR_SUCCESS) {
      continue;
    }
    value.name.assign(name.data(), nameLength);
    value.data.resize(dataSize);
    content.back().values.push_back(std::move(value));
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
    if (subkey) ReadContent(subkey.Get(), path + L"\\" + subkeyName, view, content);
  }
}

bool WriteContent(const KeyContent& content, REGSAM view) {
  bool whole = true;
  for (const KeyPart& part : content) {
    RegKey key;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, part.path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_WRITE | view, nullptr, key.Receive(), nullptr) != ERROR_SUCCESS) {
      whole = false;
      continue;
    }
    for (const RegistryValue& value : part.values) {
      whole &= RegSetValueExW(key.Get(), value.name.c_str(), 0, value.type, value.data.data(),
                              static_cast<DWORD>(value.data.size())) == ERROR_SUCCESS;
    }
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

// What the undos of one rollback have left to the next restart, for the folders that hold it.
struct Transaction::RollbackState {
  std::vector<std::wstring> atRestart;
};

struct Transaction::Undo {
  virtual ~Undo() = default;
  virtual Undone Apply(RollbackState& state) = 0;
  // The run committed: what was kept aside goes.
  virtual void Drop() {}
  // Its lines in the run journal, from which FromRecords builds it again.
  virtual std::vector<RunRecord> Records() const = 0;
  // It changes `heldFile` or a folder that holds it.
  virtual bool Touches(const std::wstring&) const { return false; }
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

bool RemoveFile(const std::wstring& path) {
  const std::wstring target = ExtendedLengthPath(path);
  SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
  return WhileShared([&] { return DeleteFileW(target.c_str()) != FALSE; });
}

using RollbackState = Transaction::RollbackState;

// A file that stays after the short tries of RemoveFile: in use, it goes at the next restart.
Undone RemoveNowOrAtRestart(const std::wstring& path) {
  switch (DeleteFileNowOrAtRestart(path)) {
    case Removal::kRemoved:
    case Removal::kAbsent: return Undone::kAll;
    case Removal::kAtRestart: return UndoneAtRestart(L"removed", path);
    default: return UndoFailed(L"remove", path);
  }
}

class FileUndo final : public Transaction::Undo {
 public:
  FileUndo(std::wstring path, bool native, bool keptAside)
      : path_(std::move(path)), native_(native), keptAside_(keptAside) {}

  // A file kept aside is put back when its copy is whole (the copy is made under another name
  // and renamed when complete); without the copy the file was never touched. A file the run
  // made goes. A file in use (a running program's) is put back or goes at the next restart.
  Undone Apply(RollbackState& state) override {
    INSTALL_MGR::FsRedirectionSwitch redirection = INSTALL_MGR::SwitchOffFsRedirection(native_);
    Undone undone = Undone::kAll;
    if (keptAside_) {
      const std::wstring aside = ExtendedLengthPath(KeptAside());
      if (Exists(KeptAside()) && !WhileShared([&] {
            return MoveFileExW(aside.c_str(), ExtendedLengthPath(path_).c_str(),
                               MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
          })) {
        switch (ReplaceFileNowOrAtRestart(KeptAside(), path_)) {
          case Removal::kRemoved:
          case Removal::kAbsent: break;
          case Removal::kAtRestart: undone = UndoneAtRestart(L"put back", path_); break;
          default: undone = UndoFailed(L"restore", path_);
        }
      }
      const std::wstring part = KeptAside() + kCopyAsidePartSuffix;
      if (Exists(part)) RemoveFile(part);
    } else if (Exists(path_) && !RemoveFile(path_)) {
      undone = RemoveNowOrAtRestart(path_);
    }
    if (undone == Undone::kAtRestart) state.atRestart.push_back(path_);
    return undone;
  }

  void Drop() override {
    if (!keptAside_) return;
    INSTALL_MGR::FsRedirectionSwitch redirection = INSTALL_MGR::SwitchOffFsRedirection(native_);
    DeleteFileW(ExtendedLengthPath(KeptAside()).c_str());
    DeleteFileW(ExtendedLengthPath(KeptAside() + kCopyAsidePartSuffix).c_str());
  }

  std::vector<RunRecord> Records() const override {
    return {MakeRecord(RecordUndo::kFile, Fields(native_ ? 64 : 32, path_, keptAside_))};
  }
  bool Touches(const std::wstring& heldFile) const override { return SamePath(path_, heldFile); }

  std::wstring KeptAside() const { return path_ + kKeptAsideSuffix; }

 private:
  std::wstring path_;
  bool native_;
  bool keptAside_;
};

class TemporaryUndo final : public Transaction::Undo {
 public:
  TemporaryUndo(std::wstring path, bool native) : path_(std::move(path)), native_(native) {}
  Undone Apply(RollbackState& state) override {
    INSTALL_MGR::FsRedirectionSwitch redirection = INSTALL_MGR::SwitchOffFsRedirection(native_);
    if (!Exists(path_) || RemoveFile(path_)) return Undone::kAll;
    const Undone undone = RemoveNowOrAtRestart(path_);
    if (undone == Undone::kAtRestart) state.atRestart.push_back(path_);
    return undone;
  }
  // A temporary file left over by a run that committed is no use to anyone.
  void Drop() override {
    RollbackState state;
    Apply(state);
  }
  std::vector<RunRecord> Records() const override {
    return {MakeRecord(RecordUndo::kTemporary, Fields(native_ ? 64 : 32, path_))};
  }

 private:
  std::wstring path_;
  bool native_;
};

class FolderUndo final : public Transaction::Undo {
 public:
  FolderUndo(std::wstring path, bool native) : path_(std::move(path)), native_(native) {}
  Undone Apply(RollbackState& state) override {
    INSTALL_MGR::FsRedirectionSwitch redirection = INSTALL_MGR::SwitchOffFsRedirection(native_);
    if (!Exists(path_)) return Undone::kAll;
    // A folder that holds what goes at the next restart goes after it, when it is empty then.
    const bool holdsPending =
        std::any_of(state.atRestart.begin(), state.atRestart.end(),
                    [&](const std::wstring& path) { return PathStartsWith(path, path_); });
    // Only an empty folder goes: whatever else is in it was not made by this run. A file just
    // removed stays in its folder while another program (the shell reading a program's icon
    // for a new shortcut, a virus scanner) still has it open, so a folder that is not empty
    // yet gets a short while.
    const std::wstring folder = ExtendedLengthPath(path_);
    for (int attempt = 0; !RemoveDirectoryW(folder.c_str()); ++attempt) {
      const DWORD error = GetLastError();
      // In use as a running program's current folder, it goes as that program's file does.
      if ((error == ERROR_DIR_NOT_EMPTY && holdsPending) || error == ERROR_SHARING_VIOLATION) {
        if (RemoveAtRestart(path_.substr(0, path_.size() - 1)) != Removal::kAtRestart) {
          return UndoFailed(L"remove folder", path_);
        }
        state.atRestart.push_back(path_);
        return UndoneAtRestart(L"removed when empty", path_);
      }
      if (error != ERROR_DIR_NOT_EMPTY) return UndoFailed(L"remove folder", path_);
      if (attempt == kFolderRemovalTries) {
        // Not a failure: what else it holds is someone else's, and stays with it.
        Trace(L"##### Rollback: %ls stays: it holds files this run did not write #####\n",
              path_.c_str());
        return Undone::kAll;
      }
      Sleep(kFolderRemovalPauseMs);
    }
    return Undone::kAll;
  }
  std::vector<RunRecord> Records() const override {
    return {MakeRecord(RecordUndo::kFolder, Fields(native_ ? 64 : 32, path_))};
  }
  bool Touches(const std::wstring& heldFile) const override {
    return heldFile.size() > path_.size() && PathStartsWith(heldFile, path_);
  }

 private:
  std::wstring path_;
  bool native_;
};

class KeyUndo final : public Transaction::Undo {
 public:
  KeyUndo(std::wstring key, REGSAM view) : key_(std::move(key)), view_(view) {
    RegKey present = OpenKey(HKEY_LOCAL_MACHINE, key_, KEY_READ | view_);
    if (!present) return;
    content_.emplace();
    ReadContent(present.Get(), key_, view_, *content_);
  }
  KeyUndo(std::wstring key, REGSAM view, std::optional<KeyContent> content)
      : key_(std::move(key)), view_(view), content_(std::move(content)) {}
  Undone Apply(RollbackState&) override {
    if (DeleteRegistryKeyTree(view_, key_) == Removal::kFailed) {
      return UndoFailed(L"remove key", key_);
    }
    if (content_ && !WriteContent(*content_, view_)) return UndoFailed(L"restore key", key_);
    return Undone::kAll;
  }
  // The content being rebuilt from the run journal.
  KeyContent* Content() { return content_ ? &*content_ : nullptr; }
  std::vector<RunRecord> Records() const override {
    const int view = ViewNumber(view_);
    std::vector<RunRecord> records = {
        MakeRecord(RecordUndo::kKey, Fields(view, key_, content_.has_value()))};
    if (!content_) return records;
    for (const KeyPart& part : *content_) {
      records.push_back(MakeRecord(RecordUndo::kKeyPart, Fields(view, part.path)));
      for (const RegistryValue& value : part.values) {
        RecordData data = Fields(view, part.path);
        data.name = value.name;
        data.type = value.type;
        data.bytes = value.data;
        records.push_back(MakeRecord(RecordUndo::kKeyValue, data));
      }
    }
    return records;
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
    KeyContent content;
    ReadContent(present.Get(), key_, view_, content);
    for (RegistryValue& value : content.front().values) {
      if (_wcsicmp(value.name.c_str(), name_.c_str()) == 0) old_ = std::move(value);
    }
  }
  ValueUndo(std::wstring key, REGSAM view, std::wstring name, std::optional<RegistryValue> old)
      : key_(std::move(key)), view_(view), name_(std::move(name)), old_(std::move(old)) {}
  Undone Apply(RollbackState&) override {
    if (!old_) {
      return DeleteRegistryValue(view_, key_, name_) == Removal::kFailed
                 ? UndoFailed(L"remove value", key_ + L"\\" + name_)
                 : Undone::kAll;
    }
    RegKey key = OpenKey(HKEY_LOCAL_MACHINE, key_, KEY_SET_VALUE | view_);
    if (!key || RegSetValueExW(key.Get(), old_->name.c_str(), 0, old_->type, old_->data.data(),
                               static_cast<DWORD>(old_->data.size())) != ERROR_SUCCESS) {
      return UndoFailed(L"restore value", key_ + L"\\" + name_);
    }
    return Undone::kAll;
  }
  std::vector<RunRecord> Records() const override {
    RecordData data = Fields(ViewNumber(view_), key_);
    data.name = name_;
    if (old_) {
      data.type = old_->type;
      data.bytes = old_->data;
    }
    return {MakeRecord(RecordUndo::kValue, data)};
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
  ServiceStateUndo(std::wstring name, bool wasRunning)
      : name_(std::move(name)), wasRunning_(wasRunning) {}
  Undone Apply(RollbackState&) override {
    bool running = false;
    if (!wasRunning_ || !ServiceState(name_, running) || running) return Undone::kAll;
    return ControlNamedService(name_, product::kServiceStart) != ServiceControl::kDone
               ? UndoFailed(L"start service", name_)
               : Undone::kAll;
  }
  std::vector<RunRecord> Records() const override {
    return {MakeRecord(RecordUndo::kServiceState, Fields(0, name_, wasRunning_))};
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
  ServiceRegistrationUndo(std::wstring name, bool existed)
      : name_(std::move(name)), existed_(existed) {}
  Undone Apply(RollbackState&) override {
    if (!existed_) {
      switch (StopAndDeleteService(name_)) {
        case Removal::kFailed: return UndoFailed(L"delete service", name_);
        case Removal::kAtRestart:
          // It would not stop: marked for deletion, it goes when its process ends.
          return UndoneAtRestart(L"deleted", name_);
        default: return Undone::kAll;
      }
    }
    // One that would not stop keeps its program in use: that file's own undo says so.
    bool running = false;
    if (ServiceState(name_, running) && running) {
      // The program's own undo reports the file it then cannot put back.
      static_cast<void>(ControlNamedService(name_, product::kServiceStop));
    }
    return Undone::kAll;
  }
  std::vector<RunRecord> Records() const override {
    return {MakeRecord(RecordUndo::kServiceRegistration, Fields(0, name_, existed_))};
  }

 private:
  std::wstring name_;
  bool existed_ = false;
};

}  // namespace

Transaction::Transaction(std::function<bool()> writeAhead) : writeAhead_(std::move(writeAhead)) {}

// A transaction that was neither committed nor rolled back (the program is ending under a
// running step) leaves the system as it is: undoing from a destructor could race the step. The
// run journal on the disk still says what the next run must undo.
Transaction::~Transaction() = default;

namespace {

// The key of a target in the index: upper case as the system's ordinal comparison without case
// folds it. A character the two fold apart only costs a look-up that misses; SameEntry decides.
std::wstring FoldedTarget(const std::wstring& target) {
  if (target.empty()) return target;
  std::wstring folded(target.size(), L'\0');
  const int length = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, target.c_str(),
                                   static_cast<int>(target.size()), folded.data(),
                                   static_cast<int>(folded.size()), nullptr, nullptr, 0);
  return length == static_cast<int>(target.size()) ? folded : target;
}

}  // namespace

bool Transaction::Known(const journal::Entry& entry) const {
  const auto [first, last] = index_.equal_range(FoldedTarget(entry.target));
  return std::any_of(first, last, [this, &entry](const auto& known) {
    return journal::SameEntry(entries_[known.second], entry);
  });
}

bool Transaction::Record(journal::Entry entry) {
  if (Known(entry)) return false;
  index_.emplace(FoldedTarget(entry.target), entries_.size());
  entries_.push_back(std::move(entry));
  return true;
}

void Transaction::Add(std::unique_ptr<Undo> undo) {
  for (RunRecord& record : undo->Records()) records_.push_back(std::move(record));
  undos_.push_back(std::move(undo));
}

std::vector<RunRecord> Transaction::TakeRecords() { return std::exchange(records_, {}); }

bool Transaction::BeforeFileWrite(const std::wstring& path, bool native) {
  // Kept aside once: a second write in the same run replaces this run's own file, whatever the
  // case its path is written in.
  if (Known(FileEntry(path, native))) return true;
  bool present = false;
  {
    INSTALL_MGR::FsRedirectionSwitch redirection = INSTALL_MGR::SwitchOffFsRedirection(native);
    present = Exists(path);
  }
  auto undo = std::make_unique<FileUndo>(path, native, present);
  const std::wstring aside = undo->KeptAside();
  Add(std::move(undo));
  Record(FileEntry(path, native));
  if (!present) return true;
  // On the disk before the copy exists: a run cut off during the copy still removes its part.
  if (writeAhead_ && !writeAhead_()) return false;
  INSTALL_MGR::FsRedirectionSwitch redirection = INSTALL_MGR::SwitchOffFsRedirection(native);
  if (const Result kept = CopyAside(path, aside); kept.Failed()) {
    Trace(L"***** Keep %ls aside FAIL!, %lu *****\n", path.c_str(), kept.Error());
    return false;
  }
  return true;
}

void Transaction::BeforeTemporaryFile(const std::wstring& path, bool native) {
  Add(std::make_unique<TemporaryUndo>(path, native));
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
    // A folder that is there was not made by this run; one this run recorded is there now.
    if (Exists(folder)) continue;
    if (Record(FolderEntry(folder, native))) Add(std::make_unique<FolderUndo>(folder, native));
  }
}

void Transaction::BeforeKeyChange(const std::wstring& key, REGSAM view) {
  if (Record(KeyEntry(key, view))) Add(std::make_unique<KeyUndo>(key, view));
}

void Transaction::BeforeValueChange(const std::wstring& key, REGSAM view,
                                    const std::wstring& name) {
  if (Record(ValueEntry(key, view, name))) Add(std::make_unique<ValueUndo>(key, view, name));
}

void Transaction::BeforeServiceChange(const std::wstring& name) {
  Add(std::make_unique<ServiceStateUndo>(name));
}

void Transaction::BeforeServiceRegistration(const std::wstring& name) {
  // After the program's file in the journal: an uninstall stops and deletes the service before
  // it removes the program.
  if (Record(NamedEntry(journal::Kind::kService, name))) {
    Add(std::make_unique<ServiceRegistrationUndo>(name));
  }
}

void Transaction::Own(const journal::Entry& entry) { Record(entry); }

void Transaction::Keep(const journal::Entry& entry) {
  // Apart from the entries of changes: the audio defaults' key is kept and also changed by the
  // steps, whose change must still be recorded for a rollback.
  if (std::find(kept_.begin(), kept_.end(), entry) != kept_.end()) return;
  kept_.push_back(entry);
  RecordData data;
  data.entry = entry;
  records_.push_back(MakeRecord(RecordUndo::kKeep, data));
}

Undone Transaction::Rollback(const std::wstring& heldFile) {
  Trace(L"##### Rollback: %d changes #####\n", static_cast<int>(undos_.size()));
  if (!rollbackState_) rollbackState_ = std::make_unique<RollbackState>();
  Undone undone = Undone::kAll;
  for (auto undo = undos_.rbegin(); undo != undos_.rend(); ++undo) {
    if (!heldFile.empty() && (*undo)->Touches(heldFile)) {
      held_.push_back(std::move(*undo));
    } else {
      undone = Worse(undone, (*undo)->Apply(*rollbackState_));
    }
  }
  undos_.clear();
  return undone;
}

Undone Transaction::RollbackHeld() {
  if (!rollbackState_) rollbackState_ = std::make_unique<RollbackState>();
  Undone undone = Undone::kAll;
  for (const std::unique_ptr<Undo>& undo : held_) {
    undone = Worse(undone, undo->Apply(*rollbackState_));
  }
  held_.clear();
  return undone;
}

void Transaction::Drop() {
  for (const std::unique_ptr<Undo>& undo : undos_) undo->Drop();
  undos_.clear();
}

std::string Transaction::JournalText(const std::wstring& journalPath, const std::wstring& runId,
                                     const std::vector<journal::Entry>& leftOut) const {
  std::vector<journal::Entry> all;
  // An earlier journal that cannot be read, or is not ours, or is damaged: this run's entries
  // start it anew. One of the first format is read and written again sealed.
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
  all.erase(std::remove_if(all.begin(), all.end(),
                           [&leftOut](const journal::Entry& entry) {
                             return std::any_of(leftOut.begin(), leftOut.end(),
                                                [&entry](const journal::Entry& out) {
                                                  return journal::SameEntry(entry, out);
                                                });
                           }),
            all.end());
  return journal::FormatJournal(all, runId);
}

std::unique_ptr<Transaction> Transaction::FromRecords(const std::vector<RunRecord>& records,
                                                      std::vector<journal::Entry>& kept,
                                                      std::wstring& problem) {
  auto transaction = std::make_unique<Transaction>();
  const auto refuse = [&](const RunRecord& record, const std::wstring& why) {
    problem = L"line " + DecimalText(record.line) + L" (" + record.kind + L"): " + why;
    return nullptr;
  };
  std::vector<std::unique_ptr<Undo>>& undos = transaction->undos_;
  KeyContent* content = nullptr;  // of the key whose parts follow
  for (const RunRecord& record : records) {
    const RecordKind* kind = nullptr;
    RecordData f;
    std::wstring why;
    if (!ReadRecord(record, kind, f, why)) return refuse(record, why);
    const bool native = f.view == 64;
    switch (kind->undo) {
      case RecordUndo::kKeyPart:
        if (content == nullptr) return refuse(record, L"no key before it");
        content->push_back(KeyPart{f.target, {}});
        continue;
      case RecordUndo::kKeyValue:
        if (content == nullptr) return refuse(record, L"no key before it");
        if (content->empty() || !SamePath(content->back().path, f.target)) {
          return refuse(record, L"not a value of the key part before it");
        }
        content->back().values.push_back(
            RegistryValue{f.name, static_cast<DWORD>(*f.type), std::move(f.bytes)});
        continue;
      case RecordUndo::kKeep:
        kept.push_back(f.entry);
        transaction->Record(f.entry);
        break;
      case RecordUndo::kTemporary:
        undos.push_back(std::make_unique<TemporaryUndo>(f.target, native));
        break;
      case RecordUndo::kFolder:
        undos.push_back(std::make_unique<FolderUndo>(f.target, native));
        break;
      case RecordUndo::kFile:
        undos.push_back(std::make_unique<FileUndo>(f.target, native, f.flag));
        break;
      case RecordUndo::kKey:
        undos.push_back(std::make_unique<KeyUndo>(f.target, ViewOf(f.view),
                                                  f.flag ? std::optional<KeyContent>(KeyContent())
                                                         : std::nullopt));
        break;
      case RecordUndo::kValue: {
        std::optional<RegistryValue> old;
        if (f.type) old = RegistryValue{f.name, static_cast<DWORD>(*f.type), std::move(f.bytes)};
        undos.push_back(std::make_unique<ValueUndo>(f.target, ViewOf(f.view), f.name, old));
        break;
      }
      case RecordUndo::kServiceRegistration:
        undos.push_back(std::make_unique<ServiceRegistrationUndo>(f.target, f.flag));
        break;
      case RecordUndo::kServiceState:
        undos.push_back(std::make_unique<ServiceStateUndo>(f.target, f.flag));
        break;
    }
    // The parts and values of a kept key follow it directly.
    content = kind->undo == RecordUndo::kKey && f.flag
                  ? static_cast<KeyUndo*>(undos.back().get())->Content()
                  : nullptr;
  }
  return transaction;
}

}  // namespace install

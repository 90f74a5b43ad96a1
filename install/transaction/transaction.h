// The installation as a transaction. Every change a run makes to the system is recorded before
// it is made, with what it replaces: a file's previous bytes are kept aside, a key's previous
// content and a service's previous state are remembered. Each record is also a line of the run
// journal (run_journal.h; its kinds in run_records.h), which the recorder writes to the disk
// before the change, so that the same undo can be rebuilt from the disk after the run was cut
// off. A run that fails or is cancelled undoes its record in reverse order; a run that succeeds
// drops what it kept aside and writes what the installation owns to the install journal
// (docs/install-journal.md).
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "install/journal/journal_file.h"
#include "install/transaction/run_journal.h"

namespace install {

// The journal's entry for each kind of change. `native`: a path written with the WOW64
// file-system redirection off; `key`: below HKEY_LOCAL_MACHINE, in the registry view `view`
// (KEY_WOW64_32KEY or KEY_WOW64_64KEY); `kind` of a named entry: a service, a filter, the
// profile folder or the language.
journal::Entry FileEntry(const std::wstring& path, bool native);
journal::Entry FolderEntry(const std::wstring& path, bool native);
journal::Entry KeyEntry(const std::wstring& key, REGSAM view);
journal::Entry ValueEntry(const std::wstring& key, REGSAM view, const std::wstring& name);
journal::Entry NamedEntry(journal::Kind kind, const std::wstring& name);

// Beside the file it keeps, so that putting it back is one rename on the same volume.
constexpr const wchar_t* kKeptAsideSuffix = L".nvq-rollback";

class Transaction {
 public:
  // `writeAhead` is asked to make the records taken so far durable before the transaction makes
  // a change of its own (the copy of a file kept aside); false stops that change.
  explicit Transaction(std::function<bool()> writeAhead = nullptr);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  // A file about to be written. `native`: written with the WOW64 file-system redirection off.
  // A present file is copied aside first; false when that copy fails (the file must then not
  // be written, or a rollback could not bring it back).
  bool BeforeFileWrite(const std::wstring& path, bool native);
  // A temporary file about to be created; a rollback removes it if it is still there.
  void BeforeTemporaryFile(const std::wstring& path, bool native);
  // Every folder of `path` up to its last backslash that does not exist yet, outermost first.
  void BeforeFolders(const std::wstring& path, bool native);
  // A registry key below HKEY_LOCAL_MACHINE that the installation owns whole (`view` is
  // KEY_WOW64_32KEY or KEY_WOW64_64KEY): its present values and subkeys are remembered.
  void BeforeKeyChange(const std::wstring& key, REGSAM view);
  // One value in a key the installation shares with others.
  void BeforeValueChange(const std::wstring& key, REGSAM view, const std::wstring& name);
  // A service the run may stop and start again: whether it ran is remembered, and a rollback,
  // after everything else, starts it again. Call before the service is first stopped.
  void BeforeServiceChange(const std::wstring& name);
  // The service's program is in place and about to register the service. A rollback stops the
  // service before its program is put back, and deletes it when it did not exist before.
  void BeforeServiceRegistration(const std::wstring& name);
  // Something the installation owns that a rollback leaves alone (the profile copy, the device
  // filter, the remembered language).
  void Own(const journal::Entry& entry);
  // A change that stays whatever happens to the run (what the wizard writes when shown): a
  // "keep" record of the run journal, so that an uninstaller that finds the run cut off removes
  // it too. It neither undoes nor stops the recording of a later change of the same key.
  void Keep(const journal::Entry& entry);

  // The run-journal records taken since the last call, oldest first.
  std::vector<RunRecord> TakeRecords();

  // Undoes every recorded change, newest first. A file in use (a running program's, or one
  // another program holds open) goes or is put back at the next restart, with the folders the
  // run made around it; that and what cannot be undone at all are traced, naming the file.
  // Undos that touch `heldFile` (the running uninstaller's own program) or a folder that holds
  // it are held back for RollbackHeld, once that program has ended.
  Undone Rollback(const std::wstring& heldFile = std::wstring());
  Undone RollbackHeld();
  // The run committed: what was kept aside goes.
  void Drop();

  // The install journal's text: the entries of the journal at `journalPath` (when it is one
  // that can be read), then this run's, sealed with `runId`, without those of `leftOut` (what an
  // upgrade took off; paths compared without regard to case). Empty when it cannot be sealed.
  std::string JournalText(const std::wstring& journalPath, const std::wstring& runId,
                          const std::vector<journal::Entry>& leftOut = {}) const;

  // Rebuilds the undos of a run from its journal's records. The entries of the records that
  // keep what the run wrote when the wizard was shown go to `kept`. false with `problem` when a
  // record cannot be taken back (its fields are not what its kind needs).
  static std::unique_ptr<Transaction> FromRecords(const std::vector<RunRecord>& records,
                                                  std::vector<journal::Entry>& kept,
                                                  std::wstring& problem);

  const std::vector<journal::Entry>& Entries() const { return entries_; }

  struct Undo;
  struct RollbackState;

 private:
  // false when the entry is known already (the change was recorded before).
  bool Record(journal::Entry entry);
  // Whether the change was recorded: the same kind, view and value name, and the same target
  // without regard to case (journal::SameEntry), as the machine sees it.
  bool Known(const journal::Entry& entry) const;
  void Add(std::unique_ptr<Undo> undo);

  std::function<bool()> writeAhead_;
  std::vector<journal::Entry> entries_;
  // The positions in entries_ by their target folded to upper case: a tree of thousands of files
  // is recorded with one look-up per file, not a pass over every file recorded before.
  std::unordered_multimap<std::wstring, size_t> index_;
  std::vector<std::unique_ptr<Undo>> undos_;
  std::vector<std::unique_ptr<Undo>> held_;
  // What Rollback left to the next restart, for the folders RollbackHeld takes off after it.
  std::unique_ptr<RollbackState> rollbackState_;
  std::vector<RunRecord> records_;
  std::vector<journal::Entry> kept_;  // recorded as kept once each
};

}  // namespace install

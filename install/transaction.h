// The installation as a transaction. Every change a run makes to the system is recorded before
// it is made, with what it replaces: a file's previous bytes are kept aside, a key's previous
// content and a service's previous state are remembered. A run that fails or is cancelled
// undoes its record in reverse order; a run that succeeds drops what it kept aside and writes
// what the installation owns to the install journal (docs/install-journal.md).
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "install/journal_file.h"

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

class Transaction {
 public:
  Transaction();
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  // A file about to be written. `native`: written with the WOW64 file-system redirection off.
  // A present file is copied aside first; false when that copy fails (the file must then not
  // be written, or a rollback could not bring it back).
  bool BeforeFileWrite(const std::wstring& path, bool native);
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
  // Something the installation owns that a rollback leaves alone (the show-time writes, the
  // profile copy, the device filter, the remembered language).
  void Own(const journal::Entry& entry);

  // Undoes every recorded change, newest first; what cannot be undone is traced.
  void Rollback();
  // Writes the journal at `journalPath` (the entries of a journal already there first, then this
  // run's new ones), then drops what was kept aside. 0, or the WriteBufferToFile result: nothing
  // is dropped then, so that a Rollback can still undo the run.
  int Commit(const std::wstring& journalPath);

  const std::vector<journal::Entry>& Entries() const { return entries_; }

  struct Undo;

 private:
  // false when the entry is known already (the change was recorded before).
  bool Record(journal::Entry entry);

  std::vector<journal::Entry> entries_;
  std::vector<std::unique_ptr<Undo>> undos_;
};

}  // namespace install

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

namespace install {

// One line of the install journal.
struct JournalEntry {
  std::wstring kind;
  std::wstring view;  // "32", "64" or "-"
  std::wstring target;
  std::wstring name;  // the value name of a "value" entry; empty otherwise

  bool operator==(const JournalEntry& other) const {
    return kind == other.kind && view == other.view && target == other.target &&
           name == other.name;
  }
};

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
  // A service the run may stop, register or start: whether it existed and ran is remembered.
  void BeforeServiceChange(const std::wstring& name);
  // Something the installation owns that a rollback leaves alone (the show-time writes, the
  // profile copy, the device filter, the remembered language).
  void Own(const JournalEntry& entry);

  // Undoes every recorded change, newest first; what cannot be undone is traced.
  void Rollback();
  // Drops what was kept aside and writes the journal at `journalPath`: the entries of a journal
  // already there first, then this run's new ones. 0, or the WriteBufferToFile result.
  int Commit(const std::wstring& journalPath);

  const std::vector<JournalEntry>& Entries() const { return entries_; }

  struct Undo;

 private:
  void Record(JournalEntry entry);

  std::vector<JournalEntry> entries_;
  std::vector<std::unique_ptr<Undo>> undos_;
};

// The journal's text (header, one line per entry, CR LF) as UTF-8.
std::string JournalText(const std::vector<JournalEntry>& entries);
// The entries of a journal's text; false when it is not a journal of this format.
bool ParseJournal(const std::string& text, std::vector<JournalEntry>& entries);

}  // namespace install

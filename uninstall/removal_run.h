// The uninstaller's work: every entry of a checked journal taken off again, in reverse order,
// after the running applications have been asked to exit.
#pragma once

#include <string>
#include <vector>

#include "install/journal/journal_file.h"

struct RemovalSettings {
  std::wstring installFolder;    // canonical, with its trailing backslash
  std::wstring uninstallerPath;  // the original program file, which is still running
  std::wstring journalPath;
  bool removeProfile = false;
  bool wow64 = false;  // a 32-bit uninstaller on 64-bit Windows
};

struct RemovalOutcome {
  size_t removed = 0;
  size_t atRestart = 0;
  size_t failed = 0;
  // Files and folders inside the installation's folders that no installation wrote.
  std::vector<std::wstring> kept;
  bool profileKept = false;
  // Folders that hold nothing but the running uninstaller: removed once it has ended.
  std::vector<std::wstring> foldersAfterExit;
  bool NothingDone() const { return removed == 0 && atRestart == 0 && failed == 0; }
};

// What the run reports as it goes: a position from 0 to 100, and one line per entry for the log.
class RemovalObserver {
 public:
  virtual ~RemovalObserver() = default;
  virtual void Progress(int percent) = 0;
  virtual void Note(const std::wstring& line) = 0;
};

// The journal file is deleted at the end when nothing failed, so that a later run finds nothing
// to do; after a failure it stays for another run.
RemovalOutcome RemoveEntries(const std::vector<journal::Entry>& entries,
                             const RemovalSettings& settings, RemovalObserver& observer);

// Once the first process has ended: its program file, then the folders it kept from being
// removed, when they are empty by then.
void RemoveAfterExit(const RemovalOutcome& outcome, const RemovalSettings& settings,
                     RemovalObserver& observer);

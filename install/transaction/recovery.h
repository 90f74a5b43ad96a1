// Recovery: the first thing a setup (wizard or unattended) and the uninstaller do. A run journal
// left in the setup's records folder is the mark of a run that was cut off (a crash, a killed
// process, a power cut). Its run had either committed (the install journal carries its id in
// the seal) and is finished, or had not and is undone from the records, newest first, as its
// own rollback would have, after what the run had started and still runs (its service, the
// programs it wrote) has been ended. Everything is traced, and a damaged run journal is undone as
// far as it can be read and then kept for support, never dropped in silence. An undo that is not
// whole is never reported done.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "install/journal/journal_file.h"
#include "install/transaction/transaction.h"
#include "system/machine_facts.h"

namespace install {

struct Recovery {
  bool damaged = false;  // its journal could not be read whole (kept for support)
  // Its records point where no installation writes, or cannot be taken back: nothing was done
  // and the run journal stays; no run may start over it.
  bool refused = false;
  // Files in use go or are put back at the next restart (PendingFileRenameOperations), with the
  // run journal after them: no run may start before it (exit code 3010).
  bool restartPending = false;
  // An undo failed that no restart finishes: the run journal stays for the next try, and no run
  // may start over it (exit code 1603).
  bool failed = false;
  // What the run wrote when the wizard was shown, which a rollback keeps and the installation
  // owns.
  std::vector<journal::Entry> kept;
  // The undos held back because they touch the running uninstaller (RollbackHeld, once it has
  // ended).
  std::unique_ptr<Transaction> held;
};

// `heldFile`: the program file of a running uninstaller, which cannot be removed or replaced
// while it runs.
Recovery RecoverInterruptedRun(const MachineFacts& machine,
                               const std::wstring& heldFile = std::wstring());

}  // namespace install

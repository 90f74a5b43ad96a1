// The single-instance lock of the setup and the uninstaller: one of them at a time changes the
// machine. It is a file in the records folder held open without sharing. Only administrators
// can make that folder's files, and the file's own list lets no one else open it, so no user
// can take the lock first; a named kernel object could be created first by any user.
#pragma once

#include <windows.h>

#include "base/handles.h"

namespace install {

enum class LockOutcome {
  kTaken,
  kHeldByAnother,  // another setup or uninstaller holds it
  kCannotLock,     // no trusted records folder, or the file cannot be opened: traced
};

class RunLock {
 public:
  RunLock() = default;
  // Lets the lock go; the records folder goes when nothing is left in it.
  ~RunLock();
  RunLock(const RunLock&) = delete;
  RunLock& operator=(const RunLock&) = delete;

  // Makes the records folder trusted first (PrepareRecordsFolder). `inheritable`: the handle
  // passes to a child process (the uninstaller's copy), which then holds the lock as well.
  LockOutcome Take(bool inheritable);
  HANDLE Handle() const { return file_.Get(); }

 private:
  FileHandle file_;
};

}  // namespace install

#include "install/transaction/run_lock.h"

#include <windows.h>
#include <sddl.h>

#include <string>

#include "base/product_names.h"
#include "base/trace.h"
#include "install/transaction/run_journal.h"

namespace install {

namespace {

// A run that ends removes the file as it lets go, and the records folder when empty: a setup
// that starts in that moment finds the file being deleted (access denied) or the folder gone,
// and tries again. Bounded: 10 tries, 100 ms apart.
constexpr int kTries = 10;
constexpr DWORD kPauseMs = 100;

}  // namespace

RunLock::~RunLock() {
  if (!file_) return;
  file_.Reset();
  RemoveRecordsFolderIfEmpty();
}

LockOutcome RunLock::Take(bool inheritable) {
  // Only administrators and SYSTEM may open it at all: a user who could read it could hold it.
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;FA;;;SY)(A;;FA;;;BA)",
                                                            SDDL_REVISION_1, &descriptor,
                                                            nullptr)) {
    Trace(L"***** Cannot lock: no access list for the lock file, %lu *****\n", GetLastError());
    return LockOutcome::kCannotLock;
  }
  const LocalMemory owned(descriptor);
  SECURITY_ATTRIBUTES attributes{sizeof(attributes), descriptor, inheritable ? TRUE : FALSE};
  DWORD error = ERROR_SUCCESS;
  for (int attempt = 0; attempt < kTries; ++attempt) {
    if (attempt > 0) Sleep(kPauseMs);
    if (!PrepareRecordsFolder()) {
      Trace(
          L"***** Cannot lock: there is no records folder that only administrators can write "
          L"*****\n");
      return LockOutcome::kCannotLock;
    }
    const std::wstring path = RecordsFolder() + product::kRunLockFileName;
    file_.Reset(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, &attributes,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE,
                            nullptr));
    if (file_) return LockOutcome::kTaken;
    error = GetLastError();
    if (error == ERROR_SHARING_VIOLATION) return LockOutcome::kHeldByAnother;
    if (error != ERROR_ACCESS_DENIED && error != ERROR_PATH_NOT_FOUND &&
        error != ERROR_FILE_NOT_FOUND) {
      break;
    }
  }
  Trace(L"***** Cannot lock: the lock file %ls%ls cannot be opened, %lu *****\n",
        RecordsFolder().c_str(), product::kRunLockFileName, error);
  return LockOutcome::kCannotLock;
}

}  // namespace install

/*
 * Keeps two traces of a run in progress, a journal file in the records folder and a mark under
 * HKLM, and takes both away when the run is over. PrepareRecordsFolder comes before anything in
 * the folder is read. RunJournal::Begin then writes the mark, creates the journal and appends its
 * first two lines; Append adds records, each batch flushed before it returns. End closes the file
 * and hands over to EndRunJournal, where the Undone value decides whether journal and mark go now,
 * the journal waits for a restart, or both stay. The paths are worked out anew at each call, so
 * the functions share no state in memory.
 */
#include "install/transaction/run_journal.h"

#include <windows.h>
#include <sddl.h>
#include <shlobj.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/handles.h"
#include "base/product_names.h"
#include "base/registry_view.h"
#include "base/trace.h"
#include "install/journal/journal_file.h"
#include "system/files.h"
#include "system/paths.h"
#include "system/removal.h"
#include "system/trust.h"

namespace install {

// The result ends in a backslash: file names are appended to it directly, and code that needs the
// folder itself cuts off the last character.
std::wstring RecordsFolder() {
  const std::wstring common = ShellFolderPath(CSIDL_COMMON_APPDATA);
  return common.empty() ? std::wstring() : common + product::kRecordsFolderName + L"\\";
}

std::wstring RunJournalPath() {
  const std::wstring folder = RecordsFolder();
  return folder.empty() ? std::wstring() : folder + product::kRunJournalFileName;
}

namespace {

// "20261218-004512": when something was set aside, in its name.
std::wstring TimeStamp() {
  // Local time to the second, so two names made within one second are equal. PrepareRecordsFolder
  // then fails its move, while SetRunJournalAside replaces the earlier file.
  SYSTEMTIME now{};
  GetLocalTime(&now);
  wchar_t text[32] = {};
  wsprintfW(text, L"%04u%02u%02u-%02u%02u%02u", now.wYear, now.wMonth, now.wDay, now.wHour,
            now.wMinute, now.wSecond);
  return text;
}

std::wstring SoftwareKey() { return std::wstring(L"SOFTWARE\\") + product::kSoftwareKey; }

// Gives false for a missing value, another type than REG_SZ, or an empty text, so a blank value
// counts as no value.
bool ReadString(HKEY key, const wchar_t* name, std::wstring& text) {
  DWORD type = 0;
  DWORD size = 0;
  if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
      type != REG_SZ) {
    return false;
  }
  // Registry text need not end in a NUL. The size is in bytes, and the extra zeroed element ends
  // the text either way: 6 bytes give 4 elements, of which the call fills at most 3.
  std::vector<wchar_t> data(size / sizeof(wchar_t) + 1, L'\0');
  // `size` still holds the first call's result and is the limit here: a value that grew in between
  // fails the read instead of overrunning the buffer.
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) !=
      ERROR_SUCCESS) {
    return false;
  }
  text = data.data();
  return !text.empty();
}

bool WriteString(HKEY key, const wchar_t* name, const std::wstring& text) {
  // REG_SZ data is counted in bytes with its closing NUL: "ab" is written as 6 bytes.
  return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                        static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

}  // namespace

bool WriteRunMark(const RunMark& mark) {
  RegKey key;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, SoftwareKey().c_str(), 0, nullptr, 0,
                      KEY_SET_VALUE | kSetupSoftwareView, nullptr, key.Receive(),
                      nullptr) != ERROR_SUCCESS ||
      !WriteString(key.Get(), product::kRunMarkJournalValue, mark.installJournal) ||
      !WriteString(key.Get(), product::kRunMarkIdValue, mark.runId)) {
    Trace(L"***** Mark the run in HKLM\\%ls FAIL!, %lu *****\n", SoftwareKey().c_str(),
          GetLastError());
    return false;
  }
  // The registry reaches the disk lazily. Without the flush a power cut could leave a run journal
  // on disk whose mark was lost.
  RegFlushKey(key.Get());
  return true;
}

bool ReadRunMark(RunMark& mark) {
  RegKey key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, SoftwareKey().c_str(), 0,
                    KEY_QUERY_VALUE | kSetupSoftwareView, key.Receive()) != ERROR_SUCCESS) {
    return false;
  }
  // Both values must be there. On false `mark` may be half filled, so its content counts only
  // after true.
  return ReadString(key.Get(), product::kRunMarkIdValue, mark.runId) &&
         ReadString(key.Get(), product::kRunMarkJournalValue, mark.installJournal);
}

void RemoveRunMark() {
  RegKey key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, SoftwareKey().c_str(), 0,
                    KEY_QUERY_VALUE | KEY_SET_VALUE | kSetupSoftwareView,
                    key.Receive()) != ERROR_SUCCESS) {
    return;
  }
  RegDeleteValueW(key.Get(), product::kRunMarkIdValue);
  RegDeleteValueW(key.Get(), product::kRunMarkJournalValue);
  DWORD subkeys = 0;
  DWORD values = 0;
  // Values must be counted as well as subkeys: RegDeleteKeyExW refuses a key that has subkeys, but
  // deletes one that has values together with them. A failed query counts as not empty, and the
  // key stays.
  const bool empty =
      RegQueryInfoKeyW(key.Get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values,
                       nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
      subkeys == 0 && values == 0;
  key.Reset();
  // The mark made the key when the run began: an empty key is the mark's, not the product's.
  if (empty) RegDeleteKeyExW(HKEY_LOCAL_MACHINE, SoftwareKey().c_str(), kSetupSoftwareView, 0);
}

bool PrepareRecordsFolder() {
  const std::wstring records = RecordsFolder();
  if (records.empty()) {
    Trace(L"***** The common application-data folder is unknown: no records folder *****\n");
    return false;
  }
  const std::wstring folder = records.substr(0, records.size() - 1);
  // A link in the folder's place is enough to go through the trust check, even when PathExists
  // finds nothing.
  if (PathExists(folder) || FindLinks(folder) != PathLinks::kNone) {
    const TrustDecision trust = CheckPathTrust(folder);
    if (trust.trusted) return MakeProtectedFolder(folder).Succeeded();
    const std::wstring aside = folder + product::kRefusedRecordsFolderInfix + TimeStamp();
    // Without flags this is a plain rename within the volume: the folder goes with all it holds,
    // and a name already taken makes it fail. The caller then gets false rather than a folder that
    // is not trusted.
    if (!MoveFileExW(folder.c_str(), aside.c_str(), 0)) {
      Trace(
          L"***** The records folder %ls is not trusted (%ls), and it cannot be moved aside, "
          L"%lu *****\n",
          folder.c_str(), trust.reason.c_str(), GetLastError());
      return false;
    }
    Trace(L"***** The records folder %ls is not trusted, nothing in it is read: %ls *****\n",
          folder.c_str(), trust.reason.c_str());
    Trace(L"***** It is kept as %ls; a new one is made *****\n", aside.c_str());
  }
  // Made with its protected list, never found: a folder someone made in the meantime is not ours.
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  // Administrators own the folder, and the list takes nothing from the parent (P). SYSTEM and
  // administrators get full access, users read and execute, and files and subfolders inherit all
  // three entries (OICI).
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(
          L"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FRFX;;;BU)", SDDL_REVISION_1,
          &descriptor, nullptr)) {
    return false;
  }
  const LocalMemory owned(descriptor);
  SECURITY_ATTRIBUTES attributes{sizeof(attributes), descriptor, FALSE};
  // Fails when the folder exists by now, which is what keeps a folder made since the check above
  // from being used.
  if (!CreateDirectoryW(folder.c_str(), &attributes)) {
    Trace(L"***** Create the records folder %ls FAIL!, %lu *****\n", folder.c_str(),
          GetLastError());
    return false;
  }
  return MakeProtectedFolder(folder).Succeeded();
}

void RemoveRecordsFolderIfEmpty() {
  const std::wstring folder = RecordsFolder();
  if (!folder.empty()) RemoveDirectoryW(folder.c_str());
}

std::wstring SetRunJournalAside() {
  const std::wstring folder = RecordsFolder();
  if (folder.empty()) return std::wstring();
  const std::wstring aside = folder + product::kRefusedRunJournalPrefix + TimeStamp() + L".txt";
  // The rename is written through, so that after a power cut the journal is not found under its
  // old name again. The run mark is left as it is.
  if (!MoveFileExW((folder + product::kRunJournalFileName).c_str(), aside.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return std::wstring();
  }
  return aside;
}

bool RunJournal::Begin(const std::wstring& runId, const std::wstring& installJournal) {
  // The mark comes first, so a journal never exists without one. The failure paths below take it
  // back.
  if (!WriteRunMark(RunMark{runId, installJournal})) return false;
  const std::wstring folder = RecordsFolder();
  if (folder.empty() || MakeProtectedFolder(folder.substr(0, folder.size() - 1)).Failed()) {
    Trace(L"***** No folder for the run journal: the run cannot be recorded *****\n");
    RemoveRunMark();
    return false;
  }
  const std::wstring path = folder + product::kRunJournalFileName;
  // A link in the journal's place would take its writes elsewhere.
  if (FindLinks(path) != PathLinks::kNone) DeleteFileW(path.c_str());
  // CREATE_NEW fails on a journal that is still there instead of emptying it. Others may read the
  // file while the run goes on, but not write, rename or delete it.
  file_.Reset(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                          FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr));
  if (!file_) {
    Trace(L"***** Create %ls FAIL!, %lu *****\n", path.c_str(), GetLastError());
    RemoveRunMark();
    return false;
  }
  RunRecord header;
  // Widened character by character, which holds for ASCII text only. With no fields, the record
  // becomes a line of just the header.
  header.kind = std::wstring(product::kRunJournalHeader,
                             product::kRunJournalHeader + strlen(product::kRunJournalHeader));
  RunRecord run{L"run", {runId, installJournal}};
  // Nothing on the machine has been changed for the run yet, so a failure here ends it as wholly
  // undone: End deletes the journal and the mark.
  if (!Append({header, run})) {
    End();
    return false;
  }
  Trace(L"##### Run %ls recorded in %ls #####\n", runId.c_str(), path.c_str());
  return true;
}

bool RunJournal::Append(const std::vector<RunRecord>& records) {
  if (records.empty()) return true;
  std::string bytes;
  // The batch goes out in one write. If that is cut off, its earlier lines may be whole, so a
  // reader can meet records whose changes were never made.
  for (const RunRecord& record : records) bytes += FormatRunRecord(record);
  DWORD written = 0;
  // A short write or a failed flush counts as failure too: the caller may make its change only
  // once the records are on the disk.
  if (!WriteFile(file_.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
      written != bytes.size() || !FlushFileBuffers(file_.Get())) {
    Trace(L"***** Write the run journal FAIL!, %lu *****\n", GetLastError());
    return false;
  }
  return true;
}

void RunJournal::End(Undone undone) {
  // The handle does not share deletion, so while it is open the journal could be neither deleted
  // nor renamed.
  file_.Reset();
  EndRunJournal(undone, false);
}

void EndRunJournal(Undone undone, bool keepAsDamaged) {
  const std::wstring folder = RecordsFolder();
  // After a failed undo both the journal and the mark stay, so the next try still finds the run as
  // the marked one.
  if (folder.empty() || undone == Undone::kFailed) return;
  const std::wstring path = folder + product::kRunJournalFileName;
  const std::wstring damaged = folder + product::kDamagedRunJournalFileName;
  if (undone == Undone::kAtRestart) {
    // Appended after the undo's own entries, which the restart carries out first.
    if (keepAsDamaged) {
      MoveFileExW(path.c_str(), damaged.c_str(),
                  MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_REPLACE_EXISTING);
    } else {
      // A journal that cannot be scheduled to go stays, and the next setup finds its run over.
      static_cast<void>(RemoveAtRestart(path));
      // Scheduled after the file because Windows works through the list in order and removes a
      // folder only when it is empty.
      static_cast<void>(RemoveAtRestart(folder.substr(0, folder.size() - 1)));
    }
    return;
  }
  if (keepAsDamaged) {
    MoveFileExW(path.c_str(), damaged.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  } else {
    DeleteFileW(path.c_str());
  }
  // The mark goes with the journal, never before it: a journal that waits for a restart, or
  // stays after a failed undo, must still be the marked run's when the next setup reads it.
  RemoveRunMark();
  // Fails without harm while anything is left in the folder, such as a damaged journal or a file
  // set aside.
  RemoveDirectoryW(folder.c_str());
}

void TraceUndone(Undone undone) {
  switch (undone) {
    case Undone::kAll: break;
    case Undone::kAtRestart:
      Trace(
          L"***** Rollback: the files named above are in use; Windows must restart to finish "
          L"the undo, and no setup runs before it *****\n");
      break;
    case Undone::kFailed:
      Trace(
          L"***** Rollback FAIL!: what is named above could not be undone; the run journal "
          L"%ls stays for the next setup or uninstaller to try again *****\n",
          RunJournalPath().c_str());
      break;
  }
}

bool RunJournalAwaitsRestart() {
  const std::wstring path = RunJournalPath();
  // Looks for the path that EndRunJournal scheduled. An unknown folder gives false, as no journal
  // can be waiting there.
  return !path.empty() && PendingAtRestart(path);
}

}  // namespace install

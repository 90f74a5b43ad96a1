#include "install/run_journal.h"

#include <windows.h>
#include <shlobj.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/product_names.h"
#include "base/trace.h"
#include "install/journal_file.h"
#include "system/files.h"
#include "system/paths.h"
#include "system/removal.h"

namespace install {

std::wstring RecordsFolder() {
  const std::wstring common = ShellFolderPath(CSIDL_COMMON_APPDATA);
  return common.empty() ? std::wstring() : common + product::kRecordsFolderName + L"\\";
}

std::wstring RunJournalPath() {
  const std::wstring folder = RecordsFolder();
  return folder.empty() ? std::wstring() : folder + product::kRunJournalFileName;
}

bool RunJournal::Begin(const std::wstring& runId, const std::wstring& installJournal) {
  const std::wstring folder = RecordsFolder();
  if (folder.empty() || !MakeProtectedFolder(folder.substr(0, folder.size() - 1))) {
    Trace(L"***** No folder for the run journal: the run cannot be recorded *****\n");
    return false;
  }
  const std::wstring path = folder + product::kRunJournalFileName;
  // A link in the journal's place would take its writes elsewhere.
  if (FindLinks(path) != PathLinks::kNone) DeleteFileW(path.c_str());
  file_.Reset(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                          FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr));
  if (!file_) {
    Trace(L"***** Create %ls FAIL!, %lu *****\n", path.c_str(), GetLastError());
    return false;
  }
  RunRecord header;
  header.kind = std::wstring(product::kRunJournalHeader, product::kRunJournalHeader +
                                                             strlen(product::kRunJournalHeader));
  RunRecord run{L"run", {runId, installJournal}};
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
  for (const RunRecord& record : records) bytes += FormatRunRecord(record);
  DWORD written = 0;
  if (!WriteFile(file_.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
      written != bytes.size() || !FlushFileBuffers(file_.Get())) {
    Trace(L"***** Write the run journal FAIL!, %lu *****\n", GetLastError());
    return false;
  }
  return true;
}

void RunJournal::End(Undone undone) {
  file_.Reset();
  EndRunJournal(undone, false);
}

void EndRunJournal(Undone undone, bool keepAsDamaged) {
  const std::wstring folder = RecordsFolder();
  if (folder.empty() || undone == Undone::kFailed) return;
  const std::wstring path = folder + product::kRunJournalFileName;
  const std::wstring damaged = folder + product::kDamagedRunJournalFileName;
  if (undone == Undone::kAtRestart) {
    // Appended after the undo's own entries, which the restart carries out first.
    if (keepAsDamaged) {
      MoveFileExW(path.c_str(), damaged.c_str(),
                  MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_REPLACE_EXISTING);
    } else {
      RemoveAtRestart(path);
      RemoveAtRestart(folder.substr(0, folder.size() - 1));
    }
    return;
  }
  if (keepAsDamaged) {
    MoveFileExW(path.c_str(), damaged.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  } else {
    DeleteFileW(path.c_str());
  }
  RemoveDirectoryW(folder.c_str());
}

void TraceUndone(Undone undone) {
  switch (undone) {
    case Undone::kAll:
      break;
    case Undone::kAtRestart:
      Trace(L"***** Rollback: the files named above are in use; Windows must restart to finish "
            L"the undo, and no setup runs before it *****\n");
      break;
    case Undone::kFailed:
      Trace(L"***** Rollback FAIL!: what is named above could not be undone; the run journal "
            L"%ls stays for the next setup or uninstaller to try again *****\n",
            RunJournalPath().c_str());
      break;
  }
}

bool RunJournalAwaitsRestart() {
  const std::wstring path = RunJournalPath();
  return !path.empty() && PendingAtRestart(path);
}

}  // namespace install

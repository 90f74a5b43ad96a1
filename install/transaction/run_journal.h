// The run journal: the record of a run while it is in progress, on disk, written ahead of every
// change (docs/install-journal.md). Each record is appended and flushed before the change it
// describes is made, so that a run cut off by a crash, a killed process or a power cut leaves
// what the next setup or uninstaller needs to take it back. It lives in a folder of the setup's
// own below the common application-data folder, whatever the install folder is; its presence is
// the mark that a run is in progress.
#pragma once

#include <string>
#include <vector>

#include "base/handles.h"

namespace install {

// How far an undo of a run got; the worse of two is the greater. Only kAll lets the run's
// journal go: a restart pending or a failure keeps it as the mark that the run is not over.
enum class Undone {
  kAll,
  kAtRestart,  // files in use go or are put back at the next restart
  kFailed,     // something no restart finishes: the next setup or uninstaller tries again
};
inline Undone Worse(Undone a, Undone b) { return a > b ? a : b; }
// Says in the trace what an undo that did not get everything leaves, and to whom.
void TraceUndone(Undone undone);

// One line: a kind and its fields (no TAB, CR or LF in any field).
struct RunRecord {
  std::wstring kind;
  std::vector<std::wstring> fields;
  size_t line = 0;  // 1-based, when read
};

// A field for a name that may hold any character: TAB, CR, LF and "%" as "%09", "%0D", "%0A" and
// "%25". Unescape gives false for a "%" not followed by two hexadecimal digits.
std::wstring EscapeField(const std::wstring& text);
bool UnescapeField(const std::wstring& field, std::wstring& text);

// The folder of the setup's records and the run journal in it; empty when the common
// application-data folder is unknown.
std::wstring RecordsFolder();
std::wstring RunJournalPath();

struct RunJournalText {
  std::wstring runId;
  std::wstring installJournal;     // the install journal the run commits to
  std::vector<RunRecord> records;  // what could be read, in order, the run line excluded
  // The last line was cut while it was being written: the change it announced was not made.
  bool cutAtEnd = false;
  // The first line that could not be read (0: none) and why; nothing after it is used.
  size_t damagedLine = 0;
  std::wstring damage;
};

// Reads as far as the text can be read. A file that does not start with the header and the run
// line is damaged at line 1 or 2, with no records.
RunJournalText ParseRunJournal(const std::string& bytes);

// The record as its line, CR LF included, in UTF-8.
std::string FormatRunRecord(const RunRecord& record);

// The writer of one run's journal.
class RunJournal {
 public:
  RunJournal() = default;
  RunJournal(const RunJournal&) = delete;
  RunJournal& operator=(const RunJournal&) = delete;

  // Marks the run in HKLM, then makes the protected folder and the journal with its header and
  // run line, flushed. false, traced, when it cannot: the run must then not start.
  bool Begin(const std::wstring& runId, const std::wstring& installJournal);
  bool Active() const { return file_.Valid(); }
  // Appends the records and flushes them to the disk; false when they are not all there.
  bool Append(const std::vector<RunRecord>& records);
  // The run is over: committed or undone (`undone`, as EndRunJournal takes it; the mark goes
  // with the journal).
  void End(Undone undone = Undone::kAll);

 private:
  FileHandle file_;
};

// After a run was undone or finished, by itself or by a recovery. kAll: the run journal goes (a
// damaged one is kept under the damaged name for support), then the run mark; the folder goes
// when it is empty.
// kAtRestart: the same at the next restart, after the files that wait for it, so that until then
// the next setup finds the run still pending (RunJournalAwaitsRestart). kFailed: it stays as it
// is, for the next try.
void EndRunJournal(Undone undone, bool keepAsDamaged);

// The run journal is to go at the next restart: an undo waits for it.
bool RunJournalAwaitsRestart();

// Makes the records folder one that only administrators and SYSTEM can write, before anything
// in it is read: a folder that is there and not trusted (CheckPathTrust: someone else made it or
// may write it, or it is a link) is moved aside under a time-stamped name and a new protected
// one is made. false, traced, when there is no such folder.
bool PrepareRecordsFolder();
// The records folder goes when nothing is left in it.
void RemoveRecordsFolderIfEmpty();

// Sets the run journal aside under a time-stamped name for support, so that it is never acted
// on; the name it got (empty when it could not be moved).
std::wstring SetRunJournalAside();

// The mark of a run in progress, in the setup's key below HKLM\SOFTWARE (which only
// administrators can write): written before the run journal's first record, removed after the
// run journal. Recovery acts on a run journal only when its run is the marked one, and takes
// the install journal (and so the install folder) from the mark, not from the run journal.
struct RunMark {
  std::wstring runId;
  std::wstring installJournal;
};
bool WriteRunMark(const RunMark& mark);
// false when there is no whole mark.
bool ReadRunMark(RunMark& mark);
// The key goes too when the mark was all it held.
void RemoveRunMark();

}  // namespace install

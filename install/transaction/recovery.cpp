#include "install/transaction/recovery.h"

#include <windows.h>

#include <string>
#include <vector>

#include "base/product_names.h"
#include "base/trace.h"
#include "install/journal/journal_places.h"
#include "install/transaction/run_journal.h"
#include "install/transaction/run_records.h"
#include "system/app_exit.h"
#include "system/paths.h"
#include "system/services.h"
#include "system/trust.h"

namespace install {

namespace {

// The records as install-journal entries, for the same check of places the install journal
// passes before anything is removed: a run journal is trusted no more than an install journal.
// A "keep" record is an entry of its own, checked as FromRecords reads it.
std::vector<journal::Entry> AsEntries(const std::vector<RunRecord>& records) {
  std::vector<journal::Entry> entries;
  for (const RunRecord& record : records) {
    journal::Entry entry;
    if (RecordEntry(record, entry)) entries.push_back(entry);
  }
  return entries;
}

// The first recorded path that passes through a link, asked of each of its names on the machine
// as the uninstaller asks: undoing it would remove or restore something elsewhere.
const journal::Entry* PathThroughLink(const std::vector<journal::Entry>& entries, bool wow64) {
  for (const journal::Entry& entry : entries) {
    if (journal::IsPathKind(entry.kind) && !PassesNoLink(entry.target, wow64 && entry.view == 64)) {
      return &entry;
    }
  }
  return nullptr;
}

// The run had committed: its install journal is there, sealed with its id.
bool Committed(const std::wstring& installJournal, const std::wstring& runId) {
  std::string bytes;
  if (journal::ReadJournalFile(installJournal, bytes) != journal::FileState::kRead) return false;
  const journal::ParseResult parsed = journal::ParseJournal(bytes);
  return !parsed.problem.Found() && parsed.runId == runId;
}

// How long the programs of a cut-off run get to answer the exit broadcast before they are ended.
constexpr DWORD kProgramExitWaitMs = 5000;

// A run cut off leaves running what it started: the service it registered, the service program's
// own registration run, applications. A running program's file can be neither removed nor put
// back, so they are ended before the undo, as the install's preparation clears the way: the
// service stopped, then the exit broadcast, a bounded wait, and ending by process id. Only a
// process whose image is a file this run wrote is ended, never `heldFile` (the uninstaller's own
// first process).
void EndWhatTheRunStarted(const std::vector<RunRecord>& records, const std::wstring& heldFile) {
  std::vector<std::wstring> programs;
  for (const RunRecord& record : records) {
    const RecordKind* kind = nullptr;
    RecordData data;
    std::wstring why;
    if (!ReadRecord(record, kind, data, why)) continue;
    if (kind->undo == RecordUndo::kServiceRegistration) {
      // One that is not registered (the run was cut off before) has nothing to stop; one that
      // does not stop in time runs a file of the run, and its process is ended below.
      if (ControlNamedService(data.target, product::kServiceStop) == ServiceControl::kDone) {
        Trace(L"##### Recovery: the service %ls is stopped #####\n", data.target.c_str());
      }
    } else if (kind->undo == RecordUndo::kFile && !SamePath(data.target, heldFile)) {
      programs.push_back(data.target);
    }
  }
  if (EndPrograms(programs, kProgramExitWaitMs) != 0) {
    Trace(
        L"***** Recovery: a program of the cut-off run could not be ended; its file waits for "
        L"the next restart *****\n");
  }
}

// The reason first and the record on a line of its own: a trace line has a bounded length, and a
// long path must not cut off why.
void TraceRefused(const std::wstring& path, const std::wstring& why, size_t line = 0,
                  const std::wstring& lineText = std::wstring()) {
  Trace(
      L"***** Recovery: the run journal %ls is refused, nothing was undone and it stays for "
      L"support: %ls *****\n",
      path.c_str(), why.c_str());
  if (line != 0) {
    Trace(L"***** Recovery: the refused record, line %u: %ls *****\n", static_cast<unsigned>(line),
          lineText.c_str());
  }
}

// A run journal that is not acted on goes aside for support, with the mark; the run goes on as
// if no run had been cut off.
Recovery SetAside(const std::wstring& why) {
  const std::wstring aside = SetRunJournalAside();
  RemoveRunMark();
  Trace(L"***** Recovery: the run journal is not acted on: %ls *****\n", why.c_str());
  Trace(
      L"***** Recovery: it is kept as %ls; this run goes on as if no run had been cut off "
      L"*****\n",
      aside.empty() ? L"it was (it cannot be moved)" : aside.c_str());
  return Recovery();
}

}  // namespace

Recovery RecoverInterruptedRun(const MachineFacts& machine, const std::wstring& heldFile) {
  Recovery recovery;
  const std::wstring path = RunJournalPath();
  std::string bytes;
  if (path.empty()) return recovery;
  RunMark mark;
  const bool marked = ReadRunMark(mark);
  if (!PathExists(path) && FindLinks(path) == PathLinks::kNone) {
    // A run cut off before its journal's first line had changed nothing.
    if (marked) RemoveRunMark();
    return recovery;
  }
  // Nothing in the journal is read before its folder and file are known to be writable by
  // administrators and SYSTEM alone.
  TrustDecision trust = CheckPathTrust(RecordsFolder());
  if (trust.trusted) trust = CheckPathTrust(path);
  if (!trust.trusted) {
    return SetAside(
        L"it or its folder could have been written by someone other than "
        L"administrators (" +
        trust.reason + L")");
  }
  switch (journal::ReadJournalFile(path, bytes)) {
    case journal::FileState::kMissing: return recovery;
    case journal::FileState::kUnreadable:
      recovery.refused = true;
      TraceRefused(path, L"it cannot be read");
      return recovery;
    case journal::FileState::kRead: break;
  }
  const RunJournalText text = ParseRunJournal(bytes);
  // Only a run that marked itself in HKLM, which only administrators can write, is taken back;
  // its install folder comes from that mark, never from the journal.
  if (!marked) {
    return SetAside(L"no run is marked in HKLM\\SOFTWARE\\" + std::wstring(product::kSoftwareKey));
  }
  if (text.runId != mark.runId) {
    return SetAside(L"its run " + (text.runId.empty() ? L"(none)" : text.runId) +
                    L" is not the run marked in HKLM, " + mark.runId);
  }
  Trace(L"##### Recovery: a run was cut off (%ls, run %ls): finishing it first #####\n",
        path.c_str(), text.runId.empty() ? L"unknown" : text.runId.c_str());
  if (text.damagedLine != 0) {
    recovery.damaged = true;
    Trace(
        L"***** Recovery: the run journal is damaged at line %u (%ls): the %u records before "
        L"it are undone *****\n",
        static_cast<unsigned>(text.damagedLine), text.damage.c_str(),
        static_cast<unsigned>(text.records.size()));
  }
  if (text.cutAtEnd) {
    Trace(
        L"##### Recovery: its last record was cut off as it was written; the change it "
        L"announced was not made #####\n");
  }

  std::vector<journal::Entry> kept;
  std::wstring problem;
  std::unique_ptr<Transaction> transaction = Transaction::FromRecords(text.records, kept, problem);
  if (!transaction) {
    recovery.refused = true;
    TraceRefused(path, problem);
    return recovery;
  }
  std::vector<journal::Entry> entries = AsEntries(text.records);
  entries.insert(entries.end(), kept.begin(), kept.end());
  const size_t slash = mark.installJournal.find_last_of(L'\\');
  const std::wstring installFolder =
      slash == std::wstring::npos ? std::wstring() : mark.installJournal.substr(0, slash + 1);
  const journal::Problem outside =
      journal::CheckPlaces(entries, QueryJournalPlaces(installFolder, machine));
  if (outside.Found()) {
    recovery.refused = true;
    TraceRefused(path, outside.reason, outside.line, outside.lineText);
    return recovery;
  }

  if (const journal::Entry* linked = PathThroughLink(entries, machine.IsWow64 != 0)) {
    recovery.refused = true;
    TraceRefused(path,
                 L"the path passes through a link (a symbolic link, junction or mount point) "
                 L"and would change something elsewhere",
                 linked->line, journal::EntryText(*linked));
    return recovery;
  }

  recovery.kept = std::move(kept);
  Undone undone = Undone::kAll;
  if (!text.runId.empty() && Committed(mark.installJournal, text.runId)) {
    Trace(L"##### Recovery: run %ls had committed to %ls: dropping what it kept aside #####\n",
          text.runId.c_str(), mark.installJournal.c_str());
    transaction->Drop();
  } else if (RunJournalAwaitsRestart()) {
    // Undone already, but for files that go or come back when Windows restarts; the run journal
    // goes with them. A run now would write where those are still to happen.
    Trace(
        L"***** Recovery: run %ls was undone but for files in use that Windows replaces or "
        L"removes at its next restart; restart Windows, then run the setup again *****\n",
        text.runId.empty() ? L"unknown" : text.runId.c_str());
    recovery.restartPending = true;
    return recovery;
  } else {
    Trace(L"##### Recovery: run %ls had not committed: undoing its %u records #####\n",
          text.runId.empty() ? L"unknown" : text.runId.c_str(),
          static_cast<unsigned>(text.records.size()));
    EndWhatTheRunStarted(text.records, heldFile);
    undone = transaction->Rollback(heldFile);
  }
  EndRunJournal(undone, recovery.damaged);
  switch (undone) {
    case Undone::kAll:
      if (recovery.damaged) {
        Trace(L"***** Recovery: the damaged run journal is kept as %ls%ls *****\n",
              RecordsFolder().c_str(), product::kDamagedRunJournalFileName);
      }
      Trace(L"##### Recovery: done #####\n");
      break;
    case Undone::kAtRestart:
      recovery.restartPending = true;
      Trace(
          L"***** Recovery: not done: the files named above are in use and are removed or put "
          L"back when Windows restarts; restart Windows, then run the setup again *****\n");
      break;
    case Undone::kFailed:
      recovery.failed = true;
      Trace(
          L"***** Recovery FAIL!: what is named above could not be undone; the run journal %ls "
          L"stays for the next try *****\n",
          path.c_str());
      break;
  }
  recovery.held = std::move(transaction);
  return recovery;
}

}  // namespace install

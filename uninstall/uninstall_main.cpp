// The uninstaller of the NVQ audio software (NvqUninstall.exe in the install folder). It reads
// the install journal beside it and removes, in reverse order, everything the installations
// recorded there (docs/install-journal.md, README "Uninstalling").
//
//   NvqUninstall.exe [/S] [/LOG=<file>] [/REMOVEPROFILE]
//   NvqUninstall.exe /USERCOPY [/LOG=<file>]
//
// /S runs without a window (the per-user profile copy is kept unless /REMOVEPROFILE is given);
// /LOG= appends a UTF-8 log with a time stamp on every line. Exit codes as the setup's
// unattended mode: 0 done (or nothing to do), 3010 done but a file in use goes at the next
// restart, 1602 cancelled, 1603 failed or the journal refused. /USERCOPY removes nothing: Active
// Setup starts it as each user at their sign-in after a run as LocalSystem, and it makes that
// user's profile copy (uninstall/user_copy.h).
#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/command_line.h"
#include "base/decimal.h"
#include "base/exit_codes.h"
#include "base/fault.h"
#include "base/handles.h"
#include "base/product_names.h"
#include "base/trace.h"
#include "install/journal/journal_file.h"
#include "install/journal/journal_places.h"
#include "install/transaction/recovery.h"
#include "install/transaction/run_journal.h"
#include "install/transaction/run_lock.h"
#include "payloads/common/run_log.h"
#include "uninstall/copy_folder.h"
#include "uninstall/machine_checks.h"
#include "uninstall/relaunch.h"
#include "uninstall/removal_run.h"
#include "uninstall/uninstall_log.h"
#include "uninstall/user_copy.h"
#include "uninstall/uninstall_texts.h"
#include "uninstall/uninstall_window.h"
#include "system/files.h"
#include "system/machine_facts.h"
#include "system/removal.h"
#include "system/safe_loading.h"
#include "ui/application.h"

namespace {

// What a fault (base/fault.h) in the copy does before the process ends, as an uninstall that
// stopped on an error: logged, and told to the first process, which is waiting for the code.
// Set once before the copy's work starts a second thread.
struct CopyFault {
  const UninstallLog* log = nullptr;
  ResultReport* report = nullptr;
};
CopyFault copyFault;

unsigned int ReportCopyFault(const wchar_t*) {
  if (copyFault.log != nullptr) copyFault.log->Line(L"the uninstaller stopped on an error");
  if (copyFault.report != nullptr) copyFault.report->Send(exit_code::kFailed);
  return exit_code::kFailed;
}

// The copy's last log line: after it, the run has changed all it will.
constexpr const wchar_t* kCopyEndsLine = L"the temporary copy ends";
constexpr const wchar_t* kAlreadyRunningText =
    L"A setup or another uninstaller of this software is running: nothing was changed. Wait "
    L"until it has ended, then start this one again.";

constexpr const wchar_t* kCannotLockText =
    L"The uninstaller cannot take its lock against setups of this software, so it cannot know "
    L"that none runs: nothing was changed.";

// The log line and exit code of a lock not taken: 1618 when another run holds it; 1603 when it
// cannot be taken at all (the lock's trace line says why), which is not a run to wait for.
int LockRefused(install::LockOutcome outcome, const UninstallLog& log) {
  if (outcome == install::LockOutcome::kHeldByAnother) {
    log.Line(kAlreadyRunningText);
    return exit_code::kAlreadyRunning;
  }
  log.Line(kCannotLockText);
  return exit_code::kFailed;
}

struct Arguments {
  bool silent = false;
  bool removeProfile = false;
  bool userCopy = false;
  std::wstring logPath;
  std::wstring origin;  // in the copy: the original program file
  std::wstring report;  // in the copy: the inherited handles
  std::wstring unknown;
};

Arguments ParseArguments() {
  Arguments args;
  for (const std::wstring& word : ProcessArguments()) {
    Switch given;
    const bool isSwitch = ParseSwitch(word, given);
    if (isSwitch && given.Is(L"S")) {
      args.silent = true;
    } else if (isSwitch && given.Is(L"REMOVEPROFILE")) {
      args.removeProfile = true;
    } else if (isSwitch && given.Is(product::kUserCopySwitch)) {
      args.userCopy = true;
    } else if (isSwitch && given.Is(L"LOG", true)) {
      args.logPath = given.value;
    } else if (isSwitch && given.Is(kOriginSwitch, true)) {
      args.origin = given.value;
    } else if (isSwitch && given.Is(kReportSwitch, true)) {
      args.report = given.value;
    } else if (args.unknown.empty()) {
      args.unknown = word;
    }
  }
  return args;
}

std::wstring FullPath(const std::wstring& path) {
  const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return path;
  std::vector<wchar_t> buffer(needed);
  const DWORD length = GetFullPathNameW(path.c_str(), needed, buffer.data(), nullptr);
  return length == 0 || length >= needed ? path : std::wstring(buffer.data(), length);
}

// The options the copy gets from the first process, with the log's path made absolute (the
// copy starts in another working folder).
std::wstring ForwardedArguments(const Arguments& args) {
  std::wstring text;
  if (args.silent) text += L" /S";
  if (args.removeProfile) text += L" /REMOVEPROFILE";
  if (!args.logPath.empty()) text += L" \"/LOG=" + FullPath(args.logPath) + L"\"";
  return text;
}

// ---- the copy's run ----

std::wstring TabsAsSpaces(std::wstring text) {
  for (wchar_t& c : text) {
    if (c == L'\t') c = L' ';
  }
  return text;
}

std::wstring RefusalText(const std::wstring& journalPath, const journal::Problem& problem) {
  std::wstring text = L"The install journal " + journalPath + L" is refused";
  if (problem.line != 0) {
    text +=
        L" at line " + DecimalText(problem.line) + L" (" + TabsAsSpaces(problem.lineText) + L")";
  }
  return text + L": " + problem.reason + L". Nothing was removed.";
}

int ExitCodeOf(const RemovalOutcome& outcome) {
  if (outcome.failed != 0) return exit_code::kFailed;
  return outcome.atRestart != 0 ? exit_code::kRestartNeeded : exit_code::kSuccess;
}

std::wstring ResultText(const RemovalOutcome& outcome, const UninstallTexts& texts) {
  std::wstring text = texts.Get(outcome.failed != 0      ? UiText::kFailed
                                : outcome.atRestart != 0 ? UiText::kDoneRestart
                                : outcome.NothingDone()  ? UiText::kNothingToDo
                                                         : UiText::kDone);
  if (!outcome.kept.empty()) {
    text += L"\n" + texts.Get(UiText::kKeptFiles);
    // The window has room for a few; the log lists them all.
    constexpr size_t kShown = 3;
    for (size_t index = 0; index < outcome.kept.size() && index < kShown; ++index) {
      text += L"\n" + outcome.kept[index];
    }
    if (outcome.kept.size() > kShown) text += L"\n...";
  }
  return text;
}

class LogObserver : public RemovalObserver {
 public:
  explicit LogObserver(const UninstallLog& log) : log_(log) {}
  void Progress(int) override {}
  void Note(const std::wstring& line) override { log_.Line(line); }

 private:
  const UninstallLog& log_;
};

class WindowObserver : public LogObserver {
 public:
  WindowObserver(const UninstallLog& log, const std::function<void(int)>& progress)
      : LogObserver(log), progress_(progress) {}
  void Progress(int percent) override { progress_(percent); }

 private:
  const std::function<void(int)>& progress_;
};

struct CopyRun {
  int exitCode = exit_code::kFailed;
  bool removeOriginal = false;
  RemovalOutcome outcome;
  RemovalSettings settings;
  // What the recovery of a cut-off run held back because it touches this program's file.
  std::unique_ptr<install::Transaction> held;
  // That recovery left files in use to the next restart.
  bool restartPending = false;
};

// What shows that the product is installed even without a journal: its uninstall entry or its
// device service. Empty when neither is there.
std::wstring InstalledTraces() {
  RegKey entry;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, product::kUninstallKeyPath, 0,
                    KEY_QUERY_VALUE | KEY_WOW64_32KEY, entry.Receive()) == ERROR_SUCCESS) {
    return std::wstring(L"the uninstall entry HKLM\\") + product::kUninstallKeyPath;
  }
  ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
  ServiceHandle service(
      manager ? OpenServiceW(manager.Get(), product::kDeviceServiceName, SERVICE_QUERY_STATUS)
              : nullptr);
  if (service) return std::wstring(L"the service ") + product::kDeviceServiceName;
  return std::wstring();
}

// Adds what a recovered run kept (its show-time writes) to the journal's entries, once each.
void AddKept(std::vector<journal::Entry>& entries, const std::vector<journal::Entry>& kept) {
  for (const journal::Entry& entry : kept) {
    if (std::find(entries.begin(), entries.end(), entry) == entries.end()) entries.push_back(entry);
  }
}

// Shows a message in the window, or only logs it in a silent run.
int Tell(const Arguments& args, const UninstallLog& log, const UninstallTexts& texts,
         const std::wstring& message, int exitCode) {
  log.Line(message);
  if (args.silent) return exitCode;
  UninstallWindow window(texts, false);
  return window.RunMessage(message, exitCode);
}

CopyRun Uninstall(const Arguments& args, const UninstallLog& log) {
  CopyRun run;
  RemovalSettings& settings = run.settings;
  settings.uninstallerPath = journal::CanonicalPath(args.origin);
  const size_t slash = settings.uninstallerPath.find_last_of(L'\\');
  if (settings.uninstallerPath.empty() || slash == std::wstring::npos) {
    log.Line(L"not a program path: " + args.origin);
    return run;
  }
  settings.installFolder = settings.uninstallerPath.substr(0, slash + 1);
  settings.journalPath = settings.installFolder + product::kJournalFileName;
  const MachineFacts machine = ReadMachineFacts();
  settings.wow64 = machine.IsWow64 != 0;
  UninstallTexts texts;

  // First of all: a setup that was cut off is finished, forward or back.
  install::Recovery recovery = install::RecoverInterruptedRun(machine, settings.uninstallerPath);
  run.held = std::move(recovery.held);
  if (recovery.refused || recovery.failed) {
    run.exitCode =
        Tell(args, log, texts,
             L"The record of an interrupted setup in " + install::RecordsFolder() +
                 (recovery.refused ? L" cannot be used" : L" could not be undone whole") +
                 L" (the log says why). Nothing was removed.",
             exit_code::kFailed);
    return run;
  }
  // What the restart removes or puts back does not stand in the way of removing the rest.
  run.restartPending = recovery.restartPending;

  std::string bytes;
  journal::ParseResult parsed;
  switch (journal::ReadJournalFile(settings.journalPath, bytes)) {
    case journal::FileState::kMissing: break;
    case journal::FileState::kUnreadable:
      run.exitCode = Tell(args, log, texts,
                          L"The install journal " + settings.journalPath +
                              L" cannot be read. Nothing was removed.",
                          exit_code::kFailed);
      return run;
    case journal::FileState::kRead: {
      const TrustDecision writers = CheckJournalWriters(settings.journalPath);
      if (!writers.trusted) {
        run.exitCode = Tell(args, log, texts,
                            L"The install journal " + settings.journalPath +
                                L" is refused: someone other than administrators could have "
                                L"written it (" +
                                writers.reason + L"). Nothing was removed.",
                            exit_code::kFailed);
        return run;
      }
      parsed = journal::ParseJournal(bytes);
      break;
    }
  }
  journal::Problem problem = parsed.problem;
  if (!problem.Found() && parsed.entries.empty()) {
    // No journal, or one that lists nothing: either nothing is installed, or the product is
    // there and this uninstaller cannot know what to remove.
    const std::wstring traces = InstalledTraces();
    if (!traces.empty() && recovery.kept.empty()) {
      run.exitCode = Tell(args, log, texts,
                          L"The install journal " + settings.journalPath +
                              (bytes.empty() ? L" is missing" : L" lists nothing") +
                              L", but the product is installed (" + traces +
                              L" exists). Nothing was removed; run the setup again to repair "
                              L"the installation, then uninstall it.",
                          exit_code::kFailed);
      return run;
    }
    if (recovery.kept.empty()) {
      run.exitCode = Tell(args, log, texts,
                          texts.Get(UiText::kNothingToDo) + L" (" + settings.journalPath + L")",
                          exit_code::kSuccess);
      return run;
    }
  }
  if (!problem.Found()) {
    AddKept(parsed.entries, recovery.kept);
    problem =
        journal::CheckPlaces(parsed.entries, QueryJournalPlaces(settings.installFolder, machine));
  }
  if (!problem.Found()) {
    problem = CheckOnMachine(parsed.entries, settings.installFolder, settings.wow64);
  }
  if (problem.Found()) {
    run.exitCode = Tell(args, log, texts,
                        texts.Get(UiText::kJournalRefused) + L"\n" +
                            RefusalText(settings.journalPath, problem),
                        exit_code::kFailed);
    return run;
  }

  bool hasProfile = false;
  for (const journal::Entry& entry : parsed.entries) {
    if (entry.kind == journal::Kind::kLanguage) texts.Load(settings.installFolder, entry.target);
    if (entry.kind == journal::Kind::kProfile) hasProfile = true;
  }
  log.Line(L"journal " + settings.journalPath + L": " + DecimalText(parsed.entries.size()) +
           L" entries");

  if (args.silent) {
    settings.removeProfile = args.removeProfile;
    LogObserver observer(log);
    run.outcome = RemoveEntries(parsed.entries, settings, observer);
    run.exitCode = ExitCodeOf(run.outcome);
    log.Line(ResultText(run.outcome, texts));
  } else {
    UninstallWindow window(texts, hasProfile);
    run.exitCode =
        window.RunConfirmation([&](bool removeProfile, const std::function<void(int)>& progress) {
          settings.removeProfile = removeProfile;
          WindowObserver observer(log, progress);
          run.outcome = RemoveEntries(parsed.entries, settings, observer);
          const std::wstring text = ResultText(run.outcome, texts);
          log.Line(text);
          return WorkResult{ExitCodeOf(run.outcome), text};
        });
    if (run.exitCode == exit_code::kCancelled) {
      log.Line(L"cancelled: nothing was removed");
      return run;
    }
  }
  // With no journal, only what a cut-off run kept was removed: this program is not one that
  // installation placed.
  run.removeOriginal = run.outcome.failed == 0 && !bytes.empty();
  return run;
}

int RunCopy(const Arguments& args, const UninstallLog& log) {
  ResultReport report(args.report);
  // A copy started without the first process's lock takes it itself.
  install::RunLock lock;
  if (!report.HoldsLock()) {
    const install::LockOutcome taken = lock.Take(false);
    if (taken != install::LockOutcome::kTaken) {
      const int code = LockRefused(taken, log);
      report.Send(code);
      return code;
    }
  }
  // The recovery's trace lines join this log.
  if (!args.logPath.empty()) {
    std::wstring refusal;
    if (FileHandle trace = OpenLogFile(args.logPath, refusal)) SetTraceLog(std::move(trace));
  }
  // A window that could not be made or no memory: nothing more is done.
  copyFault = CopyFault{&log, &report};
  SetFaultReporter(ReportCopyFault);
  CopyRun run = Uninstall(args, log);
  // Done, but not whole before the restart.
  if (run.restartPending && run.exitCode == exit_code::kSuccess) {
    run.exitCode = exit_code::kRestartNeeded;
  }
  log.Line(L"exit code " + DecimalText(run.exitCode));
  report.Send(run.exitCode);
  // Told already: a later fault only ends the process.
  copyFault.report = nullptr;
  const bool firstEnded = (run.removeOriginal || run.held) && report.WaitForFirstProcess();
  if (run.held) {
    // What the recovery held back: the first process's file, and the folders that held it.
    run.held->RollbackHeld();
  }
  if (run.removeOriginal) {
    LogObserver observer(log);
    if (firstEnded) {
      RemoveAfterExit(run.outcome, run.settings, observer);
    } else {
      if (RemoveAtRestart(run.settings.uninstallerPath) == Removal::kFailed) {
        log.Line(L"the first process did not end in time, and " + run.settings.uninstallerPath +
                 L" cannot be marked for removal at the next restart: it stays");
      } else {
        log.Line(L"the first process did not end in time: " + run.settings.uninstallerPath +
                 L" is removed at the next restart");
      }
    }
  }
  // This copy cannot delete its own running file, nor the folder it runs in: Windows does at
  // the next restart, the file first.
  // The copy lies in the temporary folder, which Windows clears in its own time if this fails.
  const std::wstring self = OwnModulePath();
  static_cast<void>(RemoveAtRestart(self));
  const std::wstring folder = CopyFolderOf(self);
  if (!folder.empty()) static_cast<void>(RemoveAtRestart(folder));
  log.Line(kCopyEndsLine);
  return run.exitCode;
}

int RunFirst(const Arguments& args, const UninstallLog& log) {
  if (!args.unknown.empty()) {
    const std::wstring usage =
        L"Unknown option " + args.unknown +
        L". Usage: NvqUninstall.exe [/S] [/LOG=<file>] [/REMOVEPROFILE] | /USERCOPY";
    log.Line(usage);
    if (!args.silent) MessageBoxW(nullptr, usage.c_str(), L"Uninstall", MB_OK | MB_ICONERROR);
    return exit_code::kFailed;
  }
  const std::wstring program = OwnModulePath();
  log.Line(L"uninstaller " + program + L" started" + (args.silent ? L" (silent)" : L""));
  // The lock's own trace lines (a records folder set aside, why it cannot be taken) join the log.
  if (!args.logPath.empty()) {
    std::wstring refusal;
    if (FileHandle trace = OpenLogFile(FullPath(args.logPath), refusal)) {
      SetTraceLog(std::move(trace));
    }
  }
  // The setup's lock: no setup and no other uninstaller while this one (and its copy, which
  // inherits the handle) runs. Taken before the copy is made, so that a refused run leaves
  // nothing behind.
  install::RunLock lock;
  const install::LockOutcome taken = lock.Take(true);
  if (taken != install::LockOutcome::kTaken) {
    const int code = LockRefused(taken, log);
    if (!args.silent) {
      MessageBoxW(nullptr,
                  taken == install::LockOutcome::kHeldByAnother ? kAlreadyRunningText
                                                                : kCannotLockText,
                  L"Uninstall", MB_OK | MB_ICONWARNING);
    }
    log.Line(L"uninstaller ends with exit code " + DecimalText(code));
    return code;
  }
  const int code =
      RunFromTemporaryCopy(program, ForwardedArguments(args), args.silent, lock.Handle(), log);
  log.Line(L"uninstaller ends with exit code " + DecimalText(code));
  return code;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, wchar_t*, int) {
  // As the setup: no later load searches this program's folder or the current one.
  static_cast<void>(RestrictDllSearch());
  const Arguments args = ParseArguments();
  // The log's path is absolute in the copy; the first process makes it so for itself too.
  const UninstallLog log(args.logPath.empty() ? std::wstring() : FullPath(args.logPath));
  if (!log.Refusal().empty()) {
    // Refused before anything else: nothing is removed without the log that was asked for.
    const std::wstring text = L"/LOG=" + log.Refusal();
    OutputDebugStringW((text + L"\n").c_str());
    if (!args.silent) MessageBoxW(nullptr, text.c_str(), L"Uninstall", MB_OK | MB_ICONERROR);
    return exit_code::kFailed;
  }
  // As the user who signs in, from the install folder: no lock, no copy, nothing removed.
  if (args.userCopy && args.origin.empty() && args.unknown.empty()) {
    return MakeUserCopy(OwnModulePath(), log);
  }
  if (args.origin.empty()) return RunFirst(args, log);
  ui::Application application;
  const int code = RunCopy(args, log);
  // The lock the first process passed on has gone with the report: whichever of the two lets
  // go last finds the records folder empty.
  install::RemoveRecordsFolderIfEmpty();
  return code;
}

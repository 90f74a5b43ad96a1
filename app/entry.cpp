// Program entry: the arguments and the log, one setup at a time, the path check, then the front
// end: the wizard (the two windows in their order and the message loop) or the unattended run.
#include <windows.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "app/background_form.h"
#include "app/command_line.h"
#include "app/main_form.h"
#include "app/unattended.h"
#include "app/verify.h"
#include "base/command_line.h"
#include "base/exit_codes.h"
#include "base/fault.h"
#include "base/handles.h"
#include "base/product_names.h"
#include "base/trace.h"
#include "install/transaction/recovery.h"
#include "install/transaction/run_journal.h"
#include "install/transaction/run_lock.h"
#include "system/account.h"
#include "system/files.h"
#include "system/machine_facts.h"
#include "system/safe_loading.h"
#include "ui/application.h"
#include "ui/message_box.h"

namespace {

// How a fault (base/fault.h) ends this run: written while the program has one thread, as the
// arguments become known, and only read after.
struct FaultMode {
  DWORD windowThread = 0;
  bool silent = false;
  bool any = false;
};
FaultMode faultMode;

// A wizard run shows the fault in a box, from the thread of its windows only: the install
// worker never shows a window of its own. The exit code follows the run's rule: without
// arguments the setup ends with 0 whatever happened.
unsigned int ReportFault(const wchar_t* message) {
  if (!faultMode.silent && GetCurrentThreadId() == faultMode.windowThread) {
    ui::ShowErrorMessage(nullptr, message);
  }
  return faultMode.any ? static_cast<unsigned int>(exit_code::kFailed) : 0u;
}

// The longest program path the setup runs from.
constexpr size_t kMaxProgramPathChars = 180;
constexpr const wchar_t* kAlreadyRunningText =
    L"Another setup of this software is running. Wait until it has ended, then start this one "
    L"again.";
constexpr const wchar_t* kCannotLockText =
    L"The setup cannot take its lock against other setups of this software, so it cannot know "
    L"that none runs. Nothing was changed; the log says why.";
constexpr const wchar_t* kRecoveryRefusedText =
    L"An earlier setup of this software was cut off, and its record cannot be used to undo it. "
    L"Nothing was changed; the log names the record and the reason.";
constexpr const wchar_t* kRecoveryFailedText =
    L"An earlier setup of this software was cut off, and part of it could not be undone. Its "
    L"record is kept for the next try; the log names what failed and why.";
constexpr const wchar_t* kRecoveryRestartText =
    L"An earlier setup of this software was cut off and has been undone, but files that are in "
    L"use are removed or put back only when Windows restarts (the log names them). Restart "
    L"Windows, then run this setup again.";

// "NVQ73xxSetup_20261215_084014.log", where a silent run without /LOG= logs: in the temporary
// folder, or, when the process is elevated, in Logs\ of the protected records folder, which only
// administrators can write: a user's temporary folder, or C:\Windows\Temp for SYSTEM, lets a
// user plant a link at the name first. Empty when there is no such folder.
std::wstring DefaultLogPath() {
  std::wstring folder;
  if (ProcessIsElevated()) {
    // The records folder as every elevated run takes it: one it did not make is moved aside
    // first, so that the log never lands in a folder a user prepared.
    const std::wstring records = install::RecordsFolder();
    const std::wstring logs = records + product::kLogsFolderName;
    if (!records.empty() && install::PrepareRecordsFolder() &&
        MakeProtectedFolder(logs).Succeeded()) {
      folder = logs + L"\\";
    }
  } else {
    wchar_t temporary[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathW(MAX_PATH + 1, temporary);
    if (length != 0 && length <= MAX_PATH) folder = temporary;
  }
  if (folder.empty()) return folder;
  SYSTEMTIME now{};
  GetLocalTime(&now);
  wchar_t name[64] = {};
  wsprintfW(name, L"NVQ73xxSetup_%04u%02u%02u_%02u%02u%02u.log", now.wYear, now.wMonth, now.wDay,
            now.wHour, now.wMinute, now.wSecond);
  return folder + name;
}

// Opens the run's log, following no link planted at its name. A /LOG= name that is refused ends
// the run (87): a deployment tool asked for its log there and would otherwise find none. The
// refusal then goes to the default log, so that it is written down somewhere.
std::wstring OpenRunLog(const CommandLine& arguments) {
  std::wstring refusal;
  if (!arguments.logPath.empty()) {
    FileHandle log = OpenLogFile(arguments.logPath, refusal);
    if (log) {
      SetTraceLog(std::move(log));
      return std::wstring();
    }
  } else if (!arguments.silent || arguments.verify) {
    // The wizard logs only when asked; /VERIFY writes nothing it was not asked to.
    return std::wstring();
  }
  std::wstring defaultRefusal;
  const std::wstring path = DefaultLogPath();
  FileHandle log = path.empty() ? FileHandle() : OpenLogFile(path, defaultRefusal);
  if (log) SetTraceLog(std::move(log));
  if (!defaultRefusal.empty()) Trace(L"***** %ls *****\n", defaultRefusal.c_str());
  return refusal;
}

// A problem that ends the run before any front end starts: a box for the wizard, a log line
// for a silent run.
int EndEarly(const CommandLine& arguments, const std::wstring& text, const wchar_t* caption,
             UINT icon, int code) {
  // One trace line per line of the text, so that each is whole and time-stamped in the log.
  for (size_t start = 0; start < text.size();) {
    const size_t end = std::min(text.find(L'\n', start), text.size());
    if (end > start) Trace(L"***** %ls *****\n", text.substr(start, end - start).c_str());
    start = end + 1;
  }
  if (!arguments.silent) MessageBoxW(nullptr, text.c_str(), caption, MB_OK | icon);
  return code;
}

int RunWizard(const CommandLine& arguments, const std::wstring& programPath) {
  ui::Application application;
  TBackgroundForm background(programPath);
  application.SetMainForm(background);
  TMainForm wizard(background, programPath, application, arguments.language);
  background.SetWizard(wizard);
  // A broken distribution is the first thing to say (Run shows it); a bad /LANG= the next.
  const int refused = wizard.StartupExitCode(application);
  if (refused == exit_code::kBadArguments) {
    const std::wstring text =
        L"/LANG=" + arguments.language + L": no such language.\n\n" + UsageText();
    ui::ShowMessage(nullptr, text);
    return refused;
  }
  const install::RunView& view = wizard.View();
  if (refused == 0 && view.Version == install::VersionAction::kDowngrade &&
      !arguments.allowDowngrade) {
    // Before the wizard shows, which is when it first writes. No is the default.
    const std::wstring question = L"Version " + view.InstalledVersion +
                                  L" of this software is installed, newer than this setup's " +
                                  view.SetupVersion + L".\n\nInstall version " + view.SetupVersion +
                                  L" over it?";
    if (MessageBoxW(nullptr, question.c_str(), L"Install",
                    MB_YESNO | MB_DEFBUTTON2 | MB_ICONWARNING) != IDYES) {
      Trace(L"***** Version %ls is installed, newer than this setup's %ls: not replaced *****\n",
            view.InstalledVersion.c_str(), view.SetupVersion.c_str());
      return exit_code::kNewerVersionInstalled;
    }
    Trace(L"##### The user chose to replace version %ls with %ls #####\n",
          view.InstalledVersion.c_str(), view.SetupVersion.c_str());
  }
  application.Run();
  return refused != 0 ? refused : wizard.ExitCode();
}

// Session 0 is the services' session (a deployment tool's, which starts the setup as
// LocalSystem): no one sees a window there, and a wizard or a box would wait for a click until
// the tool's time-out. Such a run goes as /S would, exit codes included.
void SilentInSessionZero(CommandLine& arguments, const RunAccount& account) {
  if (arguments.silent || account.session != 0) return;
  arguments.silent = true;
  arguments.any = true;
  arguments.silentBecause = L"Started in session 0, where no window can be seen: running as /S";
}

int RunSetup(const CommandLine& arguments, const RunAccount& account) {
  const std::wstring logRefused = OpenRunLog(arguments);
  Trace(L"##### Arguments: %ls #####\n", GetCommandLineW());
  Trace(L"##### Account: %ls, session %lu (%ls) #####\n",
        account.localSystem ? L"LocalSystem" : L"a user", account.session, account.source);
  if (!arguments.silentBecause.empty()) {
    Trace(L"##### %ls #####\n", arguments.silentBecause.c_str());
  }

  const int code = [&]() {
    if (!logRefused.empty()) {
      return EndEarly(arguments, L"/LOG=" + logRefused, L"Install", MB_ICONERROR,
                      exit_code::kBadArguments);
    }
    if (arguments.usage || !arguments.error.empty()) {
      const std::wstring text =
          arguments.error.empty() ? UsageText() : arguments.error + L"\n\n" + UsageText();
      return EndEarly(arguments, text, L"Install", MB_ICONINFORMATION, exit_code::kBadArguments);
    }
    const std::wstring programPath = ui::Application::ExeName();
    const bool pathTooLong = programPath.size() > kMaxProgramPathChars;
    // A check changes nothing: it neither waits for another setup nor keeps one from starting.
    if (arguments.verify) {
      std::vector<std::wstring> foundBefore;
      if (pathTooLong) {
        foundBefore.push_back(programPath +
                              L": the path is longer than 180 characters; a run "
                              L"from here ends at once (exit code 206).");
      }
      return RunVerify(arguments, programPath, foundBefore);
    }
    // Held until the program ends: a second setup started meanwhile finds it. A lock that
    // cannot be taken is a failure, never a sign that no other setup runs.
    install::RunLock running;
    switch (running.Take(false)) {
      case install::LockOutcome::kTaken: break;
      case install::LockOutcome::kHeldByAnother:
        return EndEarly(arguments, kAlreadyRunningText, L"Install", MB_ICONWARNING,
                        exit_code::kAlreadyRunning);
      case install::LockOutcome::kCannotLock:
        return EndEarly(arguments, kCannotLockText, L"Install", MB_ICONERROR, exit_code::kFailed);
    }
    if (pathTooLong) {
      // Nothing else is created: no window, no trace of the configuration.
      return EndEarly(arguments, L"TLPD - Too Long Path Detector", L"ERROR", MB_ICONERROR,
                      exit_code::kPathTooLong);
    }
    // Before anything else, with the lock held: a run that was cut off is finished first, so
    // that this run starts from a machine whose every change is accounted for.
    const install::Recovery recovery = install::RecoverInterruptedRun(ReadMachineFacts());
    if (recovery.refused || recovery.failed) {
      return EndEarly(arguments, recovery.refused ? kRecoveryRefusedText : kRecoveryFailedText,
                      L"Install", MB_ICONERROR, exit_code::kFailed);
    }
    // Installing now would write files that the restart then removes or replaces.
    if (recovery.restartPending) {
      return EndEarly(arguments, kRecoveryRestartText, L"Install", MB_ICONWARNING,
                      exit_code::kRestartNeeded);
    }
    return arguments.silent ? RunUnattended(arguments, programPath)
                            : RunWizard(arguments, programPath);
  }();

  Trace(L"##### Exit code %d #####\n", code);
  // Without arguments the setup ends with 0 whatever happened, as it always has.
  return arguments.any ? code : 0;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // Every later load names the system folder itself (LoadSystemLibrary): a search that could not
  // be narrowed (traced) leaves nothing the setup loads to a planted DLL.
  static_cast<void>(RestrictDllSearch());
  faultMode.windowThread = GetCurrentThreadId();
  SetFaultReporter(ReportFault);
  CommandLine arguments = ParseCommandLine(ProcessArguments());
  const RunAccount account = ReadRunAccount();
  SilentInSessionZero(arguments, account);
  faultMode.silent = arguments.silent;
  faultMode.any = arguments.any;
  return RunSetup(arguments, account);
}

// e2e_driver: runs Setup.exe under a small debugger and drives its wizard as a user would.
//
//   e2e_driver --setup <Setup.exe> [--report <file>] [--language <display name>]
//              [--scenario install|cancel|cancel-install] [--snap-dir <folder>]
//              [--timeout <seconds>] [--reboot later|keep] [--args "<setup arguments>"]
//              [--debugger on|off] [--output none] [--cancel-at <position>]
//              [--kill-at <text>] [--hold-at <text> --release <file>]
//
// --cancel-at <position> with --scenario cancel-install presses Cancel once the progress bar has
// reached the position (0: as soon as the install page shows).
// --args passes the text to Setup.exe after its own quoted path; a silent run (/S) then ends
// without a window ("NOWINDOW"), and its exit code is the report's EXIT line.
// On the finish page it picks "No, reboot later" unless --reboot keep is given (a reboot ends
// every process of the prefix).
// --kill-at <text> ends the setup with TerminateProcess at the first trace line containing the
// text, while it is stopped there (the report's KILLED line).
// --hold-at <text> --release <file> keeps the setup stopped at the first trace line containing
// the text (the report's HELD line) until the file exists, at most 120 s.
// --debugger off starts the setup without debugging it: the report then has no trace line and no
// crash, only the exit code.
// --output none starts the setup without standard handles, as the desktop starts a program.
// Prints the report lines to standard output as well. With --snap-dir it pauses on each page
// after printing "SNAP <page>" until "<folder>\<page>.done" exists, so that a script can take a
// screenshot of the screen in between. Exit code: 0 the scenario ran to its end within its
// bounds, 1 a step timed out or failed, 2 usage or start error.
#include <windows.h>

#include <cwchar>
#include <string>
#include <thread>

#include "tests/e2e/driver/debug_session.h"
#include "tests/e2e/driver/report.h"
#include "tests/e2e/driver/ui_driver.h"

namespace {

struct Arguments {
  std::wstring setup;
  std::wstring report;
  std::wstring setupArguments;
  UiOptions ui;
  std::wstring killAt;
  std::wstring holdAt;
  std::wstring release;
  DWORD timeoutMs = 300000;
  bool debug = true;
  bool output = true;
  bool valid = true;
};

Arguments Parse(int argc, wchar_t** argv) {
  Arguments args;
  for (int i = 1; i < argc; ++i) {
    std::wstring name = argv[i];
    if (i + 1 >= argc) {
      args.valid = false;
      break;
    }
    std::wstring value = argv[++i];
    if (name == L"--setup") {
      args.setup = value;
    } else if (name == L"--cancel-at") {
      args.ui.cancelAtProgress = static_cast<int>(wcstol(value.c_str(), nullptr, 10));
    } else if (name == L"--kill-at") {
      args.killAt = value;
    } else if (name == L"--hold-at") {
      args.holdAt = value;
    } else if (name == L"--release") {
      args.release = value;
    } else if (name == L"--args") {
      args.setupArguments = value;
    } else if (name == L"--report") {
      args.report = value;
    } else if (name == L"--language") {
      args.ui.language = value;
    } else if (name == L"--snap-dir") {
      args.ui.snapFolder = value;
    } else if (name == L"--timeout") {
      args.timeoutMs = static_cast<DWORD>(wcstoul(value.c_str(), nullptr, 10)) * 1000;
    } else if (name == L"--debugger" && (value == L"on" || value == L"off")) {
      args.debug = value == L"on";
    } else if (name == L"--output" && value == L"none") {
      args.output = false;
    } else if (name == L"--reboot" && (value == L"keep" || value == L"later")) {
      args.ui.keepRebootChoice = value == L"keep";
    } else if (name == L"--scenario" &&
               (value == L"install" || value == L"cancel" || value == L"cancel-install")) {
      args.ui.scenario = value == L"cancel"           ? Scenario::kCancel
                         : value == L"cancel-install" ? Scenario::kCancelInstall
                                                      : Scenario::kInstall;
    } else {
      args.valid = false;
    }
  }
  if (args.setup.empty() || args.timeoutMs == 0 || args.holdAt.empty() != args.release.empty()) {
    args.valid = false;
  }
  // The UI waits end before the debug loop gives up on the setup.
  if (args.ui.installTimeoutMs + 60000 > args.timeoutMs && args.timeoutMs > 60000) {
    args.ui.installTimeoutMs = args.timeoutMs - 60000;
  }
  return args;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  Arguments args = Parse(argc, argv);
  if (!args.valid) {
    std::fputs(
        "usage: e2e_driver --setup <Setup.exe> [--report <file>] [--language <name>] "
        "[--scenario install|cancel|cancel-install] [--snap-dir <folder>] "
        "[--timeout <seconds>] [--reboot later|keep] [--args <text>] "
        "[--debugger on|off] [--output none] [--cancel-at <position>] "
        "[--kill-at <text>] [--hold-at <text> --release <file>]\n",
        stderr);
    return 2;
  }
  Report report(args.report);
  if (!args.report.empty() && !report.IsOpen()) {
    std::fputs("e2e_driver: cannot write the report file\n", stderr);
    return 2;
  }
  DebugSession session(report, args.debug);
  if (!args.killAt.empty()) session.KillAt(args.killAt);
  if (!args.holdAt.empty()) session.HoldAt(args.holdAt, args.release);
  DebuggeeStart start = session.Start(args.setup, args.setupArguments, args.output);
  if (!start.started) return 2;

  bool uiOk = false;
  HANDLE process = start.process.Get();
  DWORD processId = start.processId;
  std::thread ui([&report, &args, &uiOk, processId, process] {
    UiDriver driver(report, args.ui, processId, process);
    uiOk = driver.Run();
  });
  bool ended = session.RunUntilExit(args.timeoutMs);
  ui.join();
  report.Line(L"RESULT", ended && uiOk ? L"ok" : L"failed");
  return ended && uiOk ? 0 : 1;
}

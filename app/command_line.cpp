/*
 * Reads the setup's switches into one CommandLine record and holds the usage text. Parsing itself
 * shows nothing and ends nothing: a bad argument only fills the error field, which leaves it to
 * RunSetup to end the run. The scan goes on past an error, so that a later /S or /LOG= still
 * decides how that error is reported.
 */
#include "app/command_line.h"

#include "base/command_line.h"

CommandLine ParseCommandLine(const std::vector<std::wstring>& arguments) {
  CommandLine line;
  // True for a bad argument too, so that RunSetup returns 87 for it instead of 0.
  line.any = !arguments.empty();
  for (const std::wstring& argument : arguments) {
    Switch given;
    if (!ParseSwitch(argument, given)) {
      line.error = L"Unknown argument: " + argument;
    } else if (given.Is(L"s") || given.Is(L"quiet")) {
      line.silent = true;
    } else if (given.Is(L"norestart")) {
      line.noRestart = true;
    } else if (given.Is(L"forcerestart")) {
      line.forceRestart = true;
    } else if (given.Is(L"?") || given.Is(L"help")) {
      line.usage = true;
    } else if (given.Is(L"verify")) {
      line.verify = true;
    } else if (given.Is(L"allowdowngrade")) {
      line.allowDowngrade = true;
    } else if (given.Is(L"log", true)) {
      // A later switch replaces the path but not the error: /LOG= followed by /LOG=a.txt keeps
      // a.txt and is still refused.
      if (given.value.empty()) line.error = L"/LOG= needs a file path";
      line.logPath = given.value;
    } else if (given.Is(L"lang", true)) {
      if (given.value.empty()) line.error = L"/LANG= needs a language folder name";
      line.language = given.value;
    } else {
      line.error = L"Unknown argument: " + argument;
    }
  }
  // Checked after the loop, so that the two conflict in either order; this message replaces an
  // earlier one.
  if (line.noRestart && line.forceRestart) {
    line.error = L"/NORESTART and /FORCERESTART exclude each other";
  }
  return line;
}

// A string literal, which callers must not free. EndEarly splits it at each line feed for the log.
const wchar_t* UsageText() {
  return L"Setup.exe [/S] [/LOG=<file>] [/LANG=<language folder>] [/NORESTART | /FORCERESTART]\n"
         L"          [/ALLOWDOWNGRADE]\n"
         L"Setup.exe /VERIFY [/S] [/LOG=<file>] [/LANG=<language folder>]\n"
         L"\n"
         L"/S, /quiet\tinstall without any window or message\n"
         L"/LOG=<file>\twrite a log (a silent run without it logs to %ProgramData%\\NVQ 73xx\n"
         L"\t\tSetup\\Logs when elevated, else to %TEMP%)\n"
         L"/LANG=<name>\tthe language folder to use and remember\n"
         L"/NORESTART\tnever restart Windows (the default of a silent run)\n"
         L"/FORCERESTART\trestart Windows when the installation needs it\n"
         L"/VERIFY\t\tcheck the setup and its distribution, report every problem, install nothing\n"
         L"/ALLOWDOWNGRADE\tinstall over a newer version of this software\n"
         L"\n"
         L"Exit codes: 0 success, 3010 success and a restart is needed, 1641 restart started,\n"
         L"1602 cancelled, 1603 a step failed, 1618 another setup is running,\n"
         L"1620 the distribution is incomplete or damaged, 2404 the audio device is plugged in,\n"
         L"1638 a newer version is installed (nothing was changed), 87 bad arguments,\n"
         L"206 the setup's path is too long.";
}

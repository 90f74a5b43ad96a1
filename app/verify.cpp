#include "app/verify.h"

#include <windows.h>

#include "base/decimal.h"
#include "base/exit_codes.h"
#include "base/handles.h"
#include "base/log_file.h"
#include "base/trace.h"
#include "install/engine.h"
#include "system/files.h"
#include "ui/message_box.h"

namespace {

// The check reports nothing through it: only a run does.
class NoReport final : public install::EngineReport {
 public:
  void Progress(int) override {}
  void Message(const std::wstring&) override {}
  void Ended(const install::InstallResult&) override {}
};

// Where the report goes besides the log: the output the setup was given (a file, a pipe, or the
// console Wine hands a program started from a shell), else the console of the process that
// started it. A windowed program has neither when it was started from the desktop.
class ConsoleOutput {
 public:
  ConsoleOutput() {
    const HANDLE given = GetStdHandle(STD_OUTPUT_HANDLE);
    if (given != nullptr && given != INVALID_HANDLE_VALUE &&
        GetFileType(given) != FILE_TYPE_UNKNOWN) {
      output_ = given;
    } else if (AttachConsole(ATTACH_PARENT_PROCESS)) {
      attached_.Reset(CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                  nullptr));
      output_ = attached_.Get();
    }
    DWORD mode = 0;
    console_ = Found() && GetConsoleMode(output_, &mode);
  }

  bool Found() const { return output_ != nullptr && output_ != INVALID_HANDLE_VALUE; }

  void Write(const std::wstring& line) {
    DWORD written = 0;
    if (console_) {
      const std::wstring text = line + L"\r\n";
      WriteConsoleW(output_, text.c_str(), static_cast<DWORD>(text.size()), &written, nullptr);
    } else {
      const std::string bytes = Utf8Line(line);
      WriteFile(output_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    }
  }

 private:
  HANDLE output_ = nullptr;
  FileHandle attached_;
  bool console_ = false;
};

}  // namespace

int RunVerify(const CommandLine& arguments, const std::wstring& programPath,
              const std::vector<std::wstring>& foundBefore) {
  NoReport report;
  install::InstallEngine engine(report);
  // Prepare traces each problem of the distribution as it finds it.
  const install::RunView& view = engine.Prepare(programPath, arguments.language);

  std::vector<std::wstring> problems = foundBefore;
  problems.insert(problems.end(), view.Problems.begin(), view.Problems.end());
  if (view.RequestedLanguageMissing) {
    problems.push_back(L"/LANG=" + arguments.language +
                       L": the distribution offers no language of that name.");
  }
  problems.insert(problems.end(), view.LeftOutEntries.begin(), view.LeftOutEntries.end());

  const std::wstring folder = programPath.substr(0, programPath.find_last_of(L'\\') + 1);
  const std::wstring count = DecimalText(static_cast<unsigned>(problems.size()));
  std::vector<std::wstring> lines;
  if (problems.empty()) {
    lines.push_back(L"The distribution in " + folder + L" passed every check of this setup.");
  } else {
    lines.push_back(L"The distribution in " + folder + L" has " + count +
                    (problems.size() == 1 ? L" problem:" : L" problems:"));
    lines.insert(lines.end(), problems.begin(), problems.end());
  }
  const int code = problems.empty() ? exit_code::kSuccess : exit_code::kBadDistribution;

  // Whole lines, however long: a trace line would be cut at its buffer's end. Opened as the
  // trace log was, so that no link put at the name since is written through.
  std::wstring refusal;
  const FileHandle log =
      arguments.logPath.empty() ? FileHandle() : OpenLogFile(arguments.logPath, refusal);
  for (const std::wstring& line : lines) {
    if (!log) break;
    const std::string bytes = Utf8Line(LogTimeStamp() + line);
    DWORD written = 0;
    WriteFile(log.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  }
  ConsoleOutput console;
  std::wstring text;
  for (const std::wstring& line : lines) {
    if (console.Found()) console.Write(line);
    text += (text.empty() ? L"" : L"\n") + line;
  }
  if (!console.Found() && !arguments.silent) {
    MessageBoxW(nullptr, text.c_str(), ui::kMessageCaption,
                MB_OK | (problems.empty() ? MB_ICONINFORMATION : MB_ICONWARNING));
  }
  Trace(L"##### /VERIFY: %ls problem(s) #####\n", count.c_str());
  return code;
}

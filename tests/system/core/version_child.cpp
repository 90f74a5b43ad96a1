// Prints, one fact per line, what the machine facts and the version functions see in this
// process, so that a parent can start it under another reported Windows version:
//   mgr <Is64BitWindows> <WindowsFamily> <WindowsVersionCode> <ServicePackMajor>
//   trace <line>            (each trace line of reading the facts, line feed written as \n)
//   free <result> <family> <code> <service pack> <trace lines written>
//   family <line>           (the trace of LogWindowsVersion given the family alone)
#include <cstdio>
#include <string>

#include "system/machine_facts.h"
#include "system/version_info.h"
#include "tests/support/trace_capture.h"

namespace {

// Trace lines are ASCII; the line feed is spelled out to keep one fact per output line.
std::string Escaped(const std::wstring& line) {
  std::string text;
  for (wchar_t c : line) {
    if (c == L'\n') {
      text += "\\n";
    } else {
      text += c < 128 ? static_cast<char>(c) : '?';
    }
  }
  return text;
}

}  // namespace

int main() {
  TraceCapture capture;
  const MachineFacts facts = ReadMachineFacts();
  std::printf("mgr %d %d %d %d\n", facts.Is64BitWindows, facts.WindowsFamily,
              facts.WindowsVersionCode, facts.ServicePackMajor);
  for (const std::wstring& line : capture.Lines()) std::printf("trace %s\n", Escaped(line).c_str());

  capture.Clear();
  int family = -2;
  int code = -2;
  int servicePack = -2;
  const int result = static_cast<int>(GetWindowsVersion(&family, &code, &servicePack));
  std::printf("free %d %d %d %d %zu\n", result, family, code, servicePack, capture.Lines().size());

  capture.Clear();
  VERSIONINFO_MGR::CVersionInfoMgr().LogWindowsVersion(&family, nullptr, nullptr);
  for (const std::wstring& line : capture.Lines())
    std::printf("family %s\n", Escaped(line).c_str());
  std::fflush(stdout);
  return 0;
}

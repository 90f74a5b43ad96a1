#include "base/fault.h"

#include <windows.h>

#include "base/exit_codes.h"
#include "base/trace.h"

namespace {

FaultReporter faultReporter = nullptr;
// Set by the first fault; a second one (from the reporter's own box, or another thread) must
// not show anything again.
LONG ending = 0;

}  // namespace

void SetFaultReporter(FaultReporter reporter) { faultReporter = reporter; }

void EndOnFault(const wchar_t* message) {
  constexpr unsigned int kFailed = exit_code::kFailed;
  if (InterlockedExchange(&ending, 1) != 0) ExitProcess(kFailed);
  Trace(L"***** Setup FAIL!: %ls *****\n", message);
  const unsigned int code = faultReporter != nullptr ? faultReporter(message) : kFailed;
  // Every way out ends the log with the outcome.
  Trace(L"##### Exit code %u #####\n", code);
  ExitProcess(code);
}

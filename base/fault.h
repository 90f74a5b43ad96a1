// Where the program ends when it cannot go on: a fault of the program or of the machine under
// it (a window the system cannot make, memory the standard containers cannot get). The programs
// are built without C++ exceptions, so such a fault is not unwound: it is traced, shown through
// the reporter the program set, and the process ends, as a run cut off at that moment would.
// The run journal already survives that: the next run puts back what this one had changed.
#pragma once

// Shows the fault to the user where the program can (a message box in a wizard run; nothing in
// a silent one) and gives the exit code the process ends with. Plain text in and out: the fault
// may be that memory ran out.
using FaultReporter = unsigned int (*)(const wchar_t* message);

// Set once, while the program has one thread; read after it without a lock.
void SetFaultReporter(FaultReporter reporter);

// Traces "***** Setup FAIL!: <message> *****", lets the reporter show it and ends the process
// with the reporter's exit code (1603, the installer's failure, without a reporter). A fault
// while the reporter runs ends the process at once with that code.
[[noreturn]] void EndOnFault(const wchar_t* message);

// A program that ends on one fault, named by its first argument, with its trace log in the file
// named by its second; the fault tests start it and read what it left.
//   index     std::vector::at past the end (the runtime's formatted raiser)
//   length    a string grown past its largest size (the runtime's plain raiser)
//   memory    a new expression the heap cannot serve (the setup's operator new)
//   reported  EndOnFault itself, with a reporter that gives exit code 7
#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

#include "base/fault.h"
#include "base/handles.h"
#include "base/trace.h"

namespace {

unsigned int ReportWithSeven(const wchar_t* message) {
  Trace(L"##### reported: %ls #####\n", message);
  return 7;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return 2;
  SetTraceLog(FileHandle(CreateFileW(argv[2], FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                                     CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)));
  const std::wstring fault = argv[1];
  // Volatile, so that the compiler cannot see the fault coming and drop the call.
  volatile size_t index = 3;
  if (fault == L"index") {
    std::vector<int> numbers(2);
    return numbers.at(index);
  }
  if (fault == L"length") {
    std::wstring text;
    text.reserve(text.max_size() + index);
    return 0;
  }
  if (fault == L"memory") {
    volatile size_t huge = static_cast<size_t>(-1) / 4;
    char* memory = new char[huge];
    return memory[index];
  }
  if (fault == L"reported") {
    SetFaultReporter(ReportWithSeven);
    EndOnFault(L"a fault of the test");
  }
  return 0;
}

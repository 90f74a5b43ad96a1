// The C++ runtime's error raisers (std::__throw_*), defined for the shipped programs in place of
// libstdc++'s. The programs are built without exceptions: what the runtime would raise (memory
// that cannot be had, a string grown past its largest size, an index past the end) is a fault
// that ends the program through EndOnFault, with the runtime's message. libstdc++'s own raisers
// would construct std::length_error and its kin, classes that carry a copy-on-write
// std::string: linking them takes the runtime's narrow and copy-on-write strings, its
// formatting and the classes' code, about 89 KB of the i686 stub.
//
// Every function of libstdc++'s functexcept.o is defined, so that no object of the runtime
// pulls that one in beside these.
#include <bits/functexcept.h>
#include <exception>

#include <cstdarg>
#include <cstdlib>
#include <new>

#include "base/fault.h"

namespace {

// The runtime's messages are static ASCII text; widened on the stack, as the fault may be that
// memory ran out. A longer message is cut.
[[noreturn]] void EndOnRuntimeFault(const char* message) {
  wchar_t text[160];
  size_t length = 0;
  for (; message != nullptr && message[length] != '\0' && length + 1 < sizeof(text) / sizeof(*text);
       ++length) {
    text[length] = static_cast<wchar_t>(static_cast<unsigned char>(message[length]));
  }
  text[length] = L'\0';
  EndOnFault(text);
}

}  // namespace

namespace std {

void __throw_bad_exception() { EndOnRuntimeFault("std::bad_exception"); }
void __throw_bad_alloc() { EndOnRuntimeFault("std::bad_alloc: out of memory"); }
void __throw_bad_array_new_length() { EndOnRuntimeFault("std::bad_array_new_length"); }
void __throw_bad_cast() { EndOnRuntimeFault("std::bad_cast"); }
void __throw_bad_typeid() { EndOnRuntimeFault("std::bad_typeid"); }
void __throw_logic_error(const char* message) { EndOnRuntimeFault(message); }
void __throw_domain_error(const char* message) { EndOnRuntimeFault(message); }
void __throw_invalid_argument(const char* message) { EndOnRuntimeFault(message); }
void __throw_length_error(const char* message) { EndOnRuntimeFault(message); }
void __throw_out_of_range(const char* message) { EndOnRuntimeFault(message); }
void __throw_runtime_error(const char* message) { EndOnRuntimeFault(message); }
void __throw_range_error(const char* message) { EndOnRuntimeFault(message); }
void __throw_overflow_error(const char* message) { EndOnRuntimeFault(message); }
void __throw_underflow_error(const char* message) { EndOnRuntimeFault(message); }

// The runtime's format begins "%s: " with the name of the function that failed, its first
// argument (static text too); the numbers after it would need the runtime's formatter.
void __throw_out_of_range_fmt(const char* format, ...) {
  const char* name = format;
  if (format[0] == '%' && format[1] == 's') {
    va_list arguments;
    va_start(arguments, format);
    name = va_arg(arguments, const char*);
    va_end(arguments);
  }
  EndOnRuntimeFault(name);
}

}  // namespace std

// Memory for every new expression: what the runtime's own operator new would raise as
// std::bad_alloc ends the program here. free() takes back what the runtime's operator delete
// frees, so its deletes stay as they are.
void* operator new(std::size_t size) {
  void* memory = std::malloc(size == 0 ? 1 : size);
  if (memory == nullptr) EndOnRuntimeFault("std::bad_alloc: out of memory");
  return memory;
}

void* operator new[](std::size_t size) { return ::operator new(size); }

// A terminate (a fault in the runtime itself) ends the program the same way; the runtime's own
// handler would print the type's name to a stderr a windowed program does not have, and link
// its demangler and printf (about 60 KB) to do it.
void __gnu_cxx::__verbose_terminate_handler() {
  EndOnFault(L"The program ended on a fault of its runtime.");
}

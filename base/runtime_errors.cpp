// The C++ runtime's error raisers (std::__throw_*), defined for the shipped Setup.exe in place
// of libstdc++'s. Its own raise std::length_error, std::out_of_range and their kin, classes that
// carry a copy-on-write std::string: constructing one links the runtime's narrow and
// copy-on-write strings, its formatting and the classes' code, about 89 KB of the i686 stub, for
// errors that only a fault of the program raises (a string grown past its largest size, an
// index past the end). Here they raise one small class with the runtime's message, which is
// static text, so that what() and every box that shows it read as before.
//
// Every function of libstdc++'s functexcept.o is defined, so that no object of the runtime
// pulls that one in beside these; the classes that carry no text are thrown as they were.
// Linked as an object into Setup only: a catch of a standard class by name would stop catching
// (the setup's code catches std::exception and std::bad_alloc only).
#include <bits/functexcept.h>

#include <cstdarg>
#include <exception>
#include <new>
#include <typeinfo>

namespace {

class RuntimeFault : public std::exception {
 public:
  explicit RuntimeFault(const char* message) noexcept : message_(message) {}
  const char* what() const noexcept override { return message_; }

 private:
  const char* message_;  // the runtime's static text
};

}  // namespace

namespace std {

void __throw_bad_exception() { throw bad_exception(); }
void __throw_bad_alloc() { throw bad_alloc(); }
void __throw_bad_array_new_length() { throw bad_array_new_length(); }
void __throw_bad_cast() { throw bad_cast(); }
void __throw_bad_typeid() { throw bad_typeid(); }
void __throw_logic_error(const char* message) { throw RuntimeFault(message); }
void __throw_domain_error(const char* message) { throw RuntimeFault(message); }
void __throw_invalid_argument(const char* message) { throw RuntimeFault(message); }
void __throw_length_error(const char* message) { throw RuntimeFault(message); }
void __throw_out_of_range(const char* message) { throw RuntimeFault(message); }
void __throw_runtime_error(const char* message) { throw RuntimeFault(message); }
void __throw_range_error(const char* message) { throw RuntimeFault(message); }
void __throw_overflow_error(const char* message) { throw RuntimeFault(message); }
void __throw_underflow_error(const char* message) { throw RuntimeFault(message); }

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
  throw RuntimeFault(name);
}

}  // namespace std

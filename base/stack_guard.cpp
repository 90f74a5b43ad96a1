// The stack protector's guard value and its failure, for every program and DLL of the build
// (cmake/hardening.cmake links this file into each). GCC's libssp has both, but sets its guard
// in a constructor through CryptAcquireContext: a provider DLL loaded before the program's first
// line, before RestrictDllSearch, and inside DllMain for a DLL, where the loader lock can
// deadlock it. Defined here, no part of libssp that holds them is linked; the fortified string
// calls (__memcpy_chk and the like) still come from libssp and end in __chk_fail below.
//
// The guard is made as Windows' own compilers make their stack cookie: from the time, the
// process and thread ids, the performance counter and an address of the randomised stack.
#include <windows.h>

#include <cstdint>

extern "C" {

// Not zero before the constructor has run, for code that runs earlier (none of the project's).
std::uintptr_t __stack_chk_guard = static_cast<std::uintptr_t>(0x2B992DDFA232ULL);

// STATUS_STACK_BUFFER_OVERRUN, the code Windows reports for a broken stack cookie: the process
// ends at once, running nothing of its own (no handler, no destructor) on a broken stack.
[[noreturn]] void __stack_chk_fail() {
  TerminateProcess(GetCurrentProcess(), 0xC0000409u);
  __builtin_unreachable();
}

[[noreturn]] void __chk_fail() {
  TerminateProcess(GetCurrentProcess(), 0xC0000409u);
  __builtin_unreachable();
}

}  // extern "C"

namespace {

// Runs before every other constructor of the program; not protected itself, as it changes the
// guard its own check would compare against.
__attribute__((constructor(101), no_stack_protector)) void SetStackGuard() {
  FILETIME time{};
  GetSystemTimeAsFileTime(&time);
  LARGE_INTEGER counter{};
  QueryPerformanceCounter(&counter);
  std::uint64_t value =
      (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) ^ time.dwLowDateTime;
  value ^= static_cast<std::uint64_t>(GetCurrentProcessId()) << 21;
  value ^= static_cast<std::uint64_t>(GetCurrentThreadId()) << 7;
  value ^= static_cast<std::uint64_t>(counter.QuadPart) << 32 ^
           static_cast<std::uint64_t>(counter.QuadPart);
  value ^= static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&value));
  const auto guard = static_cast<std::uintptr_t>(value ^ (value >> 32));
  if (guard != 0) __stack_chk_guard = guard;
}

}  // namespace

// How a call that can fail ended. Every function of system/ that can fail gives back a Result
// (it worked, or the Windows error that stopped it) or, where callers act on which failure it was,
// an enum class of its outcomes whose first value is the success. Neither converts to bool or to
// a number, so `if (Call())` and `if (Call() != 0)` do not compile: a failure cannot be read as
// success, nor success as a failure, by a caller that guessed the convention. Both are
// [[nodiscard]]: a result dropped without a word is a build error; a caller that means to go on
// whatever happened says so with a cast to void.
#pragma once

#include <windows.h>

class [[nodiscard]] Result {
 public:
  static Result Success() noexcept { return Result(ERROR_SUCCESS); }

  // A failure always carries a code: a call that failed without one is ERROR_GEN_FAILURE, so
  // that it can never come out as success.
  static Result Failure(DWORD error) noexcept {
    return Result(error == ERROR_SUCCESS ? ERROR_GEN_FAILURE : error);
  }

  // The thread's last error, for a call that just reported failure through its own convention.
  static Result LastError() noexcept { return Failure(GetLastError()); }

  // A registry status (LONG, ERROR_SUCCESS when it worked).
  static Result FromStatus(LONG status) noexcept { return Result(static_cast<DWORD>(status)); }

  // A COM result; a failure keeps the HRESULT itself as its code.
  static Result FromHresult(HRESULT result) noexcept {
    return SUCCEEDED(result) ? Success() : Failure(static_cast<DWORD>(result));
  }

  bool Succeeded() const noexcept { return error_ == ERROR_SUCCESS; }
  bool Failed() const noexcept { return error_ != ERROR_SUCCESS; }

  // ERROR_SUCCESS, or the code that says why it failed.
  DWORD Error() const noexcept { return error_; }

 private:
  explicit Result(DWORD error) noexcept : error_(error) {}
  DWORD error_;
};

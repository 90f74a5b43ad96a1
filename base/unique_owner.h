// One move-only owner for every kind of system resource the setup holds: kernel handles,
// registry keys, service handles, device sets, modules, COM pointers, COM initialisation and the
// WOW64 redirection switch. A Traits type names the raw value, its empty value and how to let it
// go, so no caller writes a close of its own at an early return.
#pragma once

#include <utility>

template <typename Traits>
class UniqueOwner {
 public:
  using Value = typename Traits::Value;

  UniqueOwner() noexcept : value_(Traits::Empty()) {}
  explicit UniqueOwner(Value value) noexcept : value_(value) {}
  ~UniqueOwner() { Reset(); }

  UniqueOwner(UniqueOwner&& other) noexcept : value_(other.Release()) {}
  UniqueOwner& operator=(UniqueOwner&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  UniqueOwner(const UniqueOwner&) = delete;
  UniqueOwner& operator=(const UniqueOwner&) = delete;

  Value Get() const noexcept { return value_; }
  bool Valid() const noexcept { return Traits::IsValid(value_); }
  explicit operator bool() const noexcept { return Valid(); }

  // For out-parameters of system calls: lets go of the current value first.
  Value* Receive() noexcept {
    Reset();
    return &value_;
  }

  Value Release() noexcept { return std::exchange(value_, Traits::Empty()); }

  void Reset(Value value = Traits::Empty()) noexcept {
    Value old = std::exchange(value_, value);
    if (Traits::IsValid(old)) Traits::Close(old);
  }

 private:
  Value value_;
};

// Traits for the common case of a pointer-like value whose empty value is a null pointer.
template <typename T, auto CloseFn>
struct NullEmptyTraits {
  using Value = T;
  static Value Empty() noexcept { return Value{}; }
  static bool IsValid(Value value) noexcept { return value != Value{}; }
  static void Close(Value value) noexcept { CloseFn(value); }
};

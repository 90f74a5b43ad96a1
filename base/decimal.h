// A whole number as its decimal digits, as registry value names, version strings, journal lines
// and messages show it. std::to_wstring would link the runtime's whole wide printf (floating
// point included) into a setup that never prints a fraction. Header-only, like base/hex.h, for
// the journal readers' fuzz build.
#pragma once

#include <cstddef>
#include <string>
#include <type_traits>

template <typename Integer>
std::wstring DecimalText(Integer value) {
  static_assert(std::is_integral_v<Integer> && !std::is_same_v<Integer, bool>);
  using Unsigned = std::make_unsigned_t<Integer>;
  Unsigned magnitude = static_cast<Unsigned>(value);
  bool negative = false;
  if constexpr (std::is_signed_v<Integer>) {
    negative = value < 0;
    // Negated in the unsigned type, where the most negative value has its magnitude too.
    if (negative) magnitude = static_cast<Unsigned>(Unsigned{0} - magnitude);
  }
  // The digits of the widest type there is, and a sign.
  constexpr size_t kMostChars = 21;
  wchar_t digits[kMostChars];
  size_t at = kMostChars;
  do {
    digits[--at] = static_cast<wchar_t>(L'0' + magnitude % 10);
    magnitude = static_cast<Unsigned>(magnitude / 10);
  } while (magnitude != 0);
  if (negative) digits[--at] = L'-';
  return std::wstring(digits + at, digits + kMostChars);
}

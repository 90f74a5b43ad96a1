// Bytes as hexadecimal digits and back: how the install journal's seal writes its checksum, the
// run journal a registry value's data and an escaped character, and the integrity record a
// digest. Header-only, so that the journal readers' fuzz build needs no source more.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace hex {

// The value of one hexadecimal digit, either case; -1 for anything else.
constexpr int DigitValue(wchar_t c) {
  return c >= L'0' && c <= L'9'   ? c - L'0'
         : c >= L'a' && c <= L'f' ? c - L'a' + 10
         : c >= L'A' && c <= L'F' ? c - L'A' + 10
                                  : -1;
}

// `size` bytes as lowercase digits, two per byte, in the string type asked for.
template <typename Text = std::string>
Text Lower(const unsigned char* bytes, size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  Text text;
  text.reserve(size * 2);
  for (size_t at = 0; at < size; ++at) {
    text += static_cast<typename Text::value_type>(kDigits[bytes[at] >> 4]);
    text += static_cast<typename Text::value_type>(kDigits[bytes[at] & 15]);
  }
  return text;
}

// A whole number as lowercase digits without leading zeros ("1f").
inline std::wstring LowerNumber(unsigned long long value) {
  static constexpr wchar_t kDigits[] = L"0123456789abcdef";
  std::wstring text;
  do {
    text.insert(text.begin(), kDigits[value & 15]);
    value >>= 4;
  } while (value != 0);
  return text;
}

// The bytes two digits each stand for; false for an odd count or a character that is no digit.
template <typename Text>
bool Decode(const Text& text, size_t at, size_t digits, unsigned char* bytes) {
  if (digits % 2 != 0 || at > text.size() || text.size() - at < digits) return false;
  for (size_t index = 0; index < digits; index += 2) {
    const int high = DigitValue(static_cast<wchar_t>(text[at + index]));
    const int low = DigitValue(static_cast<wchar_t>(text[at + index + 1]));
    if (high < 0 || low < 0) return false;
    bytes[index / 2] = static_cast<unsigned char>(high * 16 + low);
  }
  return true;
}

template <typename Text>
bool Decode(const Text& text, std::vector<unsigned char>& bytes) {
  bytes.assign(text.size() / 2, 0);
  if (Decode(text, 0, text.size(), bytes.data())) return true;
  bytes.clear();
  return false;
}

}  // namespace hex

#include "config/text.h"

#include <climits>
#include <cstdint>

void TrimChar(std::wstring& text, wchar_t ch) {
  const size_t first = text.find_first_not_of(ch);
  if (first == std::wstring::npos) {
    text.clear();
    return;
  }
  const size_t last = text.find_last_not_of(ch);
  text = text.substr(first, last - first + 1);
}

int SplitList(const std::wstring& text, std::vector<std::wstring>& list) {
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(L',', start);
    if (comma == std::wstring::npos) {
      list.push_back(text.substr(start));
      break;
    }
    list.push_back(text.substr(start, comma - start));
    start = comma + 1;
  }
  return static_cast<int>(list.size());
}

wchar_t WidenSignedByte(unsigned char byte) {
  const unsigned int unit = byte < 0x80 ? byte : (0xFF00u | byte);
  return static_cast<wchar_t>(unit);
}

namespace {

bool IsWhiteSpace(wchar_t ch) {
  return ch == L' ' || ch == L'\t' || ch == L'\n' || ch == L'\v' || ch == L'\f' || ch == L'\r';
}

int DigitValue(wchar_t ch, int base) {
  int digit = -1;
  if (ch >= L'0' && ch <= L'9') {
    digit = static_cast<int>(ch - L'0');
  } else if (base == 16 && ch >= L'a' && ch <= L'f') {
    digit = static_cast<int>(ch - L'a') + 10;
  } else if (base == 16 && ch >= L'A' && ch <= L'F') {
    digit = static_cast<int>(ch - L'A') + 10;
  }
  return digit < base ? digit : -1;
}

}  // namespace

LenientInt ParseLenientInt(const std::wstring& text) {
  size_t pos = 0;
  while (pos < text.size() && IsWhiteSpace(text[pos])) ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == L'+' || text[pos] == L'-')) {
    negative = text[pos] == L'-';
    ++pos;
  }
  // The magnitude stops growing once it passes the largest one an int can take.
  const std::uint64_t limit = negative ? static_cast<std::uint64_t>(INT_MAX) + 1 : INT_MAX;
  std::uint64_t magnitude = 0;
  bool clamped = false;
  for (; pos < text.size(); ++pos) {
    const int digit = DigitValue(text[pos], 10);
    if (digit < 0) break;
    if (!clamped) {
      magnitude = magnitude * 10 + static_cast<std::uint64_t>(digit);
      if (magnitude > limit) {
        magnitude = limit;
        clamped = true;
      }
    }
  }
  if (!negative) return {static_cast<int>(magnitude), clamped};
  if (magnitude == static_cast<std::uint64_t>(INT_MAX) + 1) return {INT_MIN, clamped};
  return {-static_cast<int>(magnitude), clamped};
}

std::wstring InvalidIntegerMessage(const std::wstring& text) {
  return L"'" + text + L"' is not a valid integer value";
}

int TextToIntStrict(const std::wstring& text, int& value, std::wstring& message) {
  size_t pos = 0;
  while (pos < text.size() && text[pos] == L' ') ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == L'+' || text[pos] == L'-')) {
    negative = text[pos] == L'-';
    ++pos;
  }
  int base = 10;
  if (pos < text.size() && text[pos] == L'$') {
    base = 16;
    pos += 1;
  } else if (pos < text.size() && (text[pos] == L'x' || text[pos] == L'X')) {
    base = 16;
    pos += 1;
  } else if (pos + 1 < text.size() && text[pos] == L'0' &&
             (text[pos + 1] == L'x' || text[pos + 1] == L'X')) {
    base = 16;
    pos += 2;
  }
  const std::uint64_t limit = base == 16 ? 0xFFFFFFFFull
                              : negative ? static_cast<std::uint64_t>(INT_MAX) + 1
                                         : static_cast<std::uint64_t>(INT_MAX);
  std::uint64_t magnitude = 0;
  const size_t firstDigit = pos;
  for (; pos < text.size(); ++pos) {
    const int digit = DigitValue(text[pos], base);
    if (digit < 0) break;
    magnitude = magnitude * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
    if (magnitude > limit) break;
  }
  if (pos == firstDigit || pos != text.size()) {
    message = InvalidIntegerMessage(text);
    return 1;
  }
  // Two's complement on 32 bits: hexadecimal values above INT_MAX name negative numbers.
  std::uint32_t bits = static_cast<std::uint32_t>(magnitude);
  if (negative) bits = 0u - bits;
  value = bits <= static_cast<std::uint32_t>(INT_MAX) ? static_cast<int>(bits)
                                                      : -static_cast<int>(~bits) - 1;
  return 0;
}

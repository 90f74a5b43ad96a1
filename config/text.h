// Small text helpers shared by everything that reads configuration and language files.
// No Windows headers here: this code also builds natively (wchar_t may be 32 bits there; the
// strings still hold UTF-16 code units).
#pragma once

#include <string>
#include <vector>

// Removes every leading and every trailing occurrence of ch, in place.
void TrimChar(std::wstring& text, wchar_t ch);

// Appends the comma-separated fields of text to list (which is not emptied first) and returns
// the list's size afterwards. An empty text or a text ending in a comma gives an empty final
// field; spaces are kept.
int SplitList(const std::wstring& text, std::vector<std::wstring>& list);

// A byte widened to one UTF-16 unit by sign extension: 0x00-0x7F keep their value,
// 0x80-0xFF become 0xFF80-0xFFFF. No code page is applied.
wchar_t WidenSignedByte(unsigned char byte);

// How a configuration integer reads: leading white space, an optional sign, then decimal
// digits up to the first other character; no digits gives 0. A digit string beyond the range
// of int is clamped to INT_MAX or INT_MIN instead of wrapping.
struct LenientInt {
  int value;
  bool clamped;  // the digits did not fit an int
};
LenientInt ParseLenientInt(const std::wstring& text);
inline int TextToIntLenient(const std::wstring& text) { return ParseLenientInt(text).value; }

// The strict conversion used for numeric fields of language texts: leading spaces, an optional
// sign, then decimal digits, or hexadecimal digits after "$", "x" or "0x"; nothing may follow.
// Decimal values must fit an int; hexadecimal ones may use all 32 bits (so $FFFFFFFF is -1).
// Returns 0 and sets value, or 1 with value untouched and message set to
// "'<text>' is not a valid integer value".
int TextToIntStrict(const std::wstring& text, int& value, std::wstring& message);

// The conversion error text for a field.
std::wstring InvalidIntegerMessage(const std::wstring& text);

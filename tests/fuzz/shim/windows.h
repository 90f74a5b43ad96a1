// The few Win32 names the journal readers use, for building them on Linux with libFuzzer. The
// strings are UTF-8 to wide and back as Windows does them (strict decoding with
// MB_ERR_INVALID_CHARS); on Linux a wchar_t holds a whole code point, which the readers, which
// compare and split text only, do not mind.
#pragma once

#include <cstdint>
#include <cwctype>
#include <string>

using DWORD = std::uint32_t;
using UINT = unsigned int;
using BOOL = int;
using LONGLONG = long long;
using LPCSTR = const char*;
using LPCWSTR = const wchar_t*;
using LPSTR = char*;
using LPWSTR = wchar_t*;
using LPCCH = const char*;
using LPBOOL = BOOL*;
using HANDLE = void*;

constexpr UINT CP_UTF8 = 65001;
constexpr DWORD MB_ERR_INVALID_CHARS = 8;
constexpr int CSTR_LESS_THAN = 1;
constexpr int CSTR_EQUAL = 2;
constexpr int CSTR_GREATER_THAN = 3;
#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF; with
// MB_ERR_INVALID_CHARS any fault gives 0.
inline int MultiByteToWideChar(UINT, DWORD, LPCCH bytes, int count, LPWSTR out, int room) {
  std::wstring text;
  const unsigned char* at = reinterpret_cast<const unsigned char*>(bytes);
  const unsigned char* end = at + count;
  while (at < end) {
    unsigned char lead = *at++;
    std::uint32_t code = lead;
    int more = 0;
    std::uint32_t least = 0;
    if (lead >= 0xF0 && lead <= 0xF4) {
      code = lead & 0x07;
      more = 3;
      least = 0x10000;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      code = lead & 0x0F;
      more = 2;
      least = 0x800;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      code = lead & 0x1F;
      more = 1;
      least = 0x80;
    } else if (lead >= 0x80)
      return 0;
    for (int i = 0; i < more; ++i) {
      if (at >= end || (*at & 0xC0) != 0x80) return 0;
      code = (code << 6) | (*at++ & 0x3F);
    }
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    text += static_cast<wchar_t>(code);
  }
  if (out != nullptr) {
    if (room < static_cast<int>(text.size())) return 0;
    text.copy(out, text.size());
  }
  return static_cast<int>(text.size());
}

inline int WideCharToMultiByte(UINT, DWORD, LPCWSTR text, int count, LPSTR out, int room, LPCCH,
                               LPBOOL) {
  std::string bytes;
  for (int i = 0; i < count; ++i) {
    std::uint32_t code = static_cast<std::uint32_t>(text[i]);
    if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
    if (code < 0x80) {
      bytes += static_cast<char>(code);
    } else if (code < 0x800) {
      bytes += static_cast<char>(0xC0 | (code >> 6));
      bytes += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      bytes += static_cast<char>(0xE0 | (code >> 12));
      bytes += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      bytes += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      bytes += static_cast<char>(0xF0 | (code >> 18));
      bytes += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      bytes += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      bytes += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  if (out != nullptr) {
    if (room < static_cast<int>(bytes.size())) return 0;
    bytes.copy(out, bytes.size());
  }
  return static_cast<int>(bytes.size());
}

// Ordinal comparison; -1 as a length means up to the terminating zero.
inline int CompareStringOrdinal(LPCWSTR a, int aLength, LPCWSTR b, int bLength, BOOL ignoreCase) {
  const std::wstring left = aLength < 0 ? std::wstring(a) : std::wstring(a, aLength);
  const std::wstring right = bLength < 0 ? std::wstring(b) : std::wstring(b, bLength);
  for (size_t i = 0; i < left.size() && i < right.size(); ++i) {
    wint_t x = static_cast<wint_t>(left[i]);
    wint_t y = static_cast<wint_t>(right[i]);
    if (ignoreCase) {
      x = std::towupper(x);
      y = std::towupper(y);
    }
    if (x != y) return x < y ? CSTR_LESS_THAN : CSTR_GREATER_THAN;
  }
  if (left.size() == right.size()) return CSTR_EQUAL;
  return left.size() < right.size() ? CSTR_LESS_THAN : CSTR_GREATER_THAN;
}

#include "config/file_open.h"

#include <cstdint>

#ifndef _WIN32
namespace {

// The path's UTF-16 code units (wchar_t may be wider here) as UTF-8; unpaired surrogates
// become U+FFFD.
std::string ToUtf8(const std::wstring& path) {
  std::string out;
  for (size_t i = 0; i < path.size(); ++i) {
    std::uint32_t cp = static_cast<std::uint32_t>(path[i]);
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < path.size()) {
      const auto low = static_cast<std::uint32_t>(path[i + 1]);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      }
    }
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = 0xFFFD;
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

}  // namespace
#endif

UniqueFile OpenFileForBinaryRead(const std::wstring& path) {
#ifdef _WIN32
  return UniqueFile(_wfopen(path.c_str(), L"rb"));
#else
  return UniqueFile(std::fopen(ToUtf8(path).c_str(), "rb"));
#endif
}

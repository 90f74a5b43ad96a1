#include "ui/error.h"

#include <windows.h>

#include <vector>

namespace ui {
namespace {

std::wstring FromUtf8(const char* text) {
  const int length = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  if (length <= 1) return std::wstring();
  std::vector<wchar_t> buffer(static_cast<size_t>(length));
  MultiByteToWideChar(CP_UTF8, 0, text, -1, buffer.data(), length);
  return std::wstring(buffer.data());
}

}  // namespace

std::wstring CurrentExceptionMessage() {
  try {
    throw;
  } catch (const Error& error) {
    return error.Message();
  } catch (const std::exception& error) {
    return FromUtf8(error.what());
  } catch (...) {
    return std::wstring();
  }
}

std::wstring SystemErrorText(unsigned long code) {
  wchar_t* text = nullptr;
  // FORMAT_MESSAGE_ALLOCATE_BUFFER takes the address of the pointer in place of the buffer.
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                         FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring result;
  if (length != 0 && text != nullptr) result.assign(text, length);
  if (text != nullptr) LocalFree(text);
  while (!result.empty() && (result.back() == L'\n' || result.back() == L'\r')) result.pop_back();
  return result;
}

}  // namespace ui

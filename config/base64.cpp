#include "config/base64.h"

namespace {

int Base64Value(char ch) {
  if (ch >= 'A' && ch <= 'Z') return ch - 'A';
  if (ch >= 'a' && ch <= 'z') return ch - 'a' + 26;
  if (ch >= '0' && ch <= '9') return ch - '0' + 52;
  if (ch == '+') return 62;
  if (ch == '/') return 63;
  if (ch == '=') return 64;
  return -1;
}

unsigned char LowByte(unsigned int value) { return static_cast<unsigned char>(value & 0xFFu); }

}  // namespace

int DecodeBase64(const char* text, size_t length, unsigned char* output, size_t& size) {
  if (length == 0 || length % 4 != 0) return kBase64BadLength;
  // The capacity check covers the most a full last group can write, so no write goes past it.
  if (size <= length / 4 * 3) return kBase64NoRoom;
  for (size_t i = 0; i < length; ++i) {
    if (Base64Value(text[i]) < 0) return kBase64BadCharacter;
  }
  size_t written = 0;
  for (size_t group = 0; group < length; group += 4) {
    const auto a = static_cast<unsigned int>(Base64Value(text[group]));
    const auto b = static_cast<unsigned int>(Base64Value(text[group + 1]));
    const auto c = static_cast<unsigned int>(Base64Value(text[group + 2]));
    const auto d = static_cast<unsigned int>(Base64Value(text[group + 3]));
    size_t bytes = 3;
    if (group + 4 == length) {
      if (text[group + 2] == '=') {
        bytes = 1;
      } else if (text[group + 3] == '=') {
        bytes = 2;
      }
    }
    output[written++] = LowByte(a * 4 + b / 16);
    if (bytes >= 2) output[written++] = LowByte(b * 16 + c / 4);
    if (bytes >= 3) output[written++] = LowByte(c * 64 + d);
  }
  size = written;
  return kBase64Ok;
}

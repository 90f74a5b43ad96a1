// Base64 (RFC 4648 standard alphabet) to bytes, for the codes of the device-ID groups.
// No Windows headers here: this code also builds natively.
#pragma once

#include <cstddef>

constexpr int kBase64Ok = 0;
constexpr int kBase64BadLength = 1;     // 0 or not a multiple of 4
constexpr int kBase64NoRoom = 2;        // capacity not larger than length / 4 * 3
constexpr int kBase64BadCharacter = 3;  // outside the alphabet

// size: the output's capacity on entry, the number of bytes written on success.
int DecodeBase64(const char* text, size_t length, unsigned char* output, size_t& size);
